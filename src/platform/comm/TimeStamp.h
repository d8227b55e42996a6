#pragma once

// The one time of the program: when a byte arrived or an event happened, on
// the clock of the port that stamped the received bytes. The timeline keeps
// and shows these times as the port made them; nothing converts them on the
// way.

#include <chrono>
#include <cstdint>

namespace tarvik::comm {

// Wall-clock time, in microseconds since 1970-01-01 00:00 UTC.
using TimeStamp = std::chrono::sys_time<std::chrono::microseconds>;

// Times closer together than this count as one: reads within it share one
// stamp, the time of the first of them, and the timeline keeps at most one
// arrival mark per span of it. It bounds both the error of a stamp and how
// many stamps a second of traffic can need.
inline constexpr std::chrono::microseconds kArrivalResolution = std::chrono::milliseconds{1};

// The bytes from `offset` on, up to the next mark, arrived at `time`. The
// offset counts from the first byte of what the marks stamp: one read's bytes
// in the port layer, the whole receive log in the timeline.
struct ArrivalMark {
    std::uint64_t offset = 0;
    TimeStamp time{};
    bool operator==(const ArrivalMark&) const = default;
};

}  // namespace tarvik::comm
