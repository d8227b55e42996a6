#pragma once

// The wall clock and this machine's local time, for showing and saving
// times the port stamped.

#include <cstdint>

#include "platform/comm/TimeStamp.h"

namespace tarvik {

// The wall-clock time now.
comm::TimeStamp WallClockNow();
// Wall-clock seconds east of UTC at `time` on this machine.
std::int64_t LocalUtcOffsetSeconds(comm::TimeStamp time);

}  // namespace tarvik
