// The layouts of every mode over one log, driven as the log view drives them
// but without a window: mode switches, hidden modes catching up in slices, a
// new width, clearing, and the timeline following its events.

#include <gtest/gtest.h>

#include <array>

#include "LogLayoutTestSupport.h"
#include "loglayout/LogLayoutSet.h"

namespace tarvik {
namespace {

using namespace tarvik::test;

constexpr std::array kAllModes{dmHex, dmCharacter, dmText, dmTimeline};
constexpr int kColumns = 80;
constexpr comm::TimeStamp kT0{std::chrono::microseconds{1'700'000'000'000'000}};
constexpr std::chrono::microseconds kMs = std::chrono::milliseconds{1};
constexpr std::chrono::microseconds kIdleGap = 10 * kMs;

// Every byte value and CP932 text with line breaks, `repeats` times, so that
// slices end inside characters, line breaks and tokens.
Bytes MixedBytes(std::size_t repeats) {
    const Bytes text = {'A', 'T', 0x0D, 0x0A, 0x95, 0x5C, 0x82, 0xA0, 0xB1, 0x0D};
    const Bytes all = AllByteValues();
    Bytes bytes;
    for (std::size_t i = 0; i < repeats; ++i) {
        bytes.insert(bytes.end(), all.begin(), all.end());
        for (int j = 0; j < 20; ++j) bytes.insert(bytes.end(), text.begin(), text.end());
    }
    return bytes;
}

// A log that outgrows the text mode's eager width change.
const Bytes& BigLog() {
    static const Bytes bytes =
        MixedBytes(LogLayoutSet::kEagerLayoutBytes / MixedBytes(1).size() + 100);
    return bytes;
}

class LogLayoutSetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        set_.SetTimeline(&timeline_, kIdleGap, kColumns);
        set_.SetLog(&log_, kColumns);
    }

    // A chunk as the window takes it: into the log with its arrival time,
    // and the shown layout follows.
    void Receive(const Bytes& chunk) {
        const comm::ArrivalMark mark{0, now_};
        const std::uint64_t start = log_.ByteCount();
        log_.Append(chunk);
        timeline_.AddArrivals(start, std::span(&mark, 1));
        now_ += 20 * kMs;
        set_.Extend();
    }
    void ReceiveInChunks(const Bytes& bytes, std::size_t chunk) {
        for (std::size_t done = 0; done < bytes.size(); done += chunk)
            Receive(Bytes(
                bytes.begin() + static_cast<std::ptrdiff_t>(done),
                bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), done + chunk))));
    }
    // Calls CatchUp until every layout has caught up; how many calls it took.
    std::uint64_t CatchUpInSlices(std::uint64_t slice) {
        std::uint64_t calls = 1;
        while (!set_.CatchUp(slice).caughtUp) {
            if (++calls > log_.ByteCount() + 2) {
                ADD_FAILURE() << "no progress";
                break;
            }
        }
        return calls;
    }

    // A layout of `mode` made afresh over the whole log.
    std::unique_ptr<LogLayout> Fresh(TLogDisplayMode mode, int columns = kColumns,
                                     std::chrono::microseconds idleGap = kIdleGap,
                                     TextEncoding encoding = TextEncoding::Cp932) const {
        auto layout = MakeModeLayout({&log_, &timeline_, idleGap, encoding}, mode, columns);
        layout->Extend();
        return layout;
    }
    std::vector<std::u16string> FreshRows(TLogDisplayMode mode, int columns = kColumns,
                                          std::chrono::microseconds idleGap = kIdleGap) const {
        return RowTexts(*Fresh(mode, columns, idleGap));
    }

    ReceiveLog log_{LogOverFile()};
    TimelineLog timeline_;
    LogLayoutSet set_;
    comm::TimeStamp now_ = kT0;
};

// Laid out for the same log at the same width: the same row count, text
// length and last rows (a big log's rows are not all compared).
void ExpectSameEnd(const LogLayout& layout, const LogLayout& expected) {
    ASSERT_EQ(layout.RowCount(), expected.RowCount());
    EXPECT_EQ(layout.TextLength(), expected.TextLength());
    const std::uint64_t first = expected.RowCount() > 4 ? expected.RowCount() - 4 : 0;
    const auto texts = [first](const LogLayout& of) {
        std::vector<std::u16string> rows;
        for (const LogRow& row : of.Rows(first, 4)) {
            std::u16string& text = rows.emplace_back();
            for (const LogCell& cell : row.cells) AppendUtf16(text, cell.text);
        }
        return rows;
    };
    EXPECT_EQ(texts(layout), texts(expected));
}

