#include <gtest/gtest.h>

#include "LogLayoutTestSupport.h"
#include "loglayout/LogLayout.h"
#include "loglayout/MakeLogLayout.h"

namespace tarvik {
namespace {

using namespace tarvik::test;

struct SliceCase {
    TLogDisplayMode mode;
    int columns;
    std::uint64_t slice;
};

// Every byte value and CP932 text with line breaks, so that slices end inside
// characters, CR LF pairs and tokens, and in blocks read back from the file.
Bytes MixedBytes() {
    const Bytes text = {'A', 'T', 0x0D, 0x0A, 0x95, 0x5C, 0x82, 0xA0, 0xB1, 0x0D};
    Bytes bytes;
    for (int i = 0; i < 12; ++i) {
        const Bytes all = AllByteValues();
        bytes.insert(bytes.end(), all.begin(), all.end());
        for (int j = 0; j < 20; ++j) bytes.insert(bytes.end(), text.begin(), text.end());
    }
    return bytes;
}

class LogLayoutSliceTest : public ::testing::TestWithParam<SliceCase> {};

// The log grows while its layout catches up a slice at a time: no slice lays
// out more than it was given (one more byte for a character or line break cut
// at its end), and the layout ends as one made at once.
TEST_P(LogLayoutSliceTest, CatchingUpInSlicesEqualsLayingOutAtOnce) {
    const auto [mode, columns, slice] = GetParam();
    const Bytes bytes = MixedBytes();
    ReceiveLog source;
    std::mt19937 random(static_cast<unsigned>(slice));
    AppendInRandomChunks(source, bytes, random);

    ReceiveLog growing(LogOverFile());
    const auto layout = MakeLogLayout(growing, mode, columns);
    std::uint64_t slices = 0;
    const auto extendOnce = [&] {
        ++slices;
        return layout->ExtendBy(slice);
    };
    for (std::size_t i = 0; i < source.EntryCount(); ++i) {
        growing.Append(source.Entry(i));
        extendOnce();
    }
    ASSERT_GT(growing.BytesInFile(), bytes.size() / 2);
    while (!extendOnce()) ASSERT_LE(slices, bytes.size()) << "no progress";
    EXPECT_GE(slices, bytes.size() / (slice + 1));

    const auto atOnce = MakeLogLayout(growing, mode, columns);
    EXPECT_EQ(layout->TextLength(), atOnce->TextLength());
    EXPECT_EQ(layout->RowCount(), atOnce->RowCount());
    EXPECT_EQ(RowTexts(*layout), RowTexts(*atOnce));
    EXPECT_TRUE(layout->ExtendBy(slice));
}

INSTANTIATE_TEST_SUITE_P(Modes, LogLayoutSliceTest,
                         ::testing::Values(SliceCase{dmHex, 80, 5}, SliceCase{dmCharacter, 80, 1},
                                           SliceCase{dmCharacter, 7, 1000},
                                           SliceCase{dmText, 80, 1}, SliceCase{dmText, 13, 2},
                                           SliceCase{dmText, 1, 37}, SliceCase{dmText, 80, 1000}));

// A slice of nothing lays out nothing, and a byte that waits for its partner
// at the end of the log still counts in the text.
TEST(LogLayoutSlice, EmptySliceChangesNothing) {
    ReceiveLog log;
    log.Append(Bytes{'A', 0x82});
    for (auto mode : {dmHex, dmCharacter, dmText}) {
        const auto layout = MakeLogLayout(log, mode, 80);
        const std::uint64_t length = layout->TextLength();
        EXPECT_TRUE(layout->ExtendBy(0)) << mode;
        EXPECT_EQ(layout->TextLength(), length) << mode;
    }
    log.Append(Bytes{0xA0, 'B'});
    for (auto mode : {dmHex, dmCharacter, dmText}) {
        const auto layout = MakeLogLayout(log, mode, 80);
        log.Append(Bytes{'C'});
        EXPECT_FALSE(layout->ExtendBy(0)) << mode;
        EXPECT_TRUE(layout->ExtendBy(1)) << mode;
    }
}

}  // namespace
}  // namespace tarvik
