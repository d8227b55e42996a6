/*
 * Runs the engine on a simulated line and checks what its window hears and which port calls it
 * makes, from opening to closing. A typical test parks the engine in its pause, feeds the line,
 * sets up a failure or posts commands, runs a number of cycles and then looks at the reports and
 * the line's journal. The order inside a cycle decides most expectations: after the pause the wait
 * for characters is started if none is open, then the posted commands are carried out, then the
 * line status is read and reported, and last the wait is looked at and received bytes are read.
 */
#include <gtest/gtest.h>

#include <future>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

#include "EngineHarness.h"
#include "MonitorThread/EngineOwner.h"
#include "TestTexts.h"
#include "platform/comm/CommConstants.h"
#include "platform/messaging/ThreadMessageQueue.h"

namespace tarvik::test {
namespace {

using comm::sim::Call;
using namespace std::chrono_literals;

const std::string kOpenFailed = Cp932("COMポートがオープンできません");
const std::string kFrame = Cp932("ハードウェアがフレーミングエラーを検出しました");
const std::string kParity = Cp932("ハードウェアがパリティーエラーを検出しました");
const std::string kBreak = Cp932("ハードウェアがブレーク条件を検出しました");
// Keeps its closing line break, because a failure inside a cycle is reported with the system's
// text unchanged; the failures before the first cycle go through WithReason, which drops it.
const std::string kDeviceGone = "A device attached to the system is not functioning.\r\n";

// A fixed text with the port's reason in full-width parentheses, the
// reason's closing line break dropped.
std::string WithReason(const std::string& fixed, std::string reason) {
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    return fixed + Cp932("（") + reason + Cp932("）");
}

void ExpectStatusText(const Report& report, const std::string& text) {
    EXPECT_EQ(report.message, WM_COMM_STATUS);
    // A text on its own comes without a line status, which is how it differs from the failed cycle
    // that ExpectFailure checks.
    EXPECT_FALSE(report.status.has_value());
    EXPECT_EQ(report.text, text);
}

// A failed cycle: its text with the queue counts as they are now.
void ExpectFailure(const Report& report, const std::string& text, comm::DWORD inQueue = 0,
                   comm::DWORD outQueue = 0) {
    EXPECT_EQ(report.message, WM_COMM_STATUS);
    // The counts below are read through the optional, so a report without a status has to stop
    // here; the ASSERT leaves this helper and the calling test goes on.
    ASSERT_TRUE(report.status.has_value());
    EXPECT_EQ(report.status->cbInQue, inQueue);
    EXPECT_EQ(report.status->cbOutQue, outQueue);
    EXPECT_EQ(report.text, text);
}

// With the default the text has to be absent: an empty string in the report would compare unequal
// to nullopt and fail.
void ExpectLineStatus(const Report& report, std::optional<std::string> text = std::nullopt) {
    EXPECT_EQ(report.message, WM_COMM_STATUS);
    EXPECT_TRUE(report.status.has_value());
    EXPECT_EQ(report.text, text);
}

void ExpectChunk(const Report& report, const ByteBuffer& bytes) {
    EXPECT_EQ(report.message, WM_COMM_RECEIVED);
    // The chunk is optional in the report, so a report without one does not pass for an empty
    // chunk.
    EXPECT_EQ(report.chunk, bytes);
}

// --- opening and configuring ---------------------------------------------

TEST_F(EngineTest, APortThatCannotBeOpenedIsReportedThenAbortedAndNothingElse) {
    line.FailCall(Call::Open, 2, "The system cannot find the file specified.\r\n");
    Start(7);
    // The id is fetched now because WaitForEnd deletes the engine. It is used at the end to show
    // that the finished thread takes no more messages.
    const ThreadId id = engine->ThreadID();
    WaitForEnd();

    EXPECT_EQ(openedNames, std::vector<std::string>{"COM7"});
    const auto reports = window->Reports();
    ASSERT_EQ(reports.size(), 2u);
    ExpectStatusText(reports[0],
                     WithReason(kOpenFailed, "The system cannot find the file specified."));
    EXPECT_EQ(reports[1].message, WM_COMM_ABORTED);
    // The engine gave up before its first cycle, so the stepper saw no pause and the test needed
    // no grant.
    EXPECT_TRUE(stepper.Pauses().empty());
    EXPECT_FALSE(PostThreadMessageA(id, WM_COMM_COMMAND, COMM_CMD_ESCAPE, comm::SETRTS));
}

// A second engine started while the first still holds the port: without
// claims it fails at once, with claims once their bound has passed; either
// way as a port that cannot be opened, and the first engine's window hears
// nothing of it.
struct HeldPortCase {
    // Becomes the last part of the test's name, where gtest accepts letters, digits and
    // underscores.
    const char* name;
    std::optional<std::chrono::milliseconds> claimBound;
};

class EngineOnAHeldPortTest : public EngineTest,
                              public ::testing::WithParamInterface<HeldPortCase> {};

TEST_P(EngineOnAHeldPortTest, FailsToOpen) {
    // Has to be set before the first engine starts, since Environment hands each engine the
    // pointer as it is at that moment. Without a bound it stays null and both engines run without
    // claims.
    if (GetParam().claimBound) claims = std::make_shared<PortClaims>(*GetParam().claimBound);
    StartCycling();
    auto second = std::make_shared<RecordingWindow>();
    // Uses the same port number, line, stepper and claims as the first engine, which sits in its
    // pause with the port open and is not let go until TearDown. This engine therefore ends on its
    // own, without a Terminate.
    TMonitorThread again(false, 3, settings, second, Environment());
    again.WaitFor();

    const auto reports = second->Reports();
    ASSERT_EQ(reports.size(), 2u);
    ExpectStatusText(reports[0], WithReason(kOpenFailed, "Access is denied."));
    EXPECT_EQ(reports[1].message, WM_COMM_ABORTED);
    // The first engine is still in its first pause, before any report of its own, so a report here
    // could have come only from the second engine's failure.
    EXPECT_TRUE(window->Reports().empty());
}

INSTANTIATE_TEST_SUITE_P(StartingAgain, EngineOnAHeldPortTest,
                         ::testing::Values(HeldPortCase{"WithoutClaims", std::nullopt},
                                           HeldPortCase{"WithClaimsPastTheirBound",
                                                        std::chrono::milliseconds(1)}),
                         [](const auto& param) { return std::string(param.param.name); });

struct SetupFailure {
    const char* name;
    Call call;
    const char* text;
};

class EngineSetupFailureTest : public EngineTest,
                               public ::testing::WithParamInterface<SetupFailure> {};

TEST_P(EngineSetupFailureTest, ReportsItsTextThenAbortsAndClosesThePort) {
    // The failure is set before Start because the engine's thread opens and configures the port at
    // once, without waiting for the test.
    line.FailCall(GetParam().call, 31, kDeviceGone);
    Start();
    WaitForEnd();

    const auto reports = window->Reports();
    ASSERT_EQ(reports.size(), 2u);
    ExpectStatusText(reports[0], WithReason(Cp932(GetParam().text), kDeviceGone));
    EXPECT_EQ(reports[1].message, WM_COMM_ABORTED);
    EXPECT_TRUE(stepper.Pauses().empty());

    // No step after the failing one ran; the port was closed last.
    const auto journal = line.Journal();
    // Guards the size() - 2 below, which would wrap around on a shorter journal. A failed call is
    // entered too: when GetCommState fails, the journal ends with GetCommState and Close.
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[journal.size() - 2].call, GetParam().call);
    EXPECT_EQ(journal.back().call, Call::Close);
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, EngineSetupFailureTest,
    ::testing::Values(
        SetupFailure{"GetCommState", Call::GetCommState, "デバイス設定の取得に失敗しました"},
        SetupFailure{"SetCommState", Call::SetCommState, "デバイスの設定に失敗しました"},
        SetupFailure{"SetCommTimeouts", Call::SetCommTimeouts, "タイムアウトの設定に失敗しました"},
        SetupFailure{"SetCommMask", Call::SetCommMask, "受信イベント監視の設定に失敗しました"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(EngineTest, ConfiguresThePortThenPausesTwoHundredMillisecondsEachCycle) {
    StartCycling();
    stepper.Run(2);

    EXPECT_EQ(openedNames, std::vector<std::string>{"COM3"});
    const auto setup = JournalOf({Call::Open, Call::GetCommState, Call::SetCommState,
                                  Call::SetCommTimeouts, Call::SetCommMask});
    ASSERT_EQ(setup.size(), 5u);
    EXPECT_EQ(setup[0].call, Call::Open);
    EXPECT_EQ(setup[1].call, Call::GetCommState);
    EXPECT_EQ(setup[2].call, Call::SetCommState);
    EXPECT_EQ(setup[3].call, Call::SetCommTimeouts);
    EXPECT_EQ(setup[4].call, Call::SetCommMask);
    EXPECT_EQ(setup[4].value, comm::EV_RXCHAR);

    // In Win32 a read interval of MAXDWORD with both read totals at zero makes a read return at
    // once with the bytes already there. Zero for both write totals means that writes have no
    // timeout, so a held write can stay pending across cycles.
    const auto timeouts = line.Timeouts();
    EXPECT_EQ(timeouts.ReadIntervalTimeout, comm::MAXDWORD);
    EXPECT_EQ(timeouts.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, 0u);
    EXPECT_EQ(timeouts.WriteTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(timeouts.WriteTotalTimeoutConstant, 0u);

    // Three pauses for two cycles: the one StartCycling waits for and one after each of the two
    // cycles that Run(2) grants.
    EXPECT_EQ(stepper.Pauses(), (std::vector<std::chrono::milliseconds>(3, 200ms)));
}

TEST_F(EngineTest, ACommandPostedBeforeTheEngineRunsIsKept) {
    Start(3, /*suspended=*/true);
    // The message queue has to exist before the thread runs, otherwise a command sent between
    // construction and Resume would be refused.
    ASSERT_TRUE(Post(COMM_CMD_ESCAPE, comm::SETDTR));
    EXPECT_TRUE(openedNames.empty());
    engine->Resume();
    stepper.WaitParked();
    // The command is still waiting while the engine sits in its first pause; the first granted
    // cycle takes it.
    stepper.Run(1);

    const auto escapes = JournalOf({Call::EscapeCommFunction});
    ASSERT_EQ(escapes.size(), 1u);
    EXPECT_EQ(escapes[0].value, comm::SETDTR);
}

// An engine deleted before it ever ran opens nothing, and a request posted
// to it is released with its queue.
TEST_F(EngineTest, ASuspendedEngineDeletedUnstartedNeverOpensThePort) {
    Start(3, /*suspended=*/true);
    const ThreadId id = engine->ThreadID();
    ASSERT_TRUE(PostWrite(Bytes("never sent")));
    engine.reset();

    EXPECT_TRUE(openedNames.empty());
    EXPECT_TRUE(line.Journal().empty());
    EXPECT_TRUE(window->Reports().empty());
    EXPECT_FALSE(PostThreadMessageA(id, WM_COMM_COMMAND, COMM_CMD_ESCAPE, comm::SETRTS));
}

// --- the cycle's reports --------------------------------------------------

TEST_F(EngineTest, AnIdleCycleSendsExactlyOneLineStatusWithoutText) {
    line.SetHoldFlags(0x11);  // fCtsHold and fXoffSent
    // An absent count leaves the line's real one in place, here 0 received bytes, while the output
    // count is fixed at 5.
    line.SetQueueCounts(std::nullopt, 5);
    StartCycling();
    stepper.Run(3);

    const auto reports = window->Reports();
    ASSERT_EQ(reports.size(), 3u);
    for (const Report& report : reports) {
        ExpectLineStatus(report);
        ASSERT_TRUE(report.status);
        EXPECT_EQ(comm::HoldFlags(*report.status), 0x11u);
        EXPECT_EQ(report.status->cbInQue, 0u);
        EXPECT_EQ(report.status->cbOutQue, 5u);
    }
}

TEST_F(EngineTest, FramingAndParityInOneIntervalGiveBothTextsOnceInTableOrder) {
    StartCycling();
    // In Win32 the parity bit is 0x0004 and the framing bit 0x0008, yet the framing text is
    // expected first: the engine's table sets the order, not the bit values.
    line.RaiseErrors(comm::CE_RXPARITY | comm::CE_FRAME);
    stepper.Run(2);

    const auto reports = window->Reports();
    ASSERT_EQ(reports.size(), 2u);
    ExpectLineStatus(reports[0], kFrame + kParity);
    // Reading the line status takes the errors with it, so the second cycle has no text.
    ExpectLineStatus(reports[1]);
}

TEST_F(EngineTest, EveryLineErrorHasItsTextInTheTablesOrder) {
    // The rows stand in the order in which the texts are joined when several errors come together.
    // The loop raises the errors one at a time and builds the joined text for the check after it.
    const std::vector<std::pair<comm::DWORD, const char*>> table{
        {comm::CE_MODE, "要求されたモードがサポートされていないか､ハンドルが無効です"},
        {comm::CE_BREAK, "ハードウェアがブレーク条件を検出しました"},
        {comm::CE_FRAME, "ハードウェアがフレーミングエラーを検出しました"},
        {comm::CE_IOE, "デバイスとの通信中にI/Oエラーが発生しました"},
        {comm::CE_OOP, "パラレルデバイスが用紙切れであることを警告しました"},
        {comm::CE_OVERRUN, "文字バッファがいっぱいです"},
        {comm::CE_RXOVER, "入力バッファのオーバーフローが発生しました"},
        {comm::CE_RXPARITY, "ハードウェアがパリティーエラーを検出しました"},
        {comm::CE_TXFULL, "出力バッファがいっぱいです"},
        {comm::CE_DNS, "パラレルデバイスが選択されていません"},
        {comm::CE_PTO, "パラレルデバイス上でタイムアウトになりました"},
    };
    StartCycling();
    std::string all;
    comm::DWORD allBits = 0;
    for (const auto& [bit, text] : table) {
        line.RaiseErrors(bit);
        stepper.Run(1);
        const auto reports = window->TakeReports();
        ASSERT_EQ(reports.size(), 1u) << text;
        ExpectLineStatus(reports[0], Cp932(text));
        all += Cp932(text);
        allBits |= bit;
    }
    line.RaiseErrors(allBits | 0x0020);  // a bit without a text adds nothing
    stepper.Run(1);
    const auto reports = window->TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    ExpectLineStatus(reports[0], all);

    // With no known bit at all the text has to be missing, not empty, so the window can tell a
    // plain status from one with a message.
    line.RaiseErrors(0x0020 | 0x0040);
    stepper.Run(1);
    const auto withoutText = window->TakeReports();
    ASSERT_EQ(withoutText.size(), 1u);
    ExpectLineStatus(withoutText[0]);
}

TEST_F(EngineTest, TheModeErrorTextUsesTheHalfWidthIdeographicComma) {
    StartCycling();
    line.RaiseErrors(comm::CE_MODE);
    stepper.Run(1);
    const auto reports = window->Reports();
    ASSERT_EQ(reports.size(), 1u);
    // The bytes searched for go on to 0x83 0x6E, the first character after the comma, so the comma
    // is pinned between both its neighbours.
    ASSERT_TRUE(reports[0].text);
    // "か" (0x82 0xA9) followed by the one-byte half-width comma 0xA4.
    EXPECT_NE(reports[0].text->find("\x82\xa9\xa4\x83\x6e"), std::string::npos);
}

// --- reception ------------------------------------------------------------

TEST_F(EngineTest, ReceivedBytesArriveAfterTheStatusAsOneChunkWithTheirCount) {
    StartCycling();
    stepper.Run(1);
    window->TakeReports();
    // Zero bytes at the start, inside and at the end would be lost if the chunk were handled as
    // text anywhere on its way to the window.
    const ByteBuffer bytes{0x00, 0x41, 0x00, 0xFF, 0x00};
    line.Feed(bytes);
    stepper.Run(2);

    // Reports gives the whole list whatever TakeReports has handed out, so index 0 is the idle
    // cycle's status. The cycle that receives adds a status and a chunk at 1 and 2, and the quiet
    // one after it a status at 3.
    const auto reports = window->Reports();
    ASSERT_EQ(reports.size(), 4u);
    ExpectLineStatus(reports[1]);
    EXPECT_EQ(reports[1].status->cbInQue, bytes.size());
    ExpectChunk(reports[2], bytes);
    ExpectLineStatus(reports[3]);
}

TEST_F(EngineTest, CharactersThatArrivedBeforeTheWaitAreReadInTheFirstCycle) {
    StartCycling();
    // The engine starts its first wait only after its first pause, so these bytes are in the queue
    // before any wait exists.
    line.Feed(Bytes("early"));
    stepper.Run(1);

    const auto reports = window->Reports();
    ASSERT_EQ(reports.size(), 2u);
    ExpectLineStatus(reports[0]);
    ExpectChunk(reports[1], Bytes("early"));
}

TEST_F(EngineTest, AReceivePurgeInACycleWhoseWaitCompletedGivesAnEmptyChunk) {
    StartCycling();
    line.Feed(Bytes("lost"));
    // The fed bytes complete the wait as it is started, and the purge then empties the queue
    // before the status is read. The count is 0, but the completed wait still leads to a chunk,
    // which is empty.
    ASSERT_TRUE(Post(COMM_CMD_PURGE, comm::PURGE_RXABORT | comm::PURGE_RXCLEAR));
    stepper.Run(1);

    const auto reports = window->Reports();
    ASSERT_EQ(reports.size(), 2u);
    ExpectLineStatus(reports[0]);
    EXPECT_EQ(reports[0].status->cbInQue, 0u);
    ExpectChunk(reports[1], ByteBuffer{});
}

TEST_F(EngineTest, ReadsOnlyWhatTheLineStatusCountedAndTheRestLater) {
    StartCycling();
    line.Feed(Bytes("abcdef"));
    // The line holds six bytes but reports four, so the first cycle may read "abcd" only. With the
    // real count back and "g" added, the second cycle counts three and reads "efg".
    line.SetQueueCounts(4, std::nullopt);
    stepper.Run(1);
    line.SetQueueCounts(std::nullopt, std::nullopt);
    line.Feed(Bytes("g"));
    stepper.Run(1);

    const auto reports = window->Reports();
    ASSERT_EQ(reports.size(), 4u);
    ExpectChunk(reports[1], Bytes("abcd"));
    ExpectChunk(reports[3], Bytes("efg"));
}

// Characters that complete the wait between the line status and the look at
// the wait are not in that cycle's count; they must still reach the window
// without waiting for some further character.
TEST_F(EngineTest, CharactersThatCompleteTheWaitAfterTheLineStatusAreReadNextCycle) {
    StartCycling();
    // The hook runs on the engine's thread inside the send of the status, which is just the gap
    // between counting the bytes and looking at the wait.
    window->OnReport([this](const Report& report) {
        if (report.message == WM_COMM_STATUS && report.status) {
            // Removes the hook from within its own call so that the bytes are fed once. This works
            // because Record calls a copy of the hook with the mutex free.
            window->OnReport(nullptr);
            line.Feed(Bytes("late"));
        }
    });
    stepper.Run(2);

    const auto reports = window->Reports();
    ASSERT_EQ(reports.size(), 4u);
    ExpectLineStatus(reports[0]);
    // The status had counted 0 bytes before "late" came in, so the completed wait gives an empty
    // chunk and the four bytes follow in the second cycle.
    ExpectChunk(reports[1], ByteBuffer{});
    ExpectLineStatus(reports[2]);
    EXPECT_EQ(reports[2].status->cbInQue, 4u);
    ExpectChunk(reports[3], Bytes("late"));
    EXPECT_TRUE(line.WaitPending());
}

// --- commands -------------------------------------------------------------

TEST_F(EngineTest, AWriteWithAZeroByteReachesTheLineAsThreeBytes) {
    StartCycling();
    ASSERT_TRUE(PostWrite({0x41, 0x00, 0x42}));
    // An empty request is still passed on to the port as a write of zero bytes, so the journal has
    // two writes while the line has sent three bytes.
    ASSERT_TRUE(PostWrite({}));
    stepper.Run(1);

    EXPECT_EQ(line.Transmitted(), (ByteBuffer{0x41, 0x00, 0x42}));
    const auto writes = JournalOf({Call::WriteFile});
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].bytes, (ByteBuffer{0x41, 0x00, 0x42}));
    EXPECT_TRUE(writes[1].bytes.empty());
    const auto reports = window->Reports();
    // Neither write has a ticket, so their ends are not reported and the cycle's status stands
    // alone.
    ASSERT_EQ(reports.size(), 1u);
    ExpectLineStatus(reports[0]);
}

TEST_F(EngineTest, CommandsOfOneIntervalAreCarriedOutInPostingOrder) {
    StartCycling();
    ASSERT_TRUE(PostWrite(Bytes("A")));
    ASSERT_TRUE(Post(COMM_CMD_ESCAPE, comm::SETRTS));
    ASSERT_TRUE(Post(COMM_CMD_PURGE, comm::PURGE_RXABORT | comm::PURGE_RXCLEAR));
    ASSERT_TRUE(PostWrite(Bytes("B")));
    ASSERT_TRUE(Post(COMM_CMD_ESCAPE, comm::CLRDTR));
    stepper.Run(1);

    const auto done = JournalOf({Call::WriteFile, Call::EscapeCommFunction, Call::PurgeComm});
    ASSERT_EQ(done.size(), 5u);
    EXPECT_EQ(done[0].call, Call::WriteFile);
    EXPECT_EQ(done[0].bytes, Bytes("A"));
    EXPECT_EQ(done[1].call, Call::EscapeCommFunction);
    EXPECT_EQ(done[1].value, comm::SETRTS);
    EXPECT_EQ(done[2].call, Call::PurgeComm);
    // PURGE_RXABORT is 0x02 and PURGE_RXCLEAR 0x08. A receive purge leaves writes alone, so both
    // "A" and "B" are sent.
    EXPECT_EQ(done[2].value, 0x0Au);
    EXPECT_EQ(done[3].call, Call::WriteFile);
    EXPECT_EQ(done[3].bytes, Bytes("B"));
    EXPECT_EQ(done[4].call, Call::EscapeCommFunction);
    EXPECT_EQ(done[4].value, comm::CLRDTR);
    EXPECT_EQ(line.Transmitted(), Bytes("AB"));
}

TEST_F(EngineTest, AnUnknownCommandCodeIsTakenAndIgnored) {
    StartCycling();
    ASSERT_TRUE(Post(7, 1234));
    // Posted behind the unknown code to show that it is passed over without blocking the commands
    // after it.
    ASSERT_TRUE(Post(COMM_CMD_ESCAPE, comm::SETBREAK));
    stepper.Run(2);

    const auto done = JournalOf({Call::WriteFile, Call::EscapeCommFunction, Call::PurgeComm});
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].value, comm::SETBREAK);
    const auto reports = window->Reports();
    ASSERT_EQ(reports.size(), 2u);
    ExpectLineStatus(reports[0]);
    ExpectLineStatus(reports[1]);
}

TEST_F(EngineTest, AWriteHeldByCtsStaysPendingWhileReceptionGoesOnUntilATransmitPurge) {
    line.HoldWrites(true);
    // This sets just the CTS hold bit shown in the status; it is HoldWrites that keeps the write
    // from completing.
    line.SetHoldFlags(0x01);
    StartCycling();
    ASSERT_TRUE(PostWrite(Bytes("XYZ")));
    stepper.Run(3);
    EXPECT_EQ(line.PendingWrites(), 1u);
    const auto held = window->TakeReports();
    ASSERT_EQ(held.size(), 3u);
    // The three bytes of "XYZ" stay in the output count for as long as the write is pending.
    EXPECT_EQ(held[2].status->cbOutQue, 3u);
    EXPECT_EQ(comm::HoldFlags(*held[2].status), 0x01u);

    line.Feed(Bytes("hi"));
    stepper.Run(1);
    const auto received = window->TakeReports();
    ASSERT_EQ(received.size(), 2u);
    ExpectChunk(received[1], Bytes("hi"));
    EXPECT_EQ(line.PendingWrites(), 1u);

    ASSERT_TRUE(Post(COMM_CMD_PURGE, comm::PURGE_TXABORT | comm::PURGE_TXCLEAR));
    stepper.Run(1);
    EXPECT_EQ(line.PendingWrites(), 0u);
    const auto afterPurge = window->TakeReports();
    ASSERT_EQ(afterPurge.size(), 1u);
    ExpectLineStatus(afterPurge[0]);
    EXPECT_EQ(afterPurge[0].status->cbOutQue, 0u);

    // The purged write is over: the next one goes out on its own.
    line.HoldWrites(false);
    ASSERT_TRUE(PostWrite(Bytes("Q")));
    stepper.Run(1);
    EXPECT_EQ(line.Transmitted(), Bytes("Q"));
}

TEST_F(EngineTest, WritesArrivingWhileOneIsPendingGoOutAfterItInOrder) {
    line.HoldWrites(true);
    StartCycling();
    ASSERT_TRUE(PostWrite(Bytes("one ")));
    ASSERT_TRUE(PostWrite(Bytes("two ")));
    stepper.Run(1);
    ASSERT_TRUE(PostWrite(Bytes("three")));
    stepper.Run(1);
    // Only the first has been handed to the line; the others wait their turn.
    EXPECT_EQ(JournalOf({Call::WriteFile}).size(), 1u);

    // Lets the pending write complete, after which the two waiting behind it can be handed to the
    // line in the following cycles.
    line.HoldWrites(false);
    stepper.Run(3);
    EXPECT_EQ(line.Transmitted(), Bytes("one two three"));
}

TEST_F(EngineTest, ATransmitPurgeAlsoEndsTheWritesQueuedBehindThePendingOne) {
    line.HoldWrites(true);
    StartCycling();
    ASSERT_TRUE(PostWrite(Bytes("1")));
    ASSERT_TRUE(PostWrite(Bytes("2")));
    stepper.Run(1);
    ASSERT_TRUE(Post(COMM_CMD_PURGE, comm::PURGE_TXABORT | comm::PURGE_TXCLEAR));
    // Posted after the purge in the same interval, so it is taken after it and survives: "1" is
    // aborted on the line, "2" is dropped from the engine's queue and "3" goes out.
    ASSERT_TRUE(PostWrite(Bytes("3")));
    stepper.Run(1);
    line.HoldWrites(false);
    stepper.Run(1);

    EXPECT_EQ(line.Transmitted(), Bytes("3"));
}

std::vector<WPARAM> TicketsOf(const std::vector<Report>& reports) {
    std::vector<WPARAM> tickets;
    for (const Report& report : reports) {
        if (report.message == WM_COMM_WRITTEN) tickets.push_back(*report.ticket);
    }
    return tickets;
}

// A sender waiting for its write hears of the write's end however it ends:
// sent, aborted by a purge, dropped from behind the one under way, refused by
// the port. A write without a ticket is not reported.
TEST_F(EngineTest, TheEndOfEveryWriteWithATicketIsReportedOnceInTheOrderTheyEnded) {
    StartCycling();
    ASSERT_TRUE(PostWrite(Bytes("sent"), 1));
    // PostWrite's default ticket of 0 stands for none, so this write is sent but leaves no entry
    // in the tickets.
    ASSERT_TRUE(PostWrite(Bytes("unticketed")));
    stepper.Run(1);
    EXPECT_EQ(TicketsOf(window->TakeReports()), (std::vector<WPARAM>{1}));

    line.HoldWrites(true);
    ASSERT_TRUE(PostWrite(Bytes("held"), 2));
    ASSERT_TRUE(PostWrite(Bytes("queued"), 3));
    stepper.Run(2);
    EXPECT_TRUE(TicketsOf(window->TakeReports()).empty());
    ASSERT_TRUE(Post(COMM_CMD_PURGE, comm::PURGE_TXABORT | comm::PURGE_TXCLEAR));
    stepper.Run(1);
    // The queued write 3 is dropped before the end of the pending write 2 is noticed, so the order
    // is that of ending, not of posting.
    EXPECT_EQ(TicketsOf(window->TakeReports()), (std::vector<WPARAM>{3, 2}));

    line.HoldWrites(false);
    line.FailCall(Call::WriteFile, 31, kDeviceGone);
    // The port refuses this write at once, and its ticket still comes back, so a sender does not
    // wait forever for a write that failed.
    ASSERT_TRUE(PostWrite(Bytes("refused"), 4));
    stepper.Run(1);
    EXPECT_EQ(TicketsOf(window->TakeReports()), (std::vector<WPARAM>{4}));
    EXPECT_EQ(line.Transmitted(), Bytes("sentunticketed"));
}

// With its own pause the engine takes a write as it is posted and reports
// its end at once: a sender that waits for each end before it sends again
// gets many writes through per cycle (one line status per cycle), where a
// pause that nothing cuts short gives one write per cycle.
TEST_F(EngineTest, WithItsOwnPauseWritesPostedOneAfterTheOtherNeedFarFewerCycles) {
    EngineEnvironment environment = Environment();
    // With no sleep function the engine uses its own pause, which a posted message can cut short.
    // The stepper plays no part in this test.
    environment.sleep = nullptr;
    engine = std::make_unique<TMonitorThread>(false, 3, settings, window, environment);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !window->Reports().empty(); }));
    window->TakeReports();

    constexpr WPARAM kWrites = 20;
    for (WPARAM ticket = 1; ticket <= kWrites; ++ticket) {
        ASSERT_TRUE(PostWrite(Bytes("w"), ticket));
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            // Reads the whole list instead of taking from it, because the status reports that pass
            // during these polls are counted at the end.
            const auto tickets = TicketsOf(window->Reports());
            return !tickets.empty() && tickets.back() == ticket;
        }));
    }
    EXPECT_EQ(line.Transmitted(), ByteBuffer(kWrites, 'w'));
    std::size_t cycles = 0;
    // A comparison adds 1 for a status and 0 for the rest, which gives the number of cycles.
    // Twenty writes have to fit into fewer than ten of them.
    for (const Report& report : window->TakeReports()) cycles += report.message == WM_COMM_STATUS;
    EXPECT_LT(cycles, kWrites / 2);
}