// The hidden modes have not caught up at all (no CatchUp ran): a switch lays
// out what the shown mode lacks, and shows the whole log.
TEST_F(LogLayoutSetTest, ModeSwitchShowsTheWholeLog) {
    ReceiveInChunks(MixedBytes(2), 97);
    ASSERT_EQ(set_.LayoutOf(dmText)->TextLength(), 0u);
    for (const TLogDisplayMode mode : {dmCharacter, dmText, dmTimeline, dmHex}) {
        EXPECT_FALSE(set_.SetMode(mode, kColumns)) << mode;
        EXPECT_EQ(set_.Mode(), mode);
        EXPECT_EQ(RowTexts(*set_.Shown()), FreshRows(mode)) << mode;
    }
}

// Each call lays out at most a slice more in each mode, the log growing
// meanwhile; in the end every mode is as one laid out afresh.
TEST_F(LogLayoutSetTest, HiddenModesCatchUpInSlicesToAFreshLayout) {
    constexpr std::uint64_t kSlice = 1000;
    const Bytes bytes = MixedBytes(4);
    ReceiveInChunks(bytes, 301);
    EXPECT_FALSE(set_.CatchUp(kSlice).caughtUp);
    EXPECT_LE(set_.LayoutOf(dmText)->TextLength(), kSlice + 1);
    Receive(MixedBytes(1));
    EXPECT_GE(CatchUpInSlices(kSlice), bytes.size() / kSlice);
    for (const TLogDisplayMode mode : kAllModes)
        EXPECT_EQ(RowTexts(*set_.LayoutOf(mode)), FreshRows(mode)) << mode;
    EXPECT_TRUE(set_.CatchUp(kSlice).caughtUp);
}

// A small log takes a new width at once in every mode.
TEST_F(LogLayoutSetTest, SmallLogTakesANewWidthAtOnce) {
    ReceiveInChunks(MixedBytes(2), 500);
    ASSERT_FALSE(set_.SetMode(dmText, kColumns));
    CatchUpInSlices(LogLayout::kWholeLog);
    EXPECT_FALSE(set_.FitToWidth(13));
    for (const TLogDisplayMode mode : {dmHex, dmCharacter, dmText})
        EXPECT_EQ(RowTexts(*set_.LayoutOf(mode)), FreshRows(mode, 13)) << mode;
}

// In text mode a big log keeps its rows of the old width until the layout
// for the new one has caught up and is taken; hex and character mode take
// the width at once.
TEST_F(LogLayoutSetTest, BigLogInTextModeKeepsItsRowsUntilTheNewWidthCaughtUp) {
    ReceiveInChunks(BigLog(), 64 * 1024);
    ASSERT_FALSE(set_.SetMode(dmText, kColumns));
    CatchUpInSlices(LogLayout::kWholeLog);
    const auto oldWidth = Fresh(dmText);
    const auto newWidth = Fresh(dmText, 40);
    ASSERT_NE(oldWidth->RowCount(), newWidth->RowCount());

    EXPECT_TRUE(set_.FitToWidth(40));
    ExpectSameEnd(*set_.LayoutOf(dmHex), *Fresh(dmHex, 40));
    ExpectSameEnd(*set_.LayoutOf(dmCharacter), *Fresh(dmCharacter, 40));
    std::uint64_t calls = 0;
    for (;;) {
        ExpectSameEnd(*set_.Shown(), *oldWidth);
        ++calls;
        const LogLayoutSet::Progress progress = set_.CatchUp(256 * 1024);
        if (progress.newLayoutReady) break;
        ASSERT_FALSE(progress.caughtUp);
        ASSERT_LT(calls, BigLog().size()) << "no progress";
    }
    EXPECT_GT(calls, 1u);
    ExpectSameEnd(*set_.Shown(), *oldWidth);
    set_.TakeNewLayout();
    ExpectSameEnd(*set_.Shown(), *newWidth);
    EXPECT_TRUE(set_.CatchUp(256 * 1024).caughtUp);
}

