// The tty backend moving bytes: both directions, bursts, the queues and
// their counts, purges, the event history of WaitCommEvent, and a far end
// that goes away.

#include <gtest/gtest.h>

#include <thread>

#include "FakeSerialDriver.h"
#include "PortSteps.h"
#include "TestBytes.h"
#include "platform/comm/CommConstants.h"
#include "platform/comm/SystemError.h"
#include "platform/comm/posix/TtyPort.h"
#include "pty/PseudoTerminal.h"

namespace tarvik::comm::testing {
namespace {

class TtyPortData : public ::testing::Test {
  protected:
    // A failed ASSERT only leaves this function, so a test that calls it directly goes on after a
    // failure. One that fails within SetUp keeps the test body from running.
    void Open(posix::TtyPortOptions options = {}) {
        port = posix::OpenTtyPort(pty.SlavePath(), std::move(options));
        ASSERT_TRUE(port) << LastErrorText().value_or("(no text)");
        ASSERT_TRUE(ConfigureLikeEngine(*port)) << LastErrorText().value_or("(no text)");
    }
    void SetUp() override { Open(); }

    // Starts a write that is expected to stay pending.
    void StartWrite(const std::vector<std::uint8_t>& bytes, OVERLAPPED& ov) {
        DWORD transferred = 0;
        // False with ERROR_IO_PENDING is the wanted outcome. The caller must have set XOFF first,
        // or the write could finish at once and fail this check.
        ASSERT_FALSE(
            port->WriteFile(bytes.data(), static_cast<DWORD>(bytes.size()), transferred, ov));
        ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    }

    // What a port has under way when it is cancelled or loses its far end:
    // a pending wait and a write that XOFF holds.
    struct PendingIo {
        // The wait and the write each have a record of their own, so that each can be seen to end
        // separately. The caller keeps the structure alive, because the port fills in the mask
        // when the wait ends.
        OVERLAPPED wait = NewRecord();
        DWORD mask = 0;
        OVERLAPPED write = NewRecord();
    };
    void StartPendingIo(PendingIo& io) {
        ASSERT_FALSE(port->WaitCommEvent(io.mask, io.wait));
        // XOFF has to be in force before the write starts, otherwise the ten bytes could go out
        // and nothing would be left pending.
        ASSERT_TRUE(port->EscapeCommFunction(SETXOFF));
        StartWrite(Pattern(10, 1), io.write);
    }