// --- failures in the cycle ------------------------------------------------

// Each failing cycle shows the counts as they are; a line error taken
// meanwhile is reported by the first cycle that gets through.
TEST_F(EngineTest, AWaitThatCannotStartIsReportedEachCycleAndCommandsStayQueued) {
    StartCycling();
    // The failure stays in force until ClearFailure, so both cycles below meet it.
    line.FailCall(Call::WaitCommEvent, 31, kDeviceGone);
    ASSERT_TRUE(Post(COMM_CMD_ESCAPE, comm::SETRTS));
    line.RaiseErrors(comm::CE_FRAME);
    stepper.Run(2);
    const auto failing = window->TakeReports();
    ASSERT_EQ(failing.size(), 2u);
    ExpectFailure(failing[0], kDeviceGone);
    ExpectFailure(failing[1], kDeviceGone);
    // Starting the wait comes before the commands, so a cycle that fails there leaves the message
    // queue untouched. The command is carried out by the first cycle after the failure is cleared.
    EXPECT_TRUE(JournalOf({Call::EscapeCommFunction}).empty());

    line.ClearFailure(Call::WaitCommEvent);
    stepper.Run(1);
    const auto recovered = window->TakeReports();
    ASSERT_EQ(recovered.size(), 1u);
    ExpectLineStatus(recovered[0], kFrame);
    EXPECT_EQ(JournalOf({Call::EscapeCommFunction}).size(), 1u);
}

