// What the engine puts on the timeline: the arrival times that travel with
// each chunk, and its own events (writes, commands, line changes, failures).

#include <gtest/gtest.h>

#include <utility>

#include "EngineHarness.h"
#include "TestTexts.h"
#include "platform/comm/CommConstants.h"

namespace tarvik::test {
namespace {

using comm::sim::Call;

// some wall-clock time
constexpr comm::TimeStamp kT0{std::chrono::microseconds{1'700'000'000'000'000}};

// A timeline event without its time, so that whole lists can be compared in one expectation.
struct Row {
    EventKind kind;
    std::string text;
    ByteBuffer bytes;
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this by argument lookup and uses it in failure messages; the bytes appear as a
// count only.
void PrintTo(const Row& row, std::ostream* out) {
    *out << "{kind " << static_cast<int>(row.kind) << ", \"" << row.text << "\", "
         << row.bytes.size() << " bytes}";
}

// The events after "監視開始", without their times.
std::vector<Row> RowsAfterStart(const std::vector<TimelineEvent>& events) {
    std::vector<Row> rows;
    // Starts at 1 to drop the start row without looking at it; an empty list gives no rows.
    for (std::size_t i = 1; i < events.size(); ++i) {
        rows.push_back({events[i].kind, events[i].text, events[i].bytes});
    }
    return rows;
}

Row Control(std::string text) {
    return {EventKind::Control, std::move(text), {}};
}

TEST_F(EngineTest, ArrivalTimesTravelWithTheChunkOnePerRunOfBytes) {
    StartCycling();
    line.SetTime(kT0);
    line.Feed(Bytes("AB"));
    line.SetTime(kT0 +
                 std::chrono::microseconds{500});  // within the resolution: shares the first stamp
    line.Feed(Bytes("C"));
    line.SetTime(kT0 + std::chrono::milliseconds{50});
    line.Feed(Bytes("DE"));
    // All three feeds come before this one cycle, so they are read together as a single chunk.
    stepper.Run(1);

    const auto reports = window->Reports();
    ASSERT_FALSE(reports.empty());
    const Report& chunk = reports.back();
    ASSERT_EQ(chunk.chunk, Bytes("ABCDE"));
    // Each mark is the offset of a run's first byte in the chunk and its time: A, B and C share
    // the mark at 0, and D opens a new one at 3.
    const std::vector<comm::ArrivalMark> expected{{0, kT0},
                                                  {3, kT0 + std::chrono::milliseconds{50}}};
    EXPECT_EQ(chunk.arrivals, expected);
}

TEST_F(EngineTest, CommandsAndWritesAreRecordedInTheOrderCarriedOutWithTheLineTime) {
    StartCycling();
    line.SetTime(kT0);
    ASSERT_TRUE(PostWrite(Bytes("AT\r\n")));
    ASSERT_TRUE(Post(COMM_CMD_ESCAPE, comm::SETDTR));
    ASSERT_TRUE(Post(COMM_CMD_PURGE, comm::PURGE_RXABORT | comm::PURGE_RXCLEAR));
    ASSERT_TRUE(Post(COMM_CMD_ESCAPE, comm::SETBREAK));
    ASSERT_TRUE(Post(COMM_CMD_ESCAPE, comm::CLRDTR));
    // One cycle carries out the write and all four commands, so their rows show the order of
    // posting.
    stepper.Run(1);
    Stop();

    const auto events = window->Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().text, Cp932("監視開始"));
    EXPECT_EQ(events.back().text, Cp932("監視終了"));
    auto rows = RowsAfterStart(events);
    // Stop has added the end row, which was checked above and is not part of the expected list.
    rows.pop_back();
    const std::vector<Row> expected{
        {EventKind::Sent, "", Bytes("AT\r\n")},
        Control("DTR ON"),
        Control(Cp932("クリア: 受信中止, 受信バッファ")),
        Control("SET BR"),
        Control("DTR OFF"),
    };
    EXPECT_EQ(rows, expected);
    // The first and last events are left out: only those between them are expected to carry the
    // time set on the line.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) EXPECT_EQ(events[i].time, kT0);
}

TEST_F(EngineTest, ARefusedWriteIsAnErrorRowAndNoSentRow) {
    StartCycling();
    line.FailCall(Call::WriteFile, 5, "Access is denied.\r\n");
    ASSERT_TRUE(PostWrite(Bytes("X")));
    stepper.Run(1);
    line.ClearFailure(Call::WriteFile);

    // The line break at the end of the system's text is dropped where the text is put inside a
    // sentence. The refused byte appears in no row as sent.
    const std::vector<Row> expected{
        {EventKind::Error, Cp932("送信できません（Access is denied.）"), {}}};
    EXPECT_EQ(RowsAfterStart(window->Events()), expected);
}

TEST_F(EngineTest, AWriteCutShortByAPurgeAndTheQueuedOnesDroppedAreRecorded) {
    StartCycling();
    // With writes held, "AB" is handed to the port and stays pending, while "CDE" waits its turn
    // in the engine.
    line.HoldWrites(true);
    ASSERT_TRUE(PostWrite(Bytes("AB")));
    ASSERT_TRUE(PostWrite(Bytes("CDE")));
    stepper.Run(1);
    ASSERT_TRUE(Post(COMM_CMD_PURGE, comm::PURGE_TXABORT | comm::PURGE_TXCLEAR));
    stepper.Run(1);
    line.HoldWrites(false);

    // The Sent row is made when the write is handed over, so it stands even though nothing went
    // out. The purge then drops the 3 bytes of "CDE" and ends "AB" with 0 of its 2 bytes sent.
    const std::vector<Row> expected{
        {EventKind::Sent, "", Bytes("AB")},
        Control(Cp932("クリア: 送信中止, 送信バッファ")),
        Control(Cp932("送信待ちのデータを破棄しました: 3 バイト")),
        Control(Cp932("送信が途中で終わりました: 送信済み 0 / 2 バイト")),
    };
    EXPECT_EQ(RowsAfterStart(window->Events()), expected);
}

TEST_F(EngineTest, LineErrorsAndHoldChangesAreRecordedAsTheCycleSeesThem) {
    StartCycling();
    line.RaiseErrors(comm::CE_FRAME | comm::CE_BREAK);
    line.SetHoldFlags(0b00001);  // fCtsHold
    stepper.Run(1);
    // Replaces the flags as a whole: bit 0 goes and bit 3 comes, so one cycle reports both the end
    // of the CTS hold and the start of the XOFF hold.
    line.SetHoldFlags(0b01000);  // fXoffHold
    stepper.Run(1);

    // Within a cycle the hold change precedes the line errors. The errors are not repeated in the
    // second cycle, because reading them cleared them.
    const std::vector<Row> expected{
        {EventKind::Status, Cp932("CTS 待ち 開始"), {}},
        {EventKind::Error, Cp932("ハードウェアがブレーク条件を検出しました"), {}},
        {EventKind::Error, Cp932("ハードウェアがフレーミングエラーを検出しました"), {}},
        {EventKind::Status, Cp932("CTS 待ち 解除"), {}},
        {EventKind::Status, Cp932("XOFF 受信待ち 開始"), {}},
    };
    EXPECT_EQ(RowsAfterStart(window->Events()), expected);
}

TEST_F(EngineTest, AFailureThatRepeatsIsOneRowUntilACycleSucceeds) {
    StartCycling();
    line.FailCall(Call::ClearCommError, 31,
                  "A device attached to the system is not functioning.\r\n");
    // Three failing cycles in a row give one row; the successful cycle after them makes the same
    // failure news again, hence two rows in all.
    stepper.Run(3);
    line.ClearFailure(Call::ClearCommError);
    stepper.Run(1);
    line.FailCall(Call::ClearCommError, 31,
                  "A device attached to the system is not functioning.\r\n");
    stepper.Run(1);
    line.ClearFailure(Call::ClearCommError);

    // Standing alone as a row, the system's text keeps its line break, unlike in the refused write
    // above.
    const Row failure{
        EventKind::Error, "A device attached to the system is not functioning.\r\n", {}};
    EXPECT_EQ(RowsAfterStart(window->Events()), (std::vector<Row>{failure, failure}));
}

}  // namespace
}  // namespace tarvik::test