    // Declared before the port, so it is destroyed after it and the far end is still there while
    // the port closes.
    PseudoTerminal pty{SlaveMode::AsTheKernelMakesIt};
    std::unique_ptr<posix::TtyPort> port;
};

TEST_F(TtyPortData, EveryByteValueTravelsBothWays) {
    // 1024 bytes, each value four times. Among them are 0x11 and 0x13, the XON and XOFF
    // characters, which a terminal with flow control on would swallow.
    const auto bytes = EveryByteValue(4 * 256);
    pty.Send(bytes);
    EXPECT_EQ(ReceiveFromPort(*port, bytes.size()), bytes);

    OVERLAPPED ov = NewRecord();
    DWORD transferred = 0;
    const bool done =
        port->WriteFile(bytes.data(), static_cast<DWORD>(bytes.size()), transferred, ov);
    // The write may finish at once or stay pending; both are fine, since the result is collected
    // below.
    ASSERT_TRUE(done || GetLastError() == ERROR_IO_PENDING);
    // The far end is drained before the result is awaited, because a full line could keep the
    // write from ending.
    EXPECT_EQ(pty.Receive(bytes.size(), kPatience), bytes);
    ASSERT_TRUE(port->GetOverlappedResult(ov, transferred, true));
    EXPECT_EQ(transferred, bytes.size());
    EXPECT_TRUE(ov.hEvent->IsSet());
}

TEST_F(TtyPortData, BurstArrivesWholeWhileNobodyReads) {
    const auto burst = Pattern(5u << 20, 7);
    std::thread farEnd([&] { pty.Send(burst); });
    // Send returns only when the line has taken all 5242880 bytes. The join can therefore end only
    // if the port empties the line by itself, without a ReadFile call.
    farEnd.join();
    ASSERT_TRUE(WaitUntil([&] { return ReadStatus(*port).stat.cbInQue == burst.size(); }))
        << "queued: " << ReadStatus(*port).stat.cbInQue;
    // The 100 spare bytes would reveal surplus data. The read still ends with what is queued
    // instead of waiting to fill the buffer.
    std::vector<std::uint8_t> read(burst.size() + 100);
    OVERLAPPED ov = NewRecord();
    DWORD transferred = 0;
    ASSERT_TRUE(port->ReadFile(read.data(), static_cast<DWORD>(read.size()), transferred, ov));
    read.resize(transferred);
    // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of bytes.
    EXPECT_TRUE(read == burst) << "read " << read.size() << " bytes";
    const Status after = ReadStatus(*port);
    EXPECT_EQ(after.errors, 0u);
    EXPECT_EQ(after.stat.cbInQue, 0u);
}

// The far end floods a small queue. What fits is kept in order, what does
// not is lost with CE_RXOVER, and once the queue has room again the rest of
// the line comes through unharmed.
TEST_F(TtyPortData, OverflowLosesOnlyWhatDidNotFit) {
    posix::TtyPortOptions small;
    small.inputQueueLimit = 64 * 1024;
    // The port from SetUp must be closed first: assigning over it in Open would destroy it only
    // after the new one had been opened on the same device.
    port.reset();
    Open(small);
    // 102400 bytes against a limit of 65536, so 36864 do not fit while nobody reads.
    const auto flood = Pattern(100 * 1024, 3);
    pty.Send(flood);
    DWORD errors = 0;
    ASSERT_TRUE(WaitUntil([&] {
        const Status status = ReadStatus(*port);
        // Each status read clears the flags, so they are gathered across polls. Otherwise an
        // overflow seen before the queue count reached the limit would be forgotten.
        errors |= status.errors;
        return (errors & CE_RXOVER) != 0 && status.stat.cbInQue >= small.inputQueueLimit;
    }));
    EXPECT_EQ(errors, CE_RXOVER);
    const auto kept = ReadQueued(*port);
    ASSERT_EQ(kept.size(), small.inputQueueLimit);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), flood.begin()));

    // Bytes of the flood still on their way when the queue was read arrive
    // now: the line continues with a tail of the flood, then the new bytes.
    const std::vector<std::uint8_t> later{'n', 'e', 'x', 't'};
    pty.Send(later);
    const auto rest = ReceiveFromPortUntil(*port, [&](const std::vector<std::uint8_t>& bytes) {
        // The size check comes first so that stepping four bytes back from the end stays within
        // the vector.
        return bytes.size() >= later.size() &&
               std::equal(later.begin(), later.end(), bytes.end() - 4);
    });
    ASSERT_GE(rest.size(), later.size());
    const std::size_t tail = rest.size() - later.size();
    // At most 36864 flood bytes could still follow, and the strict comparison demands that at
    // least one was lost. If 1004 bytes came, the tail is 1000 and must equal the last 1000 of the
    // flood.
    ASSERT_LT(tail, flood.size() - kept.size()) << "something was lost";
    EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + static_cast<long>(tail),
                           flood.end() - static_cast<long>(tail)));
    // Takes away flags that the late flood bytes may have raised, so that the next read must find
    // none.
    ReadStatus(*port);
    EXPECT_EQ(ReadStatus(*port).errors, 0u) << "reading the errors clears them";
}