TEST_F(EngineTest, AWaitFailureWithoutSystemTextRepeatsTheLastText) {
    StartCycling();
    line.RaiseErrors(comm::CE_BREAK);
    stepper.Run(1);
    line.FailCall(Call::WaitCommEvent, 1234, "");
    // FailCall applies to waits that are started from now on, so the wait already open since the
    // first cycle has to be ended separately.
    line.FailPendingWait(31, kDeviceGone);
    stepper.Run(1);  // the failed wait is reported and dropped
    stepper.Run(1);  // issuing it again fails without a text

    const auto reports = window->Reports();
    ASSERT_EQ(reports.size(), 4u);
    ExpectLineStatus(reports[0], kBreak);
    ExpectLineStatus(reports[1]);
    // The text repeated in the next report is this one, the most recent, and not the break text of
    // the first cycle.
    ExpectStatusText(reports[2], kDeviceGone);
    ExpectFailure(reports[3], kDeviceGone);
}

TEST_F(EngineTest, AWaitThatEndsInFailureIsReportedAndIssuedAgain) {
    StartCycling();
    stepper.Run(1);
    window->TakeReports();
    ASSERT_TRUE(line.FailPendingWait(31, kDeviceGone));
    stepper.Run(1);
    const auto failed = window->TakeReports();
    // The open wait is looked at after the status has gone out, so its failure comes as a second
    // report with a text alone, unlike a wait that cannot be started.
    ASSERT_EQ(failed.size(), 2u);
    ExpectLineStatus(failed[0]);
    ExpectStatusText(failed[1], kDeviceGone);

    line.Feed(Bytes("z"));
    stepper.Run(1);
    const auto resumed = window->TakeReports();
    ASSERT_EQ(resumed.size(), 2u);
    ExpectChunk(resumed[1], Bytes("z"));
    // Two waits were started in all: the one that failed and the one that took its place.
    EXPECT_EQ(JournalOf({Call::WaitCommEvent}).size(), 2u);
}

