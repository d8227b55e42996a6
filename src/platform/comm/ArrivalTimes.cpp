/*
 * Stamps received bytes with times that never step back, and hands the stamps out again in byte
 * order, close arrivals merged into runs.
 */
#include "platform/comm/ArrivalTimes.h"

#include <algorithm>

namespace tarvik::comm {

ArrivalClock::ArrivalClock()
    : steadyBase_(std::chrono::steady_clock::now()),
      wallBase_(std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now())) {}

TimeStamp ArrivalClock::Now() const {
    return wallBase_ + std::chrono::floor<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - steadyBase_);
}

void ArrivalQueue::Add(std::size_t count, TimeStamp time) {
    if (count == 0) return;
    // A run keeps its first time, so a steady trickle still starts a new run once the resolution
    // has passed.
    if (!runs_.empty() && time - runs_.back().time < kArrivalResolution) {
        runs_.back().count += count;
        return;
    }
    runs_.push_back({count, time});
}

// With runs of 3 and 5 bytes, taking 4 gives marks at offsets 0 and 3 and leaves 4 bytes in the
// second.
void ArrivalQueue::Take(std::size_t count, std::vector<ArrivalMark>& marks) {
    marks.clear();
    std::uint64_t offset = 0;
    while (count > 0 && !runs_.empty()) {
        Run& front = runs_.front();
        marks.push_back({offset, front.time});
        const std::size_t taken = std::min(count, front.count);
        offset += taken;
        count -= taken;
        front.count -= taken;
        if (front.count == 0) runs_.pop_front();
    }
}

}  // namespace tarvik::comm
