/*
 * Checks the simulated serial line from both of its ends: the tests call `port` as the program
 * would and `line` as the far end and the fault injector. Waits, writes and reads each have their
 * own OVERLAPPED record with its own event, so they can be under way together. A call that returns
 * false is either pending or refused, and the last error tells which; Peek later asks a record how
 * its operation ended.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/comm/CommConstants.h"
#include "platform/comm/SystemError.h"
#include "platform/comm/sim/SimulatedLine.h"

namespace tarvik::comm::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

class SimulatedLineTest : public ::testing::Test {
  protected:
    // A failed ASSERT here keeps the test body from running, so the tests use `port` without
    // checking it.
    void SetUp() override {
        port = line.Open();
        ASSERT_TRUE(port);
        waitRecord.hEvent = std::make_shared<Event>();
        writeRecord.hEvent = std::make_shared<Event>();
        readRecord.hEvent = std::make_shared<Event>();
    }

    // Result and last error of GetOverlappedResult without waiting.
    std::pair<bool, DWORD> Peek(OVERLAPPED& ov) {
        DWORD transferred = 0;
        const bool ok = port->GetOverlappedResult(ov, transferred, false);
        // The last error is read only after a failure, since a success may leave an old code
        // behind. {false, ERROR_IO_INCOMPLETE} means still under way; {true, 0} means completed.
        return {ok, ok ? 0 : GetLastError()};
    }

    // The port fills in `mask` when the wait completes, possibly long after this returns, so it is
    // a member and not a local.
    bool StartWait() { return port->WaitCommEvent(mask, waitRecord); }

    bool Write(const Bytes& bytes) {
        DWORD transferred = 0;
        return port->WriteFile(bytes.data(), static_cast<DWORD>(bytes.size()), transferred,
                               writeRecord);
    }

    Bytes Read(DWORD count) {
        Bytes buffer(count);
        DWORD transferred = 0;
        EXPECT_TRUE(port->ReadFile(buffer.data(), count, transferred, readRecord));
        // Cut to what really came: asking for 10 with one byte queued gives a buffer of 1.
        buffer.resize(transferred);
        return buffer;
    }

    // Declared before `port`, so it is destroyed after it and the port closes while its line still
    // exists.
    SimulatedLine line;
    std::unique_ptr<CommPort> port;
    DWORD mask = 0;
    OVERLAPPED waitRecord, writeRecord, readRecord;
};

TEST_F(SimulatedLineTest, AWaitCompletesWhenACharacterArrives) {
    ASSERT_TRUE(port->SetCommMask(EV_RXCHAR));
    ASSERT_FALSE(StartWait());
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    EXPECT_EQ(Peek(waitRecord), std::make_pair(false, ERROR_IO_INCOMPLETE));
    EXPECT_FALSE(waitRecord.hEvent->IsSet());

    line.Feed(Bytes{0x00});
    EXPECT_TRUE(waitRecord.hEvent->IsSet());
    EXPECT_EQ(Peek(waitRecord), std::make_pair(true, DWORD{0}));
    EXPECT_EQ(mask, EV_RXCHAR);
}

TEST_F(SimulatedLineTest, ACharacterBeforeTheWaitCompletesItAtOnceButOnlyOnce) {
    line.Feed(Bytes{1});  // no mask yet: no history
    ASSERT_TRUE(port->SetCommMask(EV_RXCHAR));
    // The byte fed under mask 0 is in the input queue but left no event, so this wait stays
    // pending and has to be cancelled before the record is used again.
    EXPECT_FALSE(StartWait());
    ASSERT_TRUE(port->CancelIo());

    // With the mask set and no wait under way, the arrival is remembered, and the next wait takes
    // it at once.
    line.Feed(Bytes{2});
    EXPECT_TRUE(StartWait());
    EXPECT_EQ(mask, EV_RXCHAR);
    EXPECT_EQ(Peek(waitRecord).first, true);
    EXPECT_FALSE(StartWait());  // the history was used up
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
}

TEST_F(SimulatedLineTest, CancelAndANewMaskEndAWait) {
    ASSERT_TRUE(port->SetCommMask(EV_RXCHAR));
    ASSERT_FALSE(StartWait());
    ASSERT_TRUE(port->CancelIo());
    EXPECT_EQ(Peek(waitRecord), std::make_pair(false, ERROR_OPERATION_ABORTED));

    ASSERT_FALSE(StartWait());
    // A value the port would not write, so that the 0 found below proves that ending the wait
    // stored an empty mask.
    mask = 0xFFFF;
    ASSERT_TRUE(port->SetCommMask(0));
    EXPECT_EQ(Peek(waitRecord).first, true);
    EXPECT_EQ(mask, 0u);
    // With no event selected a wait could not end, so it is refused instead of left pending.
    EXPECT_FALSE(StartWait());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SimulatedLineTest, ReadsTakeWhatIsQueuedAndReturnAtOnce) {
    line.Feed(Bytes{0x00, 0x41, 0xFF});
    EXPECT_EQ(Read(2), (Bytes{0x00, 0x41}));
    EXPECT_EQ(line.InputQueued(), 1u);
    EXPECT_EQ(Read(10), Bytes{0xFF});
    // An empty queue is a success with zero bytes, neither an error nor a pending read.
    EXPECT_EQ(Read(10), Bytes{});
}

TEST_F(SimulatedLineTest, HeldWritesStayPendingAndGoOutInOrderWhenReleased) {
    line.HoldWrites(true);
    const Bytes first{'a', 'b'};
    const Bytes second{'c'};
    // The first write still occupies writeRecord, so the second needs a record of its own.
    OVERLAPPED secondRecord;
    ASSERT_FALSE(Write(first));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    DWORD transferred = 0;
    ASSERT_FALSE(port->WriteFile(second.data(), 1, transferred, secondRecord));
    EXPECT_EQ(Peek(writeRecord), std::make_pair(false, ERROR_IO_INCOMPLETE));

    DWORD errors = 0;
    COMSTAT stat;
    ASSERT_TRUE(port->ClearCommError(errors, stat));
    // Held bytes count as output not yet sent: 2 of the first write and 1 of the second.
    EXPECT_EQ(stat.cbOutQue, 3u);
    EXPECT_TRUE(line.Transmitted().empty());

    // A waiting GetOverlappedResult returns once the far end lets the write go.
    std::thread release([&] { line.HoldWrites(false); });
    // The last argument makes this call block, so the release has to come from another thread. It
    // may come before or after the wait begins; both must work.
    ASSERT_TRUE(port->GetOverlappedResult(writeRecord, transferred, true));
    release.join();
    // The count belongs to this record alone: 2 for "ab", although "c" goes out in the same
    // release.
    EXPECT_EQ(transferred, 2u);
    EXPECT_EQ(line.Transmitted(), (Bytes{'a', 'b', 'c'}));
    EXPECT_TRUE(Write(Bytes{'d'}));
}

TEST_F(SimulatedLineTest, PurgesEndWritesAndEmptyTheInputQueue) {
    line.HoldWrites(true);
    ASSERT_FALSE(Write(Bytes{'x'}));
    line.Feed(Bytes{'y', 'z'});
    // The receive flags empty the input queue only; the held write is still pending until the
    // transmit flags follow.
    ASSERT_TRUE(port->PurgeComm(PURGE_RXABORT | PURGE_RXCLEAR));
    EXPECT_EQ(line.InputQueued(), 0u);
    EXPECT_EQ(line.PendingWrites(), 1u);
    ASSERT_TRUE(port->PurgeComm(PURGE_TXABORT | PURGE_TXCLEAR));
    EXPECT_EQ(Peek(writeRecord), std::make_pair(false, ERROR_OPERATION_ABORTED));
    EXPECT_TRUE(writeRecord.hEvent->IsSet());
    line.HoldWrites(false);
    // The purged byte is gone for good: lifting the hold must not send it after all.
    EXPECT_TRUE(line.Transmitted().empty());
    // 0x10 is none of the four purge flags, so the call is refused.
    EXPECT_FALSE(port->PurgeComm(0x10));
}

TEST_F(SimulatedLineTest, LineErrorsAreReportedOnceWithTheHoldFlagsAndCounts) {
    line.RaiseErrors(CE_FRAME);
    line.RaiseErrors(CE_BREAK);
    line.SetHoldFlags(0x1F);
    line.Feed(Bytes{1, 2, 3});
    DWORD errors = 0;
    COMSTAT stat;
    ASSERT_TRUE(port->ClearCommError(errors, stat));
    // Errors raised one after the other gather as bits until ClearCommError hands them over; the
    // second call then finds 0.
    EXPECT_EQ(errors, CE_FRAME | CE_BREAK);
    EXPECT_EQ(HoldFlags(stat), 0x1Fu);
    EXPECT_EQ(stat.cbInQue, 3u);
    ASSERT_TRUE(port->ClearCommError(errors, stat));
    EXPECT_EQ(errors, 0u);

    // Set counts replace the real ones: the three bytes fed above are still queued, yet 100 is
    // reported.
    line.SetQueueCounts(100, 7);
    ASSERT_TRUE(port->ClearCommError(errors, stat));
    EXPECT_EQ(stat.cbInQue, 100u);
    EXPECT_EQ(stat.cbOutQue, 7u);
}

TEST_F(SimulatedLineTest, InjectedFailuresCarryTheirCodeAndText) {
    line.FailCall(Call::SetCommTimeouts, 31, "broken\r\n");
    EXPECT_FALSE(port->SetCommTimeouts(COMMTIMEOUTS{}));
    EXPECT_EQ(GetLastError(), 31u);
    EXPECT_EQ(LastErrorText(), "broken\r\n");
    line.ClearFailure(Call::SetCommTimeouts);
    EXPECT_TRUE(port->SetCommTimeouts(COMMTIMEOUTS{}));

    ASSERT_TRUE(port->SetCommMask(EV_RXCHAR));
    ASSERT_FALSE(StartWait());
    // This fails a wait already under way, so one must have been started; the code reaches the
    // program through the wait's record.
    ASSERT_TRUE(line.FailPendingWait(1167, "gone\r\n"));
    EXPECT_EQ(Peek(waitRecord), std::make_pair(false, DWORD{1167}));

    line.ThrowOnCall(Call::EscapeCommFunction, std::make_exception_ptr(std::runtime_error("x")));
    EXPECT_THROW(port->EscapeCommFunction(SETRTS), std::runtime_error);
}

TEST_F(SimulatedLineTest, TheLineIsExclusiveAndItsJournalKeepsTheOrderOfCalls) {
    EXPECT_EQ(line.Open(), nullptr);
    ASSERT_TRUE(port->EscapeCommFunction(SETDTR));
    ASSERT_TRUE(Write(Bytes{0x41, 0x00}));
    ASSERT_TRUE(port->PurgeComm(PURGE_TXCLEAR));
    EXPECT_FALSE(port->EscapeCommFunction(42));
    port.reset();
    EXPECT_FALSE(line.IsOpen());

    // Refused calls are entered too, with their error. The seven are: open, refused open, SETDTR,
    // write, purge, refused function 42, close.
    const auto journal = line.Journal();
    ASSERT_EQ(journal.size(), 7u);
    EXPECT_EQ(journal[0].call, Call::Open);
    EXPECT_EQ(journal[1].call, Call::Open);
    EXPECT_NE(journal[1].error, 0u);
    EXPECT_EQ(journal[2].call, Call::EscapeCommFunction);
    EXPECT_EQ(journal[2].value, SETDTR);
    EXPECT_EQ(journal[3].call, Call::WriteFile);
    EXPECT_EQ(journal[3].bytes, (Bytes{0x41, 0x00}));
    EXPECT_EQ(journal[4].call, Call::PurgeComm);
    EXPECT_EQ(journal[4].value, PURGE_TXCLEAR);
    EXPECT_EQ(journal[5].error, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(journal[6].call, Call::Close);
    EXPECT_TRUE(line.Open() != nullptr);
}

TEST_F(SimulatedLineTest, ClosingWithOperationsUnderWayAbortsAndCountsThem) {
    ASSERT_TRUE(port->SetCommMask(EV_RXCHAR));
    ASSERT_FALSE(StartWait());
    line.HoldWrites(true);
    ASSERT_FALSE(Write(Bytes{1}));
    port.reset();
    // The wait and the held write. Both events are set as well, so a thread waiting on either
    // would wake.
    EXPECT_EQ(line.PendingAtClose(), 2u);
    EXPECT_TRUE(waitRecord.hEvent->IsSet());
    EXPECT_TRUE(writeRecord.hEvent->IsSet());
}

}  // namespace
}  // namespace tarvik::comm::sim