// After the device has gone, the panels show empty queues once the last
// bytes have been read, not the count from before the read.
TEST_F(EngineTest, CountsAfterALossShowWhatIsStillQueued) {
    StartCycling();
    line.Feed(Bytes("last"));
    stepper.Run(1);
    const auto before = window->TakeReports();
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0].status->cbInQue, 4u);
    ExpectChunk(before[1], Bytes("last"));

    line.FailCall(Call::WaitCommEvent, 31, kDeviceGone);
    // The wait fails first; reading the status for the report's counts then fails too, and the
    // counts come out as zero instead of the 4 of the cycle before.
    line.FailCall(Call::ClearCommError, 31, kDeviceGone);
    stepper.Run(1);
    const auto after = window->TakeReports();
    ASSERT_EQ(after.size(), 1u);
    ExpectFailure(after[0], kDeviceGone, 0, 0);
}

TEST_F(EngineTest, OutputCountIncludesTheWritesQueuedBehindTheOneUnderWay) {
    line.HoldWrites(true);
    StartCycling();
    ASSERT_TRUE(PostWrite(Bytes("pending")));
    ASSERT_TRUE(PostWrite(Bytes("queued")));
    ASSERT_TRUE(PostWrite(Bytes("too")));
    stepper.Run(1);
    const auto reports = window->TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    // The line holds just the first write, 7 bytes. The engine adds the 6 and 3 bytes it keeps
    // behind it, for a total of 16.
    EXPECT_EQ(reports[0].status->cbOutQue, 7u + 6u + 3u);

    ASSERT_TRUE(Post(COMM_CMD_PURGE, comm::PURGE_TXABORT | comm::PURGE_TXCLEAR));
    stepper.Run(1);
    EXPECT_EQ(window->TakeReports().at(0).status->cbOutQue, 0u);
}