// A hidden text mode does not lay a big log out again for every width it
// passes through; it takes the width when it is shown.
TEST_F(LogLayoutSetTest, HiddenTextModeTakesANewWidthWhenShown) {
    ReceiveInChunks(BigLog(), 64 * 1024);
    EXPECT_FALSE(set_.FitToWidth(40));
    EXPECT_TRUE(set_.SetMode(dmText, 40));
    ExpectSameEnd(*set_.Shown(), *Fresh(dmText));
    for (std::uint64_t calls = 0; !set_.CatchUp(256 * 1024).newLayoutReady; ++calls)
        ASSERT_LT(calls, BigLog().size()) << "no progress";
    set_.TakeNewLayout();
    ExpectSameEnd(*set_.Shown(), *Fresh(dmText, 40));
}

TEST_F(LogLayoutSetTest, ClearingEmptiesEveryMode) {
    ReceiveInChunks(MixedBytes(2), 211);
    CatchUpInSlices(LogLayout::kWholeLog);
    log_.Clear();
    timeline_.Clear();
    set_.Clear();
    for (const TLogDisplayMode mode : kAllModes) {
        EXPECT_EQ(set_.LayoutOf(mode)->TextLength(), 0u) << mode;
        EXPECT_EQ(set_.LayoutOf(mode)->RowCount(), 1u) << mode;
    }
    Receive({'O', 'K', 0x0D, 0x0A});
    CatchUpInSlices(LogLayout::kWholeLog);
    for (const TLogDisplayMode mode : kAllModes)
        EXPECT_EQ(RowTexts(*set_.LayoutOf(mode)), FreshRows(mode)) << mode;
}

// Clearing while a big log was being laid out for a new width: the empty
// layout takes that width at once.
TEST_F(LogLayoutSetTest, ClearingTakesTheWidthBeingLaidOut) {
    ReceiveInChunks(BigLog(), 64 * 1024);
    ASSERT_FALSE(set_.SetMode(dmText, kColumns));
    ASSERT_TRUE(set_.FitToWidth(40));
    log_.Clear();
    timeline_.Clear();
    set_.Clear();
    Receive(Bytes(100, 'A'));
    EXPECT_EQ(RowTexts(*set_.Shown()), FreshRows(dmText, 40));
    EXPECT_EQ(set_.Shown()->RowCount(), 3u);
}

// Events come after the chunks they may sort before; the shown timeline
// follows them, and a new idle gap lays it out again.
TEST_F(LogLayoutSetTest, TimelineFollowsNewEvents) {
    ASSERT_FALSE(set_.SetMode(dmTimeline, kColumns));
    Receive({'O', 'K'});
    now_ = kT0 + 3 * kMs;
    Receive({0x0D, 0x0A});
    ASSERT_EQ(set_.Shown()->RowCount(), 2u);  // one row and the empty last one
    timeline_.AddEvent({kT0 + kMs, EventKind::Control, "DTR ON"});
    set_.Extend();
    EXPECT_EQ(set_.Shown()->RowCount(), 4u);  // OK, the event, CR LF
    EXPECT_EQ(RowTexts(*set_.Shown()), FreshRows(dmTimeline));

    now_ = kT0 + 50 * kMs;
    Receive({'A'});
    now_ = kT0 + 53 * kMs;
    Receive({'B'});
    EXPECT_EQ(set_.Shown()->RowCount(), 5u);
    set_.SetTimeline(&timeline_, 2 * kMs, kColumns);
    EXPECT_EQ(set_.Shown()->RowCount(), 6u);
    EXPECT_EQ(RowTexts(*set_.Shown()), FreshRows(dmTimeline, kColumns, 2 * kMs));
}

