/*
 * Drives a port through the calls its engine makes, so tests can configure it, poll it, read it
 * and check its writes. ConfigureLikeEngine comes first, since the receive loop needs the event
 * mask it sets. ReceiveFromPortUntil waits for an arrival, then lets ReadQueued size its read from
 * ReadStatus, until a condition or deadline ends it. Failures reach the tests through gtest
 * expectations and the shared last error.
 */
#include "PortSteps.h"

#include <gtest/gtest.h>

#include <thread>

#include "TestBytes.h"
#include "platform/codepage/Cp932.h"
#include "platform/comm/CommConstants.h"
#include "platform/comm/SystemError.h"
#include "pty/PseudoTerminal.h"
#include "support/Spawn.h"

namespace tarvik::comm::testing {

::testing::AssertionResult LastErrorIsErrno(int error) {
    const SystemError& last = LastError();
    if (last.kind == ErrorKind::Errno && last.code == static_cast<DWORD>(error)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "last error is kind " << static_cast<int>(last.kind) << " code " << last.code << " ("
           << LastErrorUtf8() << "), not errno " << error;
}

std::string LastErrorUtf8() {
    // With no text set this gives an empty string, so a comparison fails plainly instead of
    // throwing.
    return Cp932ToUtf8(LastErrorText().value_or(""));
}

OVERLAPPED NewRecord() {
    OVERLAPPED ov;
    ov.hEvent = std::make_shared<Event>();
    return ov;
}

bool ConfigureLikeEngine(CommPort& port, DWORD baudRate) {
    DCB dcb;
    // Reading the current state first keeps the port's own values in the fields not set below.
    if (!port.GetCommState(dcb)) return false;
    dcb.BaudRate = baudRate;
    dcb.Parity = NOPARITY;
    dcb.ByteSize = 8;
    dcb.StopBits = ONESTOPBIT;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    if (!port.SetCommState(dcb)) return false;
    COMMTIMEOUTS timeouts;
    timeouts.ReadIntervalTimeout = MAXDWORD;
    // Stops at the first step that fails. Without a mask, WaitCommEvent is refused.
    return port.SetCommTimeouts(timeouts) && port.SetCommMask(EV_RXCHAR);
}

Status ReadStatus(CommPort& port) {
    Status status;
    EXPECT_TRUE(port.ClearCommError(status.errors, status.stat))
        << LastErrorText().value_or("(no text)");
    return status;
}

std::vector<std::uint8_t> ReadQueued(CommPort& port) {
    // Reading the status also clears the error flags, so a test that needs them must collect them
    // before calling this.
    const DWORD count = ReadStatus(port).stat.cbInQue;
    std::vector<std::uint8_t> bytes(count);
    OVERLAPPED ov = NewRecord();
    DWORD transferred = 0;
    EXPECT_TRUE(port.ReadFile(bytes.data(), count, transferred, ov));
    EXPECT_TRUE(port.GetOverlappedResult(ov, transferred, true));
    bytes.resize(transferred);
    return bytes;
}

std::vector<std::uint8_t> ReceiveFromPort(CommPort& port, std::size_t count,
                                          std::chrono::milliseconds timeout) {
    return ReceiveFromPortUntil(
        port, [count](const std::vector<std::uint8_t>& bytes) { return bytes.size() >= count; },
        timeout);
}

std::vector<std::uint8_t> ReceiveFromPortUntil(
    CommPort& port, const std::function<bool(const std::vector<std::uint8_t>&)>& done,
    std::chrono::milliseconds timeout) {
    std::vector<std::uint8_t> received;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    OVERLAPPED wait = NewRecord();
    DWORD mask = 0;
    // A timeout is no failure here: the caller gets what came so far and must check it.
    while (!done(received) && std::chrono::steady_clock::now() < deadline) {
        if (!port.WaitCommEvent(mask, wait)) {
            if (GetLastError() != ERROR_IO_PENDING) {
                ADD_FAILURE() << "WaitCommEvent: " << LastErrorText().value_or("(no text)");
                break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // The deadline may pass between the loop's check and this line, so a remainder of -3
            // ms becomes 0.
            if (!wait.hEvent->Wait(std::max<long long>(left.count(), 0))) break;
        }
        const auto bytes = ReadQueued(port);
        received.insert(received.end(), bytes.begin(), bytes.end());
    }
    // A wait still pending must not outlive `wait` and `mask`: a new mask ends it.
    port.SetCommMask(EV_RXCHAR);
    return received;
}

void LetIoThreadGoRound(CommPort& port, const PseudoTerminal& farEnd) {
    const DWORD before = ReadStatus(port).stat.cbInQue;
    for (const DWORD sent : {1u, 2u}) {
        farEnd.Send(std::vector<std::uint8_t>{'m'});
        // The count must match exactly: with 5 bytes queued it waits for 6, then 7. Nothing else
        // may send or read meanwhile.
        ASSERT_TRUE(WaitUntil([&] { return ReadStatus(port).stat.cbInQue == before + sent; }))
            << "the far end's marker byte " << sent << " did not arrive";
    }
}

void ExpectReleasedWriteArrives(CommPort& port, OVERLAPPED& write, const PseudoTerminal& farEnd,
                                const std::vector<std::uint8_t>& bytes) {
    // Once the event is set, the result can be fetched without blocking.
    ASSERT_TRUE(write.hEvent->Wait(kPatienceMs));
    DWORD transferred = 0;
    EXPECT_TRUE(port.GetOverlappedResult(write, transferred, false));
    EXPECT_EQ(transferred, bytes.size());
    EXPECT_EQ(farEnd.Receive(bytes.size(), kPatience), bytes);
}

// `cat <device>`, as a forgotten terminal command holds a port. It gets
// none of the pseudo-terminal's descriptors of this process.
pid_t SpawnCat(const PseudoTerminal& pty) {
    return testsupport::Spawn({"cat", pty.SlavePath()}, "/dev/null", {pty.Master(), pty.Slave()});
}

}  // namespace tarvik::comm::testing