TEST_F(EngineTest, ALineStatusThatCannotBeReadIsReportedAndNothingIsRead) {
    StartCycling();
    line.Feed(Bytes("kept"));
    line.FailCall(Call::ClearCommError, 31, kDeviceGone);
    stepper.Run(1);
    const auto failing = window->TakeReports();
    ASSERT_EQ(failing.size(), 1u);
    // A port that cannot tell its status counts as holding nothing.
    ExpectFailure(failing[0], kDeviceGone);
    // The bytes have arrived, but without a status there is no count to read by, so they stay on
    // the line until the next cycle that gets one.
    EXPECT_TRUE(JournalOf({Call::ReadFile}).empty());

    line.ClearFailure(Call::ClearCommError);
    stepper.Run(1);
    const auto recovered = window->TakeReports();
    ASSERT_EQ(recovered.size(), 2u);
    ExpectLineStatus(recovered[0]);
    ExpectChunk(recovered[1], Bytes("kept"));
}

TEST_F(EngineTest, AnUnexpectedExceptionEndsTheEngineWithATextAndAnAbort) {
    line.HoldWrites(true);
    StartCycling();
    ASSERT_TRUE(PostWrite(Bytes("pending")));
    ASSERT_TRUE(PostWrite(Bytes("queued")));
    stepper.Run(1);
    line.ThrowOnCall(Call::ClearCommError, std::make_exception_ptr(std::bad_alloc()));
    // Grant instead of Run: the engine ends inside this cycle and does not reach another pause, so
    // WaitParked would run into its patience limit.
    stepper.Grant(1);
    WaitForEnd();

    const auto reports = window->Reports();
    ASSERT_EQ(reports.size(), 3u);
    ExpectLineStatus(reports[0]);
    ExpectStatusText(reports[1], Cp932("通信監視中に異常が発生したため中断しました"));
    EXPECT_EQ(reports[2].message, WM_COMM_ABORTED);
    EXPECT_TRUE(line.Transmitted().empty());
    // Even after an exception the pending write is cancelled before the port is closed, and the
    // write queued behind it is not started.
    const auto ending = JournalOf({Call::CancelIo, Call::Close});
    ASSERT_EQ(ending.size(), 2u);
    EXPECT_EQ(ending[0].call, Call::CancelIo);
}

