/*
 * Compares the streams of PatternGenerator with sequences the tests build themselves, so that a
 * change to any pattern shows up as a mismatch. Bytes are drawn through Take, which moves a
 * generator forward, or through TakeInSlices, which starts a new generator and joins the pieces.
 * The text pattern goes through iconv first, so it is compared as UTF-8 with the literals below.
 * No state is shared between tests; each stream depends only on its kind, its seed and the number
 * of bytes drawn.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "farend/CP932SampleText.h"
#include "farend/Pattern.h"

namespace tarvik::farend {
namespace {

std::vector<std::uint8_t> Take(PatternGenerator& generator, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    generator.Fill(bytes);
    return bytes;
}

// The last slice is cut to what is left: 10000 bytes in slices of 997 are ten full slices and one
// of 30. `slice` must be above zero, or the loop never ends.
std::vector<std::uint8_t> TakeInSlices(PatternKind kind, std::uint64_t seed, std::size_t count,
                                       std::size_t slice) {
    PatternGenerator generator(kind, seed);
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
        std::vector<std::uint8_t> part = Take(generator, std::min(slice, count - bytes.size()));
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

// Decodes with the C library's own CP932 table, independent of ours.
std::string CP932ToUtf8(const std::string& cp932) {
    iconv_t converter = iconv_open("UTF-8", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 in iconv");
    std::string in = cp932;
    // Four output bytes for each input byte is more than enough: the worst case is a half-width
    // katakana, one byte in CP932 and three in UTF-8.
    std::string out(in.size() * 4, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    std::size_t result = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
    // Closed before the result is looked at, so the throw below does not leak the converter.
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1)) {
        throw std::runtime_error("not CP932 at byte " + std::to_string(in.size() - inLeft));
    }
    out.resize(out.size() - outLeft);
    return out;
}

TEST(PatternTest, NamesRoundTrip) {
    for (PatternKind kind :
         {PatternKind::Bytes, PatternKind::Text, PatternKind::Nul, PatternKind::Random}) {
        EXPECT_EQ(PatternKindFromName(PatternKindName(kind)), kind);
    }
    EXPECT_FALSE(PatternKindFromName("Bytes").has_value());
}

class PatternKindTest : public testing::TestWithParam<PatternKind> {};

// A stream taken a byte at a time, or in odd slices across block ends, is the
// stream taken in one piece.
TEST_P(PatternKindTest, SlicingDoesNotChangeTheStream) {
    constexpr std::size_t kLength = 10000;
    std::vector<std::uint8_t> whole = TakeInSlices(GetParam(), 7, kLength, kLength);
    EXPECT_EQ(TakeInSlices(GetParam(), 7, kLength, 1), whole);
    // 997 is no multiple of the 410-byte Nul block, so the cuts fall at changing places in it:
    // offset 177, then 354.
    EXPECT_EQ(TakeInSlices(GetParam(), 7, kLength, 997), whole);
}

// The last argument turns each kind's name into the test's suffix, so a failure tells which
// pattern broke.
INSTANTIATE_TEST_SUITE_P(AllKinds, PatternKindTest,
                         testing::Values(PatternKind::Bytes, PatternKind::Text, PatternKind::Nul,
                                         PatternKind::Random),
                         [](const auto& kind) { return std::string(PatternKindName(kind.param)); });

TEST(PatternTest, BytesRepeatEveryValueInOrder) {
    PatternGenerator generator(PatternKind::Bytes, 0);
    std::vector<std::uint8_t> bytes = Take(generator, 256 * 3 + 5);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        ASSERT_EQ(bytes[i], i % 256) << "at " << i;
    }
}

TEST(PatternTest, TextIsNumberedCP932LinesEndingInCrLf) {
    // In CP932 the second byte of 表, ソ, 能 and 予 is 0x5C, the backslash, and the circled digits and
    // ㈱ lie outside plain Shift_JIS.
    const std::string expectedBody =
        " テスト送信：日本語のテキストです。\r\n"
        "半角ｶﾀｶﾅ・全角カタカナ・ひらがな\r\n"
        "表示・ソース・能力・予定（２バイト目が＼）\r\n"
        "機種依存文字：①②③㈱№～髙\r\n"
        "ASCII: The quick brown fox jumps over the lazy dog 0123456789\r\n";
    // The number has a fixed width, so block 1 gives the length of block 2 as well. Two whole
    // blocks also keep the cut from splitting a two-byte character, which iconv would reject.
    std::size_t blockSize = CP932SampleBlock(1).size();
    PatternGenerator generator(PatternKind::Text, 0);
    std::vector<std::uint8_t> bytes = Take(generator, 2 * blockSize);
    std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(CP932ToUtf8(text), "No.000001" + expectedBody + "No.000002" + expectedBody);
}

TEST(PatternTest, TextBlockNumberWrapsAtSixDigits) {
    EXPECT_TRUE(CP932SampleBlock(999999).starts_with("No.999999 "));
    // The space after the digits matters: it shows that a seventh digit is dropped, not appended.
    EXPECT_TRUE(CP932SampleBlock(1000000).starts_with("No.000000 "));
}

TEST(PatternTest, NulHasLettersThenGrowingRunsThenALongRun) {
    PatternGenerator generator(PatternKind::Nul, 0);
    std::vector<std::uint8_t> bytes = Take(generator, 2000);
    std::vector<std::uint8_t> expected;
    // Run 1 is 'A' and one zero, run 16 is 'P' and sixteen. With the 256 zeros and CR LF that
    // follow, a block is 16 + 136 + 256 + 2 = 410 bytes.
    for (std::size_t run = 1; run <= 16; ++run) {
        expected.push_back(static_cast<std::uint8_t>('A' + run - 1));
        expected.insert(expected.end(), run, 0x00);
    }
    expected.insert(expected.end(), 256, 0x00);
    expected.push_back('\r');
    expected.push_back('\n');
    // Stops the test here if the stream is too short, since the comparisons below do not check the
    // end of `bytes`.
    ASSERT_GT(bytes.size(), 2 * expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin()));
    auto secondBlock = bytes.begin() + static_cast<std::ptrdiff_t>(expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), secondBlock));
}

TEST(PatternTest, RandomFollowsItsSeed) {
    auto stream = [](std::uint64_t seed) {
        return TakeInSlices(PatternKind::Random, seed, 8192, 8192);
    };
    std::vector<std::uint8_t> first = stream(1);
    EXPECT_EQ(stream(1), first);
    EXPECT_NE(stream(2), first);
    // Every byte value shows up in 8 KiB of well-mixed bytes, and no block repeats.
    EXPECT_EQ(std::set<std::uint8_t>(first.begin(), first.end()).size(), 256u);
    EXPECT_FALSE(std::equal(first.begin(), first.begin() + 4096, first.begin() + 4096));
}

}  // namespace
}  // namespace tarvik::farend
