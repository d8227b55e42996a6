/*
 * Reads the hold flags out of a line status, and builds the manual-reset event from a flag, a
 * mutex and a condition variable.
 */
#include "platform/comm/CommTypes.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace tarvik::comm {

DWORD HoldFlags(const COMSTAT& stat) {
    DWORD word = 0;
    // A bit-field has no address, so the whole first word is copied; the mask then drops fEof,
    // fTxim and the reserved bits.
    std::memcpy(&word, &stat, sizeof word);
    return word & 0x1Fu;
}

struct Event::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool set = false;
};

Event::Event() : state_(std::make_unique<State>()) {}
Event::~Event() = default;

void Event::Set() {
    {
        std::lock_guard lock(state_->mutex);
        state_->set = true;
    }
    state_->changed.notify_all();
}

void Event::Reset() {
    std::lock_guard lock(state_->mutex);
    state_->set = false;
}

bool Event::IsSet() const {
    std::lock_guard lock(state_->mutex);
    return state_->set;
}

bool Event::Wait(long long milliseconds) const {
    std::unique_lock lock(state_->mutex);
    if (milliseconds < 0) {
        state_->changed.wait(lock, [this] { return state_->set; });
        return true;
    }
    // The predicate catches a Set made before the wait and ignores spurious wakeups; 0
    // milliseconds just tests the flag.
    return state_->changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                    [this] { return state_->set; });
}

}  // namespace tarvik::comm
