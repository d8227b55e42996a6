#pragma once

// What went over the line, and how long our writes waited for it: the
// figures of the per-second status line and of the closing summary.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "farend/RatePacer.h"

namespace tarvik::farend {

// Time during which bytes were ready but the line took none: from a write
// that found the line full until everything waiting has been written.
class BlockedClock {
  public:
    void Blocked(Clock::time_point now);
    void Flowing(Clock::time_point now);

    std::uint64_t Times() const { return times_; }
    // Including a stretch still going on at `now`.
    std::chrono::nanoseconds Total(Clock::time_point now) const;
    std::chrono::nanoseconds Longest(Clock::time_point now) const;

  private:
    std::uint64_t times_ = 0;
    std::chrono::nanoseconds total_{0};
    std::chrono::nanoseconds longest_{0};
    std::optional<Clock::time_point> since_;
};

struct LineCounters {
    std::uint64_t sent = 0;           // written to the line, pattern and echo
    std::uint64_t patternQueued = 0;  // pattern bytes made so far
    std::uint64_t echoQueued = 0;     // received bytes queued to go back
    std::uint64_t received = 0;
    std::uint64_t opens = 0;           // sessions of another program on the port
    std::uint64_t droppedAtClose = 0;  // sent bytes the other side never read
};

std::string StatusLine(std::chrono::nanoseconds elapsed, const LineCounters& counters,
                       const LineCounters& secondAgo, bool portOpen, std::string_view patternState,
                       const BlockedClock& blocked, Clock::time_point now);

std::string SummaryLines(std::chrono::nanoseconds elapsed, const LineCounters& counters,
                         std::uint64_t unsent, const BlockedClock& blocked, Clock::time_point now);

}  // namespace tarvik::farend
