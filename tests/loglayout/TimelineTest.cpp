// The timeline's rows from a log, its arrival marks and events: where rows
// split, their order, the saved text and CSV, and the layout the view draws.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "LogLayoutTestSupport.h"
#include "logformat/TimelineLog.h"
#include "loglayout/TimelineFields.h"
#include "loglayout/TimelineLayout.h"
#include "loglayout/TimelineRows.h"
#include "loglayout/TimelineWriter.h"
#include "platform/codepage/Cp932.h"

namespace tarvik {
namespace {

constexpr comm::TimeStamp kT0{
    std::chrono::microseconds{1'700'000'000'000'000}};  // 22:13:20.000 UTC
constexpr std::chrono::microseconds kMs = std::chrono::milliseconds{1};

std::string Cp932(std::string_view utf8) {
    return Utf8ToCp932(utf8).value();
}

ReceiveLog::Options SmallStores() {
    ReceiveLog::Options options;
    options.blockSize = 64;  // whole marks in each block
    options.memoryBudget = 128;
    options.createFile = [] { return CreateTempFile({std::filesystem::temp_directory_path()}); };
    return options;
}

// A row as the tests compare it: received or sent bytes, or an event's text.
struct Row {
    EventKind kind;
    std::string bytesOrText;
    comm::TimeStamp time;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << "{" << static_cast<int>(row.kind) << ", \"" << row.bytesOrText << "\", +"
         << (row.time - kT0).count() << "}";
}

class Timeline : public ::testing::Test {
  protected:
    // A chunk whose bytes all arrived at `time`.
    void Receive(std::string_view bytes, comm::TimeStamp time) {
        const comm::ArrivalMark mark{0, time};
        const std::uint64_t start = log.ByteCount();
        log.Append(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        timeline.AddArrivals(start, std::span(&mark, 1));
    }
    void Event(EventKind kind, std::string text, comm::TimeStamp time,
               std::string_view bytes = {}) {
        timeline.AddEvent({time, kind, std::move(text), {bytes.begin(), bytes.end()}});
    }

    std::vector<Row> Rows(std::chrono::microseconds idleGap = 10 * kMs) {
        TimelineReader reader(log, timeline, idleGap);
        std::vector<Row> rows;
        TimelineRow row;
        while (reader.Next(row)) {
            const bool data = row.kind == EventKind::Received || row.kind == EventKind::Sent;
            rows.push_back({row.kind,
                            data ? std::string(row.bytes.begin(), row.bytes.end()) : row.text,
                            row.time});
        }
        return rows;
    }
    std::string Saved(TimelineFileFormat format) {
        std::ostringstream out;
        TimelineWriter writer(log, timeline, 10 * kMs, 0, format, out);
        while (!writer.Done()) EXPECT_TRUE(writer.Step(5));
        return out.str();
    }

    ReceiveLog log{SmallStores()};
    TimelineLog timeline{SmallStores()};
};

constexpr auto kReceived = EventKind::Received;

TEST_F(Timeline, ReceivedBytesSplitAtSixteenAtTheIdleGapAndAtEvents) {
    struct Case {
        const char* name;
        std::chrono::microseconds idleGap;
        std::vector<Row> expected;
    };
    Receive("0123456789ABCDEFGHIJ", kT0);  // 20 bytes in one read
    Receive("ab", kT0 + 30 * kMs);
    Receive("cd", kT0 + 35 * kMs);  // 5 ms after "ab"
    Event(EventKind::Control, "DTR ON", kT0 + 40 * kMs);
    Receive("ef", kT0 + 40 * kMs);  // the same time as the event: after it
    const std::vector<Case> cases{
        {"default gap of 10 ms",
         10 * kMs,
         {{kReceived, "0123456789ABCDEF", kT0},
          {kReceived, "GHIJ", kT0},
          {kReceived, "abcd", kT0 + 30 * kMs},
          {EventKind::Control, "DTR ON", kT0 + 40 * kMs},
          {kReceived, "ef", kT0 + 40 * kMs}}},
        {"gap of 5 ms splits the reads 5 ms apart",
         5 * kMs,
         {{kReceived, "0123456789ABCDEF", kT0},
          {kReceived, "GHIJ", kT0},
          {kReceived, "ab", kT0 + 30 * kMs},
          {kReceived, "cd", kT0 + 35 * kMs},
          {EventKind::Control, "DTR ON", kT0 + 40 * kMs},
          {kReceived, "ef", kT0 + 40 * kMs}}},
        {"gap of 100 ms joins them up to 16 bytes",
         100 * kMs,
         {{kReceived, "0123456789ABCDEF", kT0},
          {kReceived, "GHIJabcd", kT0},
          {EventKind::Control, "DTR ON", kT0 + 40 * kMs},
          {kReceived, "ef", kT0 + 40 * kMs}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rows(c.idleGap), c.expected);
    }
}

TEST_F(Timeline, SentDataAndItsEchoAppearInTheOrderTheyHappened) {
    Receive("x", kT0);
    Event(EventKind::Sent, "", kT0 + 10 * kMs, "0123456789abcdefXYZ");  // 19 bytes: two rows
    Receive("0123", kT0 + 12 * kMs);  // the echo, read in the same cycle as the write
    Event(EventKind::Control, Cp932("クリア: 送信中止"), kT0 + 20 * kMs);
    Receive("4", kT0 + 30 * kMs);
    const std::vector<Row> expected{
        {kReceived, "x", kT0},
        {EventKind::Sent, "0123456789abcdef", kT0 + 10 * kMs},
        {EventKind::Sent, "XYZ", kT0 + 10 * kMs},
        {kReceived, "0123", kT0 + 12 * kMs},
        {EventKind::Control, Cp932("クリア: 送信中止"), kT0 + 20 * kMs},
        {kReceived, "4", kT0 + 30 * kMs},
    };
    EXPECT_EQ(Rows(), expected);
}

// The fixed log of the save tests: a command and its answer, a control
// command, an error whose text holds a line break, and data with a comma and
// a quote.
class SavedTimeline : public Timeline {
  protected:
    void SetUp() override {
        Event(EventKind::Sent, "", kT0, "AT\r\n");
        Receive("OK\r\n", kT0 + 100 * kMs);
        Event(EventKind::Control, "DTR OFF", kT0 + 150 * kMs);
        Event(EventKind::Error, Cp932("フレーミングエラー\r\n2行目"),
              kT0 + 150 * kMs + std::chrono::microseconds{400});
        Receive("a,\"b\x83\x41", kT0 + std::chrono::microseconds{1'234'567});
    }
};

TEST_F(SavedTimeline, TextIsTheRowsInCp932WithCrLf) {
    const std::string pad36(36, ' ');
    const std::string expected =
        Cp932("22:13:20.000    +0.000 送信   41 54 0D 0A" + pad36 + " AT[CR][LF]\r\n" +
              "22:13:20.100    +0.100 受信   4F 4B 0D 0A" + pad36 + " OK[CR][LF]\r\n" +
              "22:13:20.150    +0.050 制御" + std::string(3 + 47 + 1, ' ') + "DTR OFF\r\n" +
              "22:13:20.150    +0.000 エラー " + std::string(47 + 1, ' ') +
              "フレーミングエラー  2行目\r\n" + "22:13:21.234    +1.084 受信   61 2C 22 62 83 41" +
              std::string(30, ' ') + " a,\"bア\r\n");
    EXPECT_EQ(Saved(TimelineFileFormat::Text), expected);
}

TEST_F(SavedTimeline, CsvIsUtf8WithBomAndQuotedFields) {
    const std::string expected =
        "\xEF\xBB\xBF"
        "時刻,差分,種別,16進,テキスト\r\n"
        "22:13:20.000,+0.000,送信,41 54 0D 0A,AT[CR][LF]\r\n"
        "22:13:20.100,+0.100,受信,4F 4B 0D 0A,OK[CR][LF]\r\n"
        "22:13:20.150,+0.050,制御,,DTR OFF\r\n"
        "22:13:20.150,+0.000,エラー,,\"フレーミングエラー\r\n2行目\"\r\n"
        "22:13:21.234,+1.084,受信,61 2C 22 62 83 41,\"a,\"\"bア\"\r\n";
    EXPECT_EQ(Saved(TimelineFileFormat::Csv), expected);
}

TEST_F(SavedTimeline, LayoutShowsTheSameRowsAtFixedPlaces) {
    TimelineLayout layout(log, timeline, 10 * kMs, 0);
    layout.Extend();
    ASSERT_EQ(layout.RowCount(), 6u);  // five rows and the empty one at the end
    const auto rows = layout.Rows(1, 2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].start, 2 * TimelineLayout::kRowStride);
    const std::u16string second = layout.Text(rows[0].start, rows[1].start);
    EXPECT_EQ(second.substr(0, 22), u"22:13:20.100    +0.100");
    EXPECT_EQ(second.substr(second.size() - 2), u"\r\n");
    EXPECT_EQ(layout.RowOf(rows[1].start + 5), 2u);
    EXPECT_EQ(layout.RowAtTime(kT0 + 120 * kMs), 2u);
}

// Rows laid out while the log grows (an event reported after a chunk that
// holds later bytes, bytes joining the last row) equal a fresh layout, and
// both count the rows a reader reads one by one.
TEST_F(Timeline, ALayoutThatFollowsTheLogEqualsOneMadeAfterwards) {
    TimelineLayout following(log, timeline, 10 * kMs, 0);
    for (int cycle = 0; cycle < 3000; ++cycle) {
        const comm::TimeStamp t = kT0 + cycle * 3 * kMs;
        Receive(cycle % 5 == 0 ? "0123456789abcdefghijklmnopqrstuvwxyzABCD" : "abcdefg", t);
        following.ExtendBy(cycle % 2 == 0 ? 5 : LogLayout::kWholeLog);
        if (cycle % 7 == 0) Event(EventKind::Sent, "", t - kMs, "W");
        following.Extend();
    }
    TimelineLayout fresh(log, timeline, 10 * kMs, 0);
    fresh.Extend();
    ASSERT_EQ(following.RowCount(), fresh.RowCount());
    EXPECT_EQ(fresh.RowCount(), Rows().size() + 1);  // rows passed in steps or read one by one
    EXPECT_EQ(following.Text(0, following.TextLength()), fresh.Text(0, fresh.TextLength()));
}

}  // namespace
}  // namespace tarvik
