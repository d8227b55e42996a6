/*
 * Holds a repeat as a few flags: BeginSend marks a write as awaited, IntervalPassed turns
 * intervals during it into one pending send, and WriteEnded releases that send.
 */
#include "sendtext/RepeatSchedule.h"

#include <utility>

namespace tarvik {

void RepeatSchedule::Start(std::optional<int> count) {
    Stop();
    repeating_ = true;
    count_ = count;
    sent_ = 0;
}

void RepeatSchedule::Stop() {
    repeating_ = false;
    awaited_ = 0;
    due_ = false;
}

RepeatSchedule::Ticket RepeatSchedule::BeginSend() {
    // The counter runs on across Start and Stop, so a late end from an earlier repeat does not
    // match the new ticket.
    awaited_ = ++lastTicket_;
    return awaited_;
}

// The last write still runs its course; the repeat is over at once.
bool RepeatSchedule::SendPosted() {
    ++sent_;
    if (count_ && sent_ >= *count_) {
        Stop();
        return false;
    }
    return true;
}

bool RepeatSchedule::IntervalPassed() {
    if (!repeating_) return false;
    if (awaited_ != 0) {
        due_ = true;
        return false;
    }
    return true;
}

bool RepeatSchedule::WriteEnded(Ticket ticket) {
    if (ticket == 0 || ticket != awaited_) return false;
    awaited_ = 0;
    return std::exchange(due_, false);
}

}  // namespace tarvik