TEST_F(TtyPortData, QueueCountsAndXoffHoldWritesWithoutTimeLimit) {
    pty.Send(EveryByteValue(1000));
    ASSERT_TRUE(WaitUntil([&] { return ReadStatus(*port).stat.cbInQue == 1000; }));

    ASSERT_TRUE(port->EscapeCommFunction(SETXOFF));
    const auto bytes = Pattern(300, 11);
    OVERLAPPED ov = NewRecord();
    StartWrite(bytes, ov);
    const Status held = ReadStatus(*port);
    EXPECT_EQ(held.stat.cbOutQue, 300u);
    EXPECT_EQ(held.stat.fXoffHold, 1u);
    // Checked before LetIoThreadGoRound, which leaves two more bytes in the input queue.
    EXPECT_EQ(held.stat.cbInQue, 1000u);
    LetIoThreadGoRound(*port, pty);
    EXPECT_EQ(ReadStatus(*port).stat.cbOutQue, 300u) << "nothing goes out under XOFF";
    DWORD transferred = 0;
    // Asking without waiting reports a held write as incomplete instead of blocking the test.
    EXPECT_FALSE(port->GetOverlappedResult(ov, transferred, false));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);

    ASSERT_TRUE(port->EscapeCommFunction(SETXON));
    // An ASSERT that fails in the helper ends only the helper, so this macro is needed to end the
    // test too.
    ASSERT_NO_FATAL_FAILURE(ExpectReleasedWriteArrives(*port, ov, pty, bytes));
    const Status after = ReadStatus(*port);
    EXPECT_EQ(after.stat.fXoffHold, 0u);
    EXPECT_EQ(after.stat.cbOutQue, 0u);
}

TEST_F(TtyPortData, TransmitPurgeAbortsPendingWrites) {
    ASSERT_TRUE(port->EscapeCommFunction(SETXOFF));
    const auto first = Pattern(500, 1);
    const auto second = Pattern(700, 2);
    OVERLAPPED a = NewRecord();
    OVERLAPPED b = NewRecord();
    StartWrite(first, a);
    StartWrite(second, b);
    // Both held writes count in full: 500 + 700.
    EXPECT_EQ(ReadStatus(*port).stat.cbOutQue, 1200u);

    ASSERT_TRUE(port->PurgeComm(PURGE_TXABORT | PURGE_TXCLEAR));
    for (OVERLAPPED* ov : {&a, &b}) {
        EXPECT_TRUE(ov->hEvent->IsSet());
        DWORD transferred = 0;
        // Waiting is harmless here, since the purge has already set both events by the time it
        // returns.
        EXPECT_FALSE(port->GetOverlappedResult(*ov, transferred, true));
        EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
        EXPECT_TRUE(LastErrorText().has_value());
    }
    EXPECT_EQ(ReadStatus(*port).stat.cbOutQue, 0u);

    ASSERT_TRUE(port->EscapeCommFunction(SETXON));
    const std::vector<std::uint8_t> marker{0x00, 0xFF, 'm'};
    OVERLAPPED c = NewRecord();
    DWORD transferred = 0;
    // The return value is ignored because the write may finish at once or stay pending; the
    // waiting call at the end settles it.
    port->WriteFile(marker.data(), 3, transferred, c);
    // Only the first three bytes on the line are taken, so any purged byte still going out would
    // displace the marker.
    EXPECT_EQ(pty.Receive(3, kPatience), marker) << "the purged bytes never went out";
    EXPECT_TRUE(port->GetOverlappedResult(c, transferred, true));
}

TEST_F(TtyPortData, ReceivePurgeEmptiesTheInputQueue) {
    pty.Send(Pattern(100, 5));
    ASSERT_TRUE(WaitUntil([&] { return ReadStatus(*port).stat.cbInQue == 100; }));
    ASSERT_TRUE(port->PurgeComm(PURGE_RXABORT | PURGE_RXCLEAR));
    EXPECT_EQ(ReadStatus(*port).stat.cbInQue, 0u);
    const std::vector<std::uint8_t> fresh{'x', 'y', 'z'};
    pty.Send(fresh);
    EXPECT_EQ(ReceiveFromPort(*port, 3), fresh);
}