// --- ending ---------------------------------------------------------------

TEST_F(EngineTest, AfterTerminateAtMostTheCurrentCyclesReportsArrive) {
    StartCycling();
    stepper.Run(1);
    window->TakeReports();
    line.Feed(Bytes("last"));
    const ThreadId id = engine->ThreadID();
    // The engine is in its pause when it is told to end. It still finishes the cycle that follows
    // the pause, with a status and the bytes fed before, and then stops.
    engine->Terminate();
    EXPECT_TRUE(engine->Terminated());
    stepper.ReleaseAll();
    WaitForEnd();

    const auto reports = window->TakeReports();
    ASSERT_EQ(reports.size(), 2u);
    ExpectLineStatus(reports[0]);
    ExpectChunk(reports[1], Bytes("last"));
    EXPECT_FALSE(line.IsOpen());
    EXPECT_FALSE(PostThreadMessageA(id, WM_COMM_COMMAND, COMM_CMD_ESCAPE, comm::SETRTS));
}

TEST_F(EngineTest, EndingCancelsPendingIoAndWaitsForItBeforeClosing) {
    line.HoldWrites(true);
    StartCycling();
    ASSERT_TRUE(PostWrite(Bytes("held")));
    stepper.Run(1);
    ASSERT_TRUE(line.WaitPending());
    ASSERT_EQ(line.PendingWrites(), 1u);
    Stop();

    const auto journal = line.Journal();
    auto cancel = std::find_if(journal.begin(), journal.end(),
                               [](const auto& e) { return e.call == Call::CancelIo; });
    ASSERT_NE(cancel, journal.end());
    std::vector<Call> after;
    for (auto it = cancel; it != journal.end(); ++it) after.push_back(it->call);
    // One result is fetched for the open wait and one for the held write. Windows may use an
    // overlapped structure and its buffer until the operation is over, so both have to be
    // collected before the port and the memory go.
    EXPECT_EQ(after, (std::vector<Call>{Call::CancelIo, Call::GetOverlappedResult,
                                        Call::GetOverlappedResult, Call::Close}));
    EXPECT_EQ(line.PendingAtClose(), 0u);
    EXPECT_TRUE(line.Transmitted().empty());
}

