#pragma once

// Test support: the steps the engine takes with a port, in small helpers.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/comm/CommPort.h"
#include "pty/PseudoTerminal.h"
#include "support/WaitUntil.h"

namespace tarvik::comm::testing {

using namespace std::chrono_literals;
using testsupport::kPatience;
using testsupport::kPatienceMs;
using testsupport::WaitUntil;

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
                                          std::chrono::milliseconds timeout = kPatience);
// The same until what has come satisfies `done`.
std::vector<std::uint8_t> ReceiveFromPortUntil(
    CommPort& port, const std::function<bool(const std::vector<std::uint8_t>&)>& done,
    std::chrono::milliseconds timeout = kPatience);

// Whether the last error is the errno value `error` (not a Win32 code with
// the same number).
::testing::AssertionResult LastErrorIsErrno(int error);
// The last error's text, converted from the program's code page to UTF-8.
std::string LastErrorUtf8();

// Lets the port's I/O thread go round after a write was queued, for a check
// that the write is held: the far end sends a byte, and once the port has
// it a second one, and this waits until the port has both in its input
// queue. The thread delivers what it reads before it hands writes to the tty,
// and the second byte comes after the round that delivered the first, so a
// write still queued then was held, not merely not yet reached. Only a
// second byte read in the same go as the first could leave that round
// unfinished, which weakens the check but cannot fail a port that holds.
// The two bytes stay in the input queue.
void LetIoThreadGoRound(CommPort& port, const PseudoTerminal& farEnd);

// A write that was held has been let go: it ends with all of `bytes` taken,
// and the far end receives them.
void ExpectReleasedWriteArrives(CommPort& port, OVERLAPPED& write, const PseudoTerminal& farEnd,
                                const std::vector<std::uint8_t>& bytes);

// `cat <device>` started as another program holding the port (stdout to
// /dev/null, none of the pseudo-terminal's descriptors); its PID, or -1.
pid_t SpawnCat(const PseudoTerminal& pty);

}  // namespace tarvik::comm::testing
