#pragma once

#include "MonitorThread/LineSettings.h"
#include "platform/comm/CommPort.h"

namespace tarvik {

// Writes the run's line parameters into the port's device control block:
// speed, parity, data bits, stop bits, CTS and DSR output flow control and
// the RTS and DTR control; every other member stays as the driver had it.
// Throws std::runtime_error with the window's text when the block cannot be
// read or written.
void ApplyLineSettings(comm::CommPort& port, const LineSettings& settings);

}  // namespace tarvik