// UTF-8 text ("温度" and an emoji) with line breaks, which CP932 reads otherwise.
Bytes Utf8Bytes(std::size_t repeats) {
    const Bytes text = {'T',  0xE6, 0xB8, 0xA9, 0xE5, 0xBA, 0xA6,
                        0xF0, 0x9F, 0x98, 0x80, 0x0D, 0x0A};
    Bytes bytes;
    for (std::size_t i = 0; i < repeats; ++i) bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// A new encoding lays out the text mode again, shown or hidden, back and
// forth; the other modes keep their layouts, the timeline its CP932 text.
TEST_F(LogLayoutSetTest, NewEncodingLaysOutOnlyTheTextModeAgain) {
    ReceiveInChunks(Utf8Bytes(40), 7);
    CatchUpInSlices(LogLayout::kWholeLog);
    const auto freshText = [&](TextEncoding encoding) {
        return RowTexts(*Fresh(dmText, kColumns, kIdleGap, encoding));
    };
    ASSERT_NE(freshText(TextEncoding::Utf8), freshText(TextEncoding::Cp932));
    for (const TLogDisplayMode shown : {dmText, dmHex}) {
        ASSERT_FALSE(set_.SetMode(shown, kColumns));
        std::array<const LogLayout*, kAllModes.size()> before{};
        for (const TLogDisplayMode mode : kAllModes) before[mode] = set_.LayoutOf(mode);
        for (const TextEncoding encoding :
             {TextEncoding::Utf8, TextEncoding::EucJp, TextEncoding::Cp932, TextEncoding::Utf8}) {
            SCOPED_TRACE(testing::Message()
                         << "shown " << shown << ", encoding " << static_cast<int>(encoding));
            EXPECT_FALSE(set_.SetEncoding(encoding, kColumns));
            EXPECT_EQ(set_.Encoding(), encoding);
            EXPECT_EQ(RowTexts(*set_.LayoutOf(dmText)), freshText(encoding));
            for (const TLogDisplayMode mode : {dmHex, dmCharacter, dmTimeline})
                EXPECT_EQ(set_.LayoutOf(mode), before[mode]) << mode;
        }
        EXPECT_EQ(RowTexts(*set_.LayoutOf(dmTimeline)), FreshRows(dmTimeline));
        set_.SetEncoding(TextEncoding::Cp932, kColumns);
    }
    // The same encoding again changes nothing.
    const LogLayout* text = set_.LayoutOf(dmText);
    EXPECT_FALSE(set_.SetEncoding(TextEncoding::Cp932, kColumns));
    EXPECT_EQ(set_.LayoutOf(dmText), text);
}

// A big log shown in text mode keeps its old text until the layout in the
// new encoding has caught up, as for a new width; a resize to the same width
// meanwhile does not lose the change.
TEST_F(LogLayoutSetTest, BigLogShownInTextModeTakesANewEncodingInSlices) {
    ReceiveInChunks(Utf8Bytes(LogLayoutSet::kEagerLayoutBytes / 13 + 1000), 64 * 1024);
    ASSERT_FALSE(set_.SetMode(dmText, kColumns));
    const auto cp932 = Fresh(dmText);
    const auto utf8 = Fresh(dmText, kColumns, kIdleGap, TextEncoding::Utf8);
    ASSERT_NE(cp932->TextLength(), utf8->TextLength());

    EXPECT_TRUE(set_.SetEncoding(TextEncoding::Utf8, kColumns));
    EXPECT_FALSE(set_.FitToWidth(kColumns));
    std::uint64_t calls = 0;
    for (;;) {
        ExpectSameEnd(*set_.Shown(), *cp932);
        const LogLayoutSet::Progress progress = set_.CatchUp(256 * 1024);
        if (progress.newLayoutReady) break;
        ASSERT_LT(++calls, log_.ByteCount()) << "no progress";
    }
    set_.TakeNewLayout();
    ExpectSameEnd(*set_.Shown(), *utf8);

    // Back, hidden: the text mode takes the encoding when it is shown.
    ASSERT_FALSE(set_.SetMode(dmHex, kColumns));
    EXPECT_FALSE(set_.SetEncoding(TextEncoding::Cp932, kColumns));
    EXPECT_TRUE(set_.SetMode(dmText, kColumns));
    for (calls = 0; !set_.CatchUp(256 * 1024).newLayoutReady; ++calls)
        ASSERT_LT(calls, log_.ByteCount()) << "no progress";
    set_.TakeNewLayout();
    ExpectSameEnd(*set_.Shown(), *cp932);
}

}  // namespace
}  // namespace tarvik