TEST_F(TtyPortData, PurgeRefusesUnknownFlags) {
    // The four purge flags are 1, 2, 4 and 8, so 0x10 is the first bit outside them.
    EXPECT_FALSE(port->PurgeComm(0x10));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(TtyPortData, WaitAfterArrivalCompletesAtOnce) {
    pty.Send(std::vector<std::uint8_t>{'a'});
    // The byte must be in the queue before the wait begins, so that the wait is answered from the
    // recorded event and not from a fresh arrival.
    ASSERT_TRUE(WaitUntil([&] { return ReadStatus(*port).stat.cbInQue == 1; }));
    OVERLAPPED ov = NewRecord();
    DWORD mask = 0;
    ASSERT_TRUE(port->WaitCommEvent(mask, ov));
    EXPECT_EQ(mask, EV_RXCHAR);
    EXPECT_TRUE(ov.hEvent->IsSet());
    DWORD transferred = 0;
    EXPECT_TRUE(port->GetOverlappedResult(ov, transferred, false));

    // That wait used up the event: the next one waits for a new character,
    // although the first is still unread.
    ASSERT_FALSE(port->WaitCommEvent(mask, ov));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    // Starting the new wait has reset the event that the first one set. Were it still set, the
    // wait on it below would return before the second byte came.
    EXPECT_FALSE(ov.hEvent->IsSet());
    pty.Send(std::vector<std::uint8_t>{'b'});
    ASSERT_TRUE(ov.hEvent->Wait(kPatienceMs));
    EXPECT_TRUE(port->GetOverlappedResult(ov, transferred, false));
    EXPECT_EQ(mask, EV_RXCHAR);
    // Waiting consumes the event but no data, so both bytes are still queued, in order.
    EXPECT_EQ(ReadQueued(*port), (std::vector<std::uint8_t>{'a', 'b'}));
}

TEST_F(TtyPortData, PendingWaitCompletesWhenACharacterArrives) {
    OVERLAPPED ov = NewRecord();
    // A starting value other than EV_RXCHAR, so the check at the end shows that the port wrote the
    // mask.
    DWORD mask = 0xDEAD;
    ASSERT_FALSE(port->WaitCommEvent(mask, ov));
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    DWORD transferred = 0;
    EXPECT_FALSE(port->GetOverlappedResult(ov, transferred, false));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
    // The refusal must leave the first wait untouched, even though it names the same record: that
    // wait still completes below.
    EXPECT_FALSE(port->WaitCommEvent(mask, ov)) << "only one wait at a time";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    pty.Send(std::vector<std::uint8_t>{0x00});
    ASSERT_TRUE(ov.hEvent->Wait(kPatienceMs));
    EXPECT_TRUE(port->GetOverlappedResult(ov, transferred, true));
    EXPECT_EQ(mask, EV_RXCHAR);
    EXPECT_EQ(ReadQueued(*port), std::vector<std::uint8_t>{0x00});
}

TEST_F(TtyPortData, NewMaskForgetsEarlierArrivalsAndEndsAPendingWait) {
    pty.Send(std::vector<std::uint8_t>{'a'});
    ASSERT_TRUE(WaitUntil([&] { return ReadStatus(*port).stat.cbInQue == 1; }));
    // Setting the same mask again is enough to drop the recorded arrival. Without this the wait
    // below would complete at once, because the byte is still in the queue.
    ASSERT_TRUE(port->SetCommMask(EV_RXCHAR));
    OVERLAPPED ov = NewRecord();
    DWORD mask = 0xDEAD;
    ASSERT_FALSE(port->WaitCommEvent(mask, ov));
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);

    ASSERT_TRUE(port->SetCommMask(EV_RXCHAR));
    // The event is set by the time SetCommMask returns, so no waiting is needed.
    EXPECT_TRUE(ov.hEvent->IsSet());
    DWORD transferred = 0;
    EXPECT_TRUE(port->GetOverlappedResult(ov, transferred, false));
    // A wait ended by a new mask succeeds with no event in it, unlike a cancelled one, which fails
    // as aborted. ReceiveFromPortUntil ends its leftover wait in this way.
    EXPECT_EQ(mask, 0u);
}