// The requests still held at the end (the pending write, one queued behind
// it in the engine, one left in the message queue because the last cycle
// could not start its wait) are released unsent; the ASan build reports a
// leak otherwise.
TEST_F(EngineTest, WriteRequestsLeftAtTheEndAreReleasedUnsent) {
    line.HoldWrites(true);
    StartCycling();
    ASSERT_TRUE(PostWrite(Bytes("pending")));
    ASSERT_TRUE(PostWrite(Bytes("queued")));
    stepper.Run(1);
    line.FailCall(Call::WaitCommEvent, 31, kDeviceGone);
    // Ends the open wait so that the next cycle has to start a new one and fails, which leaves the
    // message queue unread from then on.
    ASSERT_TRUE(line.FailPendingWait(31, kDeviceGone));
    stepper.Run(1);
    ASSERT_TRUE(PostWrite(Bytes("never collected")));
    engine->Terminate();
    stepper.ReleaseAll();
    // WaitForEnd would delete the engine as well, but the next PostWrite still needs its thread
    // id.
    engine->WaitFor();

    EXPECT_FALSE(PostWrite(Bytes("too late")));
    engine.reset();
    EXPECT_TRUE(line.Transmitted().empty());
    EXPECT_EQ(JournalOf({Call::WriteFile}).size(), 1u);
    const auto reports = window->Reports();
    // One status from the first cycle, a status and a text from the cycle whose wait failed, and
    // one failure from the last cycle, which could not start a wait.
    ASSERT_EQ(reports.size(), 4u);
    // The write under way and the one queued behind it are still counted.
    ExpectFailure(reports[3], kDeviceGone, 0, 7u + 6u);
}

