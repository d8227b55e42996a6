#pragma once

// One thing that happened on the line besides a received byte: data Tarvik
// sent, a line-control command or purge, a change of the line's state, an
// error. The engine makes them; the timeline shows them between the received
// bytes, in order of time.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/comm/TimeStamp.h"

namespace tarvik {

// The kinds of rows the timeline shows; Received is the bytes of the log.
enum class EventKind : std::uint8_t { Received, Sent, Control, Status, Error };

struct TimelineEvent {
    comm::TimeStamp time{};
    EventKind kind = EventKind::Status;
    std::string text;                      // 8-bit text in the program's code page (CP932)
    std::vector<std::uint8_t> bytes = {};  // the data of a Sent event
    bool operator==(const TimelineEvent&) const = default;
};

}  // namespace tarvik
