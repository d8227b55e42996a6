#include "farend/RatePacer.h"

#include <algorithm>

namespace tarvik::farend {

std::uint64_t BytesForDuration(std::uint64_t rate, std::chrono::nanoseconds elapsed) {
    // Whole seconds and the nanosecond rest apart: rate * rest stays below
    // kMaxRate * 1e9 < 2^63, where rate * elapsed in nanoseconds would overflow
    // within hours.
    constexpr std::uint64_t kNanosPerSecond = 1'000'000'000;
    auto nanos = static_cast<std::uint64_t>(elapsed.count());
    return rate * (nanos / kNanosPerSecond) + rate * (nanos % kNanosPerSecond) / kNanosPerSecond;
}

std::chrono::nanoseconds PacingTick(std::uint64_t rate) {
    using namespace std::chrono_literals;
    constexpr std::uint64_t kSlice = 1024;
    std::chrono::nanoseconds tick = 1'000'000'000ns * kSlice / std::max<std::uint64_t>(rate, 1);
    return std::clamp<std::chrono::nanoseconds>(tick, 1ms, 10ms);
}

void RatePacer::Resume(Clock::time_point now) {
    if (!runningSince_) runningSince_ = now;
}

void RatePacer::Pause(Clock::time_point now) {
    if (!runningSince_) return;
    activeBefore_ += now - *runningSince_;
    runningSince_.reset();
}

std::chrono::nanoseconds RatePacer::Active(Clock::time_point now) const {
    if (!runningSince_) return activeBefore_;
    return activeBefore_ + (now - *runningSince_);
}

}  // namespace tarvik::farend