// --- owning the engines ----------------------------------------------------

TEST_F(EngineTest, StopAllReturnsOnceEveryEngineHasClosedItsPort) {
    EngineOwner owner(std::chrono::seconds(60));
    owner.Adopt(std::make_unique<TMonitorThread>(false, 3, settings, window, Environment()));
    stepper.WaitParked();
    // StopAll blocks until the engines have ended, so the pauses have to be opened before the
    // call; a parked engine would hold it for the full bound.
    stepper.ReleaseAll();

    EXPECT_TRUE(owner.StopAll());
    EXPECT_FALSE(line.IsOpen());
}

TEST_F(EngineTest, StopAllGivesUpOnAnEngineThatDoesNotEndWithinTheBound) {
    EngineOwner owner(std::chrono::milliseconds(1));
    owner.Adopt(std::make_unique<TMonitorThread>(false, 3, settings, window, Environment()));
    stepper.WaitParked();  // and held in its pause

    EXPECT_FALSE(owner.StopAll());
    EXPECT_TRUE(line.IsOpen());
    // The engine given up on still ends once its pause is over.
    stepper.ReleaseAll();
    // The engine's thread uses the line and the stepper of this fixture, so the test waits for the
    // port to close before they are destroyed. TearDown would not stop this engine, as the
    // fixture's own pointer is empty.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !line.IsOpen(); }));
}

TEST_F(EngineTest, WithClaimsASecondEngineOpensThePortOnceTheFirstHasClosedIt) {
    claims = std::make_shared<PortClaims>(std::chrono::seconds(60));
    StartCycling();
    auto second = std::make_shared<RecordingWindow>();
    // Starts while the first engine has the port and waits for its claim, up to 60 seconds,
    // instead of trying to open the port and failing.
    TMonitorThread again(false, 3, settings, second, Environment());
    // Ends the first engine and with it the claim. It also releases the shared stepper for good,
    // so the second engine runs its cycles freely.
    Stop();

    stepper.ReleaseAll();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !second->Reports().empty(); }));
    again.Terminate();
    again.WaitFor();
    const auto reports = second->Reports();
    EXPECT_EQ(reports[0].message, WM_COMM_STATUS);
    EXPECT_TRUE(reports[0].status.has_value());
    for (const auto& report : reports) EXPECT_NE(report.message, WM_COMM_ABORTED);
    // Two entries mean one attempt per engine: the second did not try the port while the first had
    // it open.
    EXPECT_EQ(openedNames, (std::vector<std::string>{"COM3", "COM3"}));
}

TEST_F(EngineTest, ClaimsOnDifferentPortsDoNotWaitForEachOther) {
    claims = std::make_shared<PortClaims>(std::chrono::seconds(60));
    const PortClaims::Claim held = claims->Acquire("COM4");
    // Returns once the engine is in its first pause, which it would not reach if the claim held on
    // COM4 kept COM3 waiting as well.
    StartCycling();  // on COM3
    EXPECT_EQ(openedNames, std::vector<std::string>{"COM3"});
}

}  // namespace
}  // namespace tarvik::test