TEST_F(TtyPortData, CancelIoEndsPendingWaitAndWriteAsAborted) {
    PendingIo io;
    ASSERT_NO_FATAL_FAILURE(StartPendingIo(io));

    ASSERT_TRUE(port->CancelIo());
    for (OVERLAPPED* ov : {&io.wait, &io.write}) {
        DWORD transferred = 0;
        // Waits for the end of each operation, so the check holds whether or not it was already
        // over when CancelIo returned.
        EXPECT_FALSE(port->GetOverlappedResult(*ov, transferred, true));
        EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    }
}

TEST_F(TtyPortData, WaitWithoutMaskIsRefused) {
    // An empty mask leaves no event that could end a wait, so the call is refused instead of
    // staying pending.
    ASSERT_TRUE(port->SetCommMask(0));
    OVERLAPPED ov = NewRecord();
    DWORD mask = 0;
    EXPECT_FALSE(port->WaitCommEvent(mask, ov));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(TtyPortData, FarEndClosingEndsOperationsWithTheSystemText) {
    PendingIo io;
    ASSERT_NO_FATAL_FAILURE(StartPendingIo(io));

    pty.CloseMaster();
    // The port notices the loss in its own time, so both events are awaited before the results are
    // asked for without blocking. The write ends as well, although XOFF is still in force.
    ASSERT_TRUE(io.wait.hEvent->Wait(kPatienceMs));
    ASSERT_TRUE(io.write.hEvent->Wait(kPatienceMs));
    for (OVERLAPPED* ov : {&io.wait, &io.write}) {
        DWORD transferred = 0;
        EXPECT_FALSE(port->GetOverlappedResult(*ov, transferred, false));
        EXPECT_TRUE(LastErrorIsErrno(EIO));
        EXPECT_EQ(LastErrorUtf8(), "デバイスが応答しません。取り外された可能性があります (EIO)");
    }

    DWORD errors = 0;
    COMSTAT stat;
    DCB dcb;
    std::uint8_t byte = 0;
    DWORD transferred = 0;
    OVERLAPPED ov = NewRecord();
    // Nothing was received before the loss, so even ReadFile and ClearCommError must fail at once
    // here. With unread bytes they would still succeed, as the next test shows.
    const std::vector<std::pair<const char*, std::function<bool()>>> calls{
        {"ClearCommError", [&] { return port->ClearCommError(errors, stat); }},
        {"GetCommState", [&] { return port->GetCommState(dcb); }},
        {"SetCommState", [&] { return port->SetCommState(dcb); }},
        {"WaitCommEvent", [&] { return port->WaitCommEvent(io.mask, ov); }},
        {"ReadFile", [&] { return port->ReadFile(&byte, 1, transferred, ov); }},
        {"WriteFile", [&] { return port->WriteFile(&byte, 1, transferred, ov); }},
        {"EscapeCommFunction", [&] { return port->EscapeCommFunction(SETBREAK); }},
        {"PurgeComm", [&] { return port->PurgeComm(PURGE_RXCLEAR); }},
    };
    for (const auto& [name, call] : calls) {
        // Clears what the previous call left behind, so that each call has to set an error of its
        // own.
        SetLastError(0);
        EXPECT_FALSE(call()) << name;
        EXPECT_NE(GetLastError(), 0u) << name;
        EXPECT_FALSE(LastErrorText().value_or("").empty()) << name;
    }
}

TEST(TtyPortFarEnd, BytesThatArrivedBeforeTheLossCanStillBeRead) {
    PseudoTerminal pty{SlaveMode::AsTheKernelMakesIt};
    auto port = posix::OpenTtyPort(pty.SlavePath());
    ASSERT_TRUE(port);
    ASSERT_TRUE(ConfigureLikeEngine(*port));
    pty.Send(std::vector<std::uint8_t>{1, 2, 3});
    // The bytes must have reached the port's queue before the master closes, or they could be lost
    // with the line.
    ASSERT_TRUE(WaitUntil([&] { return ReadStatus(*port).stat.cbInQue == 3; }));
    pty.CloseMaster();
    // A zero-byte write shows once the port has noticed the loss.
    OVERLAPPED write = NewRecord();
    DWORD written = 0;
    const std::uint8_t none = 0;
    // An empty write puts nothing on the line, so it can be repeated until the port refuses it.
    ASSERT_TRUE(WaitUntil([&] { return !port->WriteFile(&none, 0, written, write); }));
    EXPECT_TRUE(LastErrorIsErrno(EIO));

    // Until the bytes taken in before the loss are read, a wait announces
    // them and the line status counts them.
    OVERLAPPED wait = NewRecord();
    DWORD events = 0;
    EXPECT_TRUE(port->WaitCommEvent(events, wait));
    EXPECT_EQ(events, EV_RXCHAR);
    DWORD errors = 0;
    COMSTAT stat;
    ASSERT_TRUE(port->ClearCommError(errors, stat));
    EXPECT_EQ(stat.cbInQue, 3u);
    std::uint8_t bytes[8] = {};
    DWORD transferred = 0;
    OVERLAPPED read = NewRecord();
    // Eight bytes are asked for and three are there. The read ends with those three and empties
    // the queue, after which the loss shows in the calls below.
    ASSERT_TRUE(port->ReadFile(bytes, 8, transferred, read));
    EXPECT_EQ(transferred, 3u);

    // Then every call fails with the system's error.
    EXPECT_FALSE(port->WaitCommEvent(events, wait));
    EXPECT_TRUE(LastErrorIsErrno(EIO));
    EXPECT_FALSE(port->ClearCommError(errors, stat));
    EXPECT_TRUE(LastErrorIsErrno(EIO));
    EXPECT_FALSE(port->ReadFile(bytes, 8, transferred, read));
    EXPECT_TRUE(LastErrorIsErrno(EIO));
}

TEST(TtyPortErrors, KernelCountersBecomeLineErrorsOnce) {
    struct Case {
        posix::ErrorCounters more;
        DWORD errors;
    };
    // The counters stand in the order framing, parity, overrun, break, buffer overflow. A count of
    // 2 or 5 still gives a single flag, and two counters that move together give both flags.
    const Case cases[] = {
        {{1, 0, 0, 0, 0}, CE_FRAME},   {{0, 2, 0, 0, 0}, CE_RXPARITY},
        {{0, 0, 1, 0, 0}, CE_OVERRUN}, {{0, 0, 0, 1, 0}, CE_BREAK},
        {{0, 0, 0, 0, 5}, CE_RXOVER},  {{1, 1, 0, 0, 0}, CE_FRAME | CE_RXPARITY},
    };
    PseudoTerminal pty{SlaveMode::AsTheKernelMakesIt};
    // Shared with the port's options, so the test can change the counters while the port is open.
    const auto lines = std::make_shared<FakeLineState>();
    lines->counters = {10, 10, 10, 10, 10};  // what the device counted before it was opened
    auto port = posix::OpenTtyPort(pty.SlavePath(), WithFakeLines(lines));
    ASSERT_TRUE(port);
    // The counts of 10 serve as the starting point, so errors from before the opening are not
    // reported.
    EXPECT_EQ(ReadStatus(*port).errors, 0u);
    for (const Case& c : cases) {
        lines->CountErrors(c.more);
        // Each case is judged by what changed since the previous status read, so the framing error
        // of the first case must not show up again in the second.
        EXPECT_EQ(ReadStatus(*port).errors, c.errors);
        EXPECT_EQ(ReadStatus(*port).errors, 0u) << "reading the errors clears them";
    }
}

TEST(TtyPortErrors, PseudoTerminalReportsNoLineErrors) {
    PseudoTerminal pty{SlaveMode::AsTheKernelMakesIt};
    auto port = posix::OpenTtyPort(pty.SlavePath());
    ASSERT_TRUE(port);
    pty.Send(Pattern(100, 9));
    // The port was not configured, so this also shows that bytes are queued and counted without an
    // event mask.
    ASSERT_TRUE(WaitUntil([&] { return ReadStatus(*port).stat.cbInQue == 100; }));
    EXPECT_EQ(ReadStatus(*port).errors, 0u);
}

}  // namespace
}  // namespace tarvik::comm::testing
