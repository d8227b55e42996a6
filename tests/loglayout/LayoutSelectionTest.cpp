// What each mode's layout takes for a selection of log bytes (the find bar's
// match) and what it may replace when the log grows (what the log view reports
// to assistive technology as changed).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "LogLayoutTestSupport.h"
#include "logformat/TimelineLog.h"
#include "loglayout/LogLayout.h"
#include "loglayout/LogLayoutSet.h"
#include "loglayout/MakeLogLayout.h"
#include "loglayout/TimelineLayout.h"

namespace tarvik {
namespace {

using test::Bytes;
using test::Utf8;

constexpr comm::TimeStamp kT0{std::chrono::microseconds{1'700'000'000'000'000}};
constexpr std::chrono::microseconds kIdleGap = std::chrono::milliseconds{10};

// "A", "あ" in CP932, CR LF, "B", a control byte.
const Bytes kBytes{'A', 0x82, 0xA0, '\r', '\n', 'B', 0x01};

std::u16string Selected(const LogLayout& layout, std::uint64_t position, std::uint64_t length) {
    const auto [from, to] = layout.OffsetsOfBytes(position, length);
    return layout.Text(from, to);
}

// Hex and character mode: the bytes' tokens, without the space after the
// last; text mode: the characters the bytes make, a line break included.
TEST(LayoutSelection, TakesWhatTheBytesShowAs) {
    struct Case {
        TLogDisplayMode mode;
        std::uint64_t position, length;
        const char* selected;  // nullptr: the bytes' tokens without the last space
    };
    const Case cases[] = {
        {dmHex, 0, 1, "41"},          {dmHex, 1, 3, "82 A0 0D"},    {dmCharacter, 0, 1, nullptr},
        {dmCharacter, 5, 2, nullptr}, {dmCharacter, 1, 4, nullptr}, {dmText, 1, 2, "あ"},
        {dmText, 1, 4, "あ\r\n"},     {dmText, 0, 1, "A"},          {dmText, 6, 1, "\x01"},
    };
    ReceiveLog log;
    log.Append(kBytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << ", bytes " << c.position << "+" << c.length);
        const auto layout = MakeLogLayout(log, c.mode, 40);
        std::string expected;
        if (c.selected) {
            expected = c.selected;
        } else {
            expected = FormatLogEntry(std::span(&kBytes[c.position], c.length), c.mode);
            ASSERT_EQ(expected.back(), ' ');
            expected.pop_back();
        }
        EXPECT_EQ(Utf8(Selected(*layout, c.position, c.length)), expected);
    }
}

// The timeline: from the first byte's hex pair to the last one's, also when
// the last is in the next row of the same burst.
TEST(LayoutSelection, TimelineTakesTheHexPairsAcrossRows) {
    ReceiveLog log;
    TimelineLog timeline;
    Bytes burst(20);
    for (std::size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<std::uint8_t>(0xA0 + i);
    const comm::ArrivalMark mark{0, kT0};
    log.Append(burst);
    timeline.AddArrivals(0, std::span(&mark, 1));
    TimelineLayout layout(log, timeline, kIdleGap, 0);
    layout.Extend();
    for (const auto& [position, length] :
         {std::pair<std::uint64_t, std::uint64_t>{0, 1}, {3, 2}, {14, 4}}) {
        const auto [from, to] = layout.OffsetsOfBytes(position, length);
        EXPECT_EQ(from, layout.OffsetOfByte(position));
        char last[3];
        std::snprintf(last, sizeof last, "%02X", burst[position + length - 1]);
        EXPECT_EQ(Utf8(layout.Text(to - 2, to)), last) << position << "+" << length;
        EXPECT_EQ(layout.RowOf(to - 1), layout.RowOf(layout.OffsetOfByte(position + length - 1)));
    }
}

// Byte by byte, every mode: the text before the settled length is the same
// after the next byte was laid out. In text mode the next byte completes a
// character or a CR LF; in the timeline it joins the last row.
TEST(LayoutSelection, TheSettledTextStaysAsTheLogGrows) {
    Bytes bytes = kBytes;
    // "温" in UTF-8, then CR alone before a byte that is not LF.
    bytes.insert(bytes.end(), {0xE6, 0xB8, 0xA9, '\r', 'C', 0x82, 0xA0});
    for (const TLogDisplayMode mode : {dmHex, dmCharacter, dmText, dmTimeline}) {
        for (const TextEncoding encoding : {TextEncoding::Cp932, TextEncoding::Utf8}) {
            SCOPED_TRACE(testing::Message()
                         << "mode " << mode << ", encoding " << TextEncodingLabel(encoding));
            ReceiveLog log;
            TimelineLog timeline;
            LayoutSources sources{&log, &timeline, kIdleGap, encoding};
            const auto layout = MakeModeLayout(sources, mode, 8);
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                const std::uint64_t settled = layout->SettledLength();
                const std::u16string before = layout->Text(0, settled);
                // A millisecond apart: one burst, in one row as far as it fits.
                const comm::ArrivalMark mark{
                    0, kT0 + std::chrono::milliseconds{
                                 static_cast<std::chrono::milliseconds::rep>(i)}};
                const std::uint64_t start = log.ByteCount();
                log.Append(std::span(&bytes[i], 1));
                timeline.AddArrivals(start, std::span(&mark, 1));
                layout->Extend();
                ASSERT_LE(settled, layout->TextLength()) << "byte " << i;
                ASSERT_EQ(Utf8(layout->Text(0, settled)), Utf8(before)) << "byte " << i;
            }
        }
    }
}

}  // namespace
}  // namespace tarvik
