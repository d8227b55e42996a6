// Where each mode shows a log byte: the offset of the characters it renders
// as, which the view selects to show a match of the find bar.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "LogLayoutTestSupport.h"
#include "logformat/TimelineLog.h"
#include "loglayout/LogLayout.h"
#include "loglayout/LogLayoutTokens.h"
#include "loglayout/MakeLogLayout.h"
#include "loglayout/TimelineLayout.h"

namespace tarvik {
namespace {

using test::AllByteValues;
using test::AppendInRandomChunks;
using test::Bytes;
using test::LogOverFile;
using test::Utf8;

// Hex and character mode: the characters from a byte's offset to the next
// byte's are that byte's token, in a log of every byte value again and again
// (over a file, in random chunks, longer than the step of kept columns) whose
// rows are cut at an odd width.
TEST(OffsetOfByte, EachTokenStartsAtItsBytesOffset) {
    std::mt19937 random(7);
    ReceiveLog log(LogOverFile());
    Bytes bytes;
    while (bytes.size() < 2 * TokenColumns::kStep + 300) {
        const Bytes values = AllByteValues();
        bytes.insert(bytes.end(), values.begin(), values.end());
    }
    AppendInRandomChunks(log, bytes, random);
    for (const TLogDisplayMode mode : {dmHex, dmCharacter}) {
        const auto layout = MakeLogLayout(log, mode, 37);
        // Every 61st byte, and all of the last ones: each look counts up to a step.
        for (std::size_t p = 0; p < bytes.size(); p += p + 300 < bytes.size() ? 61u : 1u) {
            const std::uint64_t from = layout->OffsetOfByte(p);
            const std::u16string token = layout->Text(from, layout->OffsetOfByte(p + 1));
            ASSERT_EQ(Utf8(token), FormatLogEntry(std::span(&bytes[p], 1), mode))
                << "mode " << mode << ", byte " << p;
        }
        EXPECT_EQ(layout->OffsetOfByte(bytes.size()), layout->TextLength());
    }
}

// Text mode: a double-byte character and a CR LF are one place for both their
// bytes' starts, except that LF is the second character of its line break.
TEST(OffsetOfByte, TextModeCountsCharactersNotBytes) {
    ReceiveLog log;
    const Bytes bytes{'A', 0x82, 0xA0, '\r', '\n', 'B', 0x82};
    log.Append(bytes);
    const auto layout = MakeLogLayout(log, dmText, 40);
    const std::vector<std::uint64_t> expected{0, 1, 1, 2, 3, 4, 5, 6};
    for (std::size_t p = 0; p < expected.size(); ++p) {
        EXPECT_EQ(layout->OffsetOfByte(p), expected[p]) << "byte " << p;
    }
}

// The timeline: the byte's hex pair in the row of received bytes that holds
// it, also past rows of events and in a later row of the same arrival.
TEST(OffsetOfByte, TimelineFindsTheHexPairInItsRow) {
    constexpr comm::TimeStamp kT0{std::chrono::microseconds{1'700'000'000'000'000}};
    using std::chrono::milliseconds;
    ReceiveLog log;
    TimelineLog timeline;
    const auto receive = [&](const Bytes& bytes, comm::TimeStamp time) {
        const comm::ArrivalMark mark{0, time};
        const std::uint64_t start = log.ByteCount();
        log.Append(bytes);
        timeline.AddArrivals(start, std::span(&mark, 1));
    };
    Bytes burst(20);
    for (std::size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<std::uint8_t>(0xA0 + i);
    receive({0x01, 0x02}, kT0);
    timeline.AddEvent({kT0 + milliseconds{5}, EventKind::Control, "DTR ON"});
    receive(burst, kT0 + milliseconds{50});
    TimelineLayout layout(log, timeline, milliseconds{10}, 0);
    layout.Extend();
    for (std::uint64_t p = 0; p < log.ByteCount(); ++p) {
        const std::uint64_t at = layout.OffsetOfByte(p);
        char pair[3];
        const unsigned value = p < 2 ? static_cast<unsigned>(p + 1) : burst[p - 2];
        std::snprintf(pair, sizeof pair, "%02X", value);
        EXPECT_EQ(Utf8(layout.Text(at, at + 2)), pair) << "byte " << p;
    }
    // Rows: the first two bytes, the event, 16 bytes of the burst, its last 4.
    EXPECT_EQ(layout.RowOf(layout.OffsetOfByte(2)), 2u);
    EXPECT_EQ(layout.RowOf(layout.OffsetOfByte(18)), 3u);
    EXPECT_EQ(layout.OffsetOfByte(log.ByteCount()), layout.TextLength());
}

}  // namespace
}  // namespace tarvik
