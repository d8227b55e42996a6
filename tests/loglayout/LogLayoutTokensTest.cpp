/*
 * Checks the hex and character modes, where the log becomes one long line of tokens that is cut
 * into rows at a fixed column. The expected line is the joined FormatLogEntry output of the
 * entries, so rows and offsets can be worked out by division. Further tests cover an empty log, a
 * log cleared under its layout, in text mode as well, and a change of columns.
 */
#include <gtest/gtest.h>

#include "LogLayoutTestSupport.h"
#include "loglayout/LogLayout.h"
#include "loglayout/LogLayoutTokens.h"
#include "loglayout/MakeLogLayout.h"

namespace tarvik {
namespace {

using namespace tarvik::test;

struct TokenCase {
    TLogDisplayMode mode;
    int columns;
};

class TokenLayoutTest : public ::testing::TestWithParam<TokenCase> {
  protected:
    // All 256 byte values several times over (more than one index step of the
    // character mode), in random chunks.
    void SetUp() override {
        std::mt19937 random(static_cast<unsigned>(GetParam().columns));
        Bytes bytes;
        // The loop makes at least two index steps of bytes plus up to eight more rounds of 256, so
        // the size follows kStep if that changes.
        for (std::uint64_t i = 0; i < 2 * TokenColumns::kStep / 256 + 8; ++i) {
            const Bytes all = AllByteValues();
            bytes.insert(bytes.end(), all.begin(), all.end());
        }
        AppendInRandomChunks(log_, bytes, random);
        ASSERT_GT(log_.BytesInFile(), bytes.size() / 2);
    }
    ReceiveLog log_{LogOverFile()};
};

TEST_P(TokenLayoutTest, TextIsTheRenderingOfEveryEntry) {
    const auto layout = MakeLogLayout(log_, GetParam().mode, GetParam().columns);
    const std::u16string expected = Widen(Rendering(log_, GetParam().mode));
    ASSERT_EQ(layout->TextLength(), expected.size());
    EXPECT_EQ(layout->Text(0, expected.size()), expected);
    std::mt19937 random(1);
    for (int i = 0; i < 200; ++i) {
        const std::size_t from = random() % expected.size();
        // The end may lie up to 99 characters past the text; Text has to stop at the end there, as
        // substr does.
        const std::size_t to = from + random() % 100;
        EXPECT_EQ(layout->Text(from, to), expected.substr(from, to - from)) << from;
    }
}

// Rows cut the one line of tokens at the same column every time; a hex row
// holds whole tokens.
TEST_P(TokenLayoutTest, RowsCutTheLineByColumn) {
    const auto layout = MakeLogLayout(log_, GetParam().mode, GetParam().columns);
    const std::u16string text = Widen(Rendering(log_, GetParam().mode));
    const auto rows = RowTexts(*layout);
    const auto columns = static_cast<std::size_t>(GetParam().columns);
    // A hex token takes three characters, so 80 columns hold 78 of them, and a width of 1 is
    // raised to 3 to fit one token.
    const std::size_t width =
        GetParam().mode == dmHex ? std::max<std::size_t>(3, columns - columns % 3) : columns;
    // Rounds up, so a rest that does not fill a row still counts as one.
    ASSERT_EQ(rows.size(), (text.size() + width - 1) / width);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r], text.substr(r * width, width)) << r;
        EXPECT_EQ(layout->RowOf(r * width), r);
        // In a short last row this offset can lie past the end of the text, and it still has to
        // give that row.
        EXPECT_EQ(layout->RowOf(r * width + width - 1), r);
    }
    // The offset just behind the text belongs to the last row, even when that row is full.
    EXPECT_EQ(layout->RowOf(text.size()), rows.size() - 1);
}

TEST_P(TokenLayoutTest, ExtendingChunkByChunkEqualsLayingOutAtOnce) {
    ReceiveLog growing(LogOverFile());
    const auto layout = MakeLogLayout(growing, GetParam().mode, GetParam().columns);
    for (std::size_t i = 0; i < log_.EntryCount(); ++i) {
        growing.Append(log_.Entry(i));
        layout->Extend();
    }
    const auto atOnce = MakeLogLayout(log_, GetParam().mode, GetParam().columns);
    EXPECT_EQ(RowTexts(*layout), RowTexts(*atOnce));
}

INSTANTIATE_TEST_SUITE_P(Modes, TokenLayoutTest,
                         ::testing::Values(TokenCase{dmHex, 80}, TokenCase{dmHex, 3},
                                           TokenCase{dmHex, 1}, TokenCase{dmCharacter, 80},
                                           TokenCase{dmCharacter, 7}, TokenCase{dmCharacter, 1}));

// One row exists without any bytes, so a caller can take the front of Rows(0, 1) here.
TEST(TokenLayout, EmptyLogHasOneEmptyRow) {
    ReceiveLog log;
    for (auto mode : {dmHex, dmCharacter}) {
        const auto layout = MakeLogLayout(log, mode, 80);
        EXPECT_EQ(layout->RowCount(), 1u);
        EXPECT_EQ(layout->TextLength(), 0u);
        EXPECT_TRUE(layout->Rows(0, 1).front().cells.empty());
    }
}

TEST(TokenLayout, ResetAfterClearForgetsTheOldBytes) {
    ReceiveLog log;
    log.Append(Bytes(5000, 0x00));
    const auto layout = MakeLogLayout(log, dmCharacter, 80);
    log.Clear();
    log.Append(Bytes{0x41, 0x42});
    // Reset lays out the log anew, so nothing of the 5000 old bytes may stay in the text or its
    // length.
    layout->Reset();
    EXPECT_EQ(layout->Text(0, 100), u"A B ");
}

// The log was emptied and has grown less than before: extending starts anew.
TEST(LogLayout, ExtendAfterTheLogShrankStartsAgain) {
    for (auto mode : {dmHex, dmCharacter, dmText}) {
        ReceiveLog log;
        log.Append(Bytes(5000, 0x00));
        const auto layout = MakeLogLayout(log, mode, 80);
        // The layout is not told of the clearing. Extend has to notice that the log now holds 2
        // bytes where 5000 were laid out.
        log.Clear();
        log.Append(Bytes{0x41, 0x42});
        layout->Extend();
        EXPECT_EQ(Utf8(layout->Text(0, 100)), FormatLogEntry(Bytes{0x41, 0x42}, mode)) << mode;
    }
}

TEST(TokenLayout, NewColumnsCutTheSameText) {
    ReceiveLog log;
    log.Append(Bytes{0x41, 0x42, 0x43, 0x44});
    const auto layout = MakeLogLayout(log, dmHex, 80);
    // 7 columns hold two whole tokens of three characters, so the rows are cut at 6. SetColumns is
    // enough here, with no Extend or Reset after it.
    layout->SetColumns(7);
    EXPECT_EQ(RowTexts(*layout), (std::vector<std::u16string>{u"41 42 ", u"43 44 "}));
}

}  // namespace
}  // namespace tarvik
