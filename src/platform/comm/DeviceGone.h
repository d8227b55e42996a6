#pragma once

// Whether an error of the port layer means that the device itself has gone
// (unplugged, a reset that re-enumerates it, the far end of a
// pseudo-terminal closed), as opposed to a call the device refused. Only
// then is the port worth closing and looking for again.

#include "platform/comm/SystemError.h"

namespace tarvik::comm {

bool IsDeviceGone(const SystemError& error);

}  // namespace tarvik::comm
