/*
 * Measures how long writes were held up and formats the counters as text. BlockedClock keeps
 * finished stretches in its totals and the running one as a start time, so the figures can be read
 * at any moment without ending the stretch. StatusLine and SummaryLines only read what they are
 * given.
 */
#include "farend/LineCounters.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace tarvik::farend {
namespace {

std::string Seconds(std::chrono::nanoseconds duration) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", std::chrono::duration<double>(duration).count());
    return text;
}

}  // namespace

// Repeated calls within one stretch change nothing. Blocked at 1.0 s and 1.2 s, then Flowing at
// 1.5 s, gives one time and 0.5 s.
void BlockedClock::Blocked(Clock::time_point now) {
    if (since_) return;
    since_ = now;
    ++times_;
}

void BlockedClock::Flowing(Clock::time_point now) {
    // May be called after any write; without an open stretch there is nothing to add.
    if (!since_) return;
    std::chrono::nanoseconds stretch = now - *since_;
    total_ += stretch;
    longest_ = std::max(longest_, stretch);
    since_.reset();
}

std::chrono::nanoseconds BlockedClock::Total(Clock::time_point now) const {
    return since_ ? total_ + (now - *since_) : total_;
}

std::chrono::nanoseconds BlockedClock::Longest(Clock::time_point now) const {
    // std::max needs both arguments to have one type, hence the conversion.
    return since_ ? std::max(longest_, std::chrono::nanoseconds(now - *since_)) : longest_;
}

std::string StatusLine(std::chrono::nanoseconds elapsed, const LineCounters& counters,
                       const LineCounters& secondAgo, bool portOpen, std::string_view patternState,
                       const BlockedClock& blocked, Clock::time_point now) {
    std::ostringstream line;
    // Whole seconds are cut, not rounded: 2.9 s prints as t=2s. The differences are unsigned, so
    // `secondAgo` must be an earlier copy of the same counters, and "/s" holds only if it is about
    // a second old. "blocked=yes" means blocked at some time so far, not necessarily now.
    line << "t=" << std::chrono::duration_cast<std::chrono::seconds>(elapsed).count() << "s"
         << " sent=" << counters.sent << " (+" << counters.sent - secondAgo.sent << "/s)"
         << " received=" << counters.received << " (+" << counters.received - secondAgo.received
         << "/s)"
         << " port=" << (portOpen ? "open" : "closed") << " pattern=" << patternState
         << " blocked=" << (blocked.Times() == 0 ? "never" : "yes")
         << " blocked_seconds=" << Seconds(blocked.Total(now));
    return line.str();
}

std::string SummaryLines(std::chrono::nanoseconds elapsed, const LineCounters& counters,
                         std::uint64_t unsent, const BlockedClock& blocked, Clock::time_point now) {
    std::ostringstream text;
    text << "summary: seconds=" << Seconds(elapsed) << " sent=" << counters.sent
         << " pattern=" << counters.patternQueued << " echo=" << counters.echoQueued
         << " unsent=" << unsent << " received=" << counters.received << " opens=" << counters.opens
         << " dropped_at_close=" << counters.droppedAtClose << " blocked_times=" << blocked.Times()
         << " blocked_seconds=" << Seconds(blocked.Total(now))
         << " longest_block_seconds=" << Seconds(blocked.Longest(now)) << "\n";
    if (blocked.Times() == 0) {
        text << "Writes to the line never blocked.\n";
    } else {
        text << "Writes to the line blocked " << blocked.Times() << " times, "
             << Seconds(blocked.Total(now)) << " s in all.\n";
    }
    return text.str();
}

}  // namespace tarvik::farend
