#pragma once

// Test support: the steps the engine takes with a port, in small helpers.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/comm/CommPort.h"

namespace tarvik::comm::testing {

using namespace std::chrono_literals;

// A record with its own manual-reset event, as the engine makes them.
OVERLAPPED NewRecord();

// The engine's configuration: 8 data bits, no parity, one stop bit at
// `baudRate`, no output flow control, RTS and DTR on, reads that return at
// once, and a wait for EV_RXCHAR. Gives whether every step succeeded.
bool ConfigureLikeEngine(CommPort& port, DWORD baudRate = 115200);

// Line status and errors; fails the test when ClearCommError fails.
struct Status {
    DWORD errors = 0;
    COMSTAT stat;
};
Status ReadStatus(CommPort& port);

// Reads what the input queue holds (cbInQue bytes), as the engine's cycle does.
std::vector<std::uint8_t> ReadQueued(CommPort& port);

// Waits for EV_RXCHAR and reads until `count` bytes have come or `timeout`
// has passed.
std::vector<std::uint8_t> ReceiveFromPort(CommPort& port, std::size_t count,
                                          std::chrono::milliseconds timeout = 10s);
// The same until what has come satisfies `done`.
std::vector<std::uint8_t> ReceiveFromPortUntil(
    CommPort& port, const std::function<bool(const std::vector<std::uint8_t>&)>& done,
    std::chrono::milliseconds timeout = 10s);

// Whether the last error is the errno value `error` (not a Win32 code with
// the same number).
::testing::AssertionResult LastErrorIsErrno(int error);
// The last error's text, converted from the program's code page to UTF-8.
std::string LastErrorUtf8();

// Polls `condition` every millisecond until it holds or `timeout` passes.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s);

}  // namespace tarvik::comm::testing
