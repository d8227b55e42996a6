// Text mode in UTF-8 and EUC-JP: characters of several bytes decoded across
// chunks and slices, what invalid and unassigned bytes show, widths, and the
// offsets around a character outside the Basic Multilingual Plane.

#include <gtest/gtest.h>

#include <random>

#include "LogLayoutTestSupport.h"
#include "loglayout/LogLayoutText.h"
#include "platform/codepage/TextEncoding.h"

namespace tarvik {
namespace {

using namespace tarvik::test;

struct EncodingCase {
    const char* name;
    TextEncoding encoding;
    int columns;
    std::vector<Bytes> chunks;
    std::vector<std::u16string> rows;
    std::string widths;  // of every cell of every row, in order
};

// UTF-8: "温" E6 B8 A9, "度" E5 BA A6, "ｱ" EF BD B1, "😀" F0 9F 98 80,
// "𠮷" F0 A0 AE B7. EUC-JP: "温" B2 B9, "度" C5 D9, "ｱ" 8E B1, "丂" 8F B0 A1
// (JIS X 0212), A9 A1 unassigned.
const EncodingCase kCases[] = {
    {"utf8 ASCII and Japanese",
     TextEncoding::Utf8,
     8,
     {{'A', 0xE6, 0xB8, 0xA9, 0xE5, 0xBA, 0xA6}},
     {u"A温度"},
     "122"},
    {"utf8 half-width katakana takes one column",
     TextEncoding::Utf8,
     8,
     {{0xEF, 0xBD, 0xB1, 'B'}},
     {u"ｱB"},
     "11"},
    {"utf8 four bytes outside the BMP",
     TextEncoding::Utf8,
     8,
     {{0xF0, 0x9F, 0x98, 0x80, 'x', 0xF0, 0xA0, 0xAE, 0xB7}},
     {u"\U0001F600x\U00020BB7"},
     "212"},
    {"utf8 a character split between chunks",
     TextEncoding::Utf8,
     8,
     {{'A', 0xE6, 0xB8}, {}, {0xA9, 'B'}},
     {u"A温B"},
     "121"},
    {"utf8 four bytes over three chunks",
     TextEncoding::Utf8,
     8,
     {{0xF0}, {0x9F, 0x98}, {0x80}},
     {u"\U0001F600"},
     "2"},
    {"utf8 invalid bytes each show",
     TextEncoding::Utf8,
     20,
     {{0x80, 'a', 0xC0, 0xAF, 'b', 0xE6, 'c', 0xFF, 'd', 0xED, 0xA0, 0x80}},
     {u"\uFFFDa\uFFFD\uFFFDb\uFFFDc\uFFFDd\uFFFD\uFFFD\uFFFD"},
     "111111111111"},
    {"utf8 a sequence cut by an unfit byte is one replacement",
     TextEncoding::Utf8,
     8,
     {{0xF0, 0x9F, 0x98, 'A', 0xE6, 0xB8, 0x0D, 0x0A}},
     {u"\uFFFDA\uFFFD\r\n", u""},
     "111"},
    {"utf8 CR LF, split between chunks",
     TextEncoding::Utf8,
     8,
     {{'A', 0x0D}, {0x0A, 0xE6, 0xB8, 0xA9}},
     {u"A\r\n", u"温"},
     "12"},
    {"utf8 controls as pictures, C1 control as a replacement glyph",
     TextEncoding::Utf8,
     8,
     {{0x00, 0x09, 0x7F, 0xC2, 0x85, 0x0D, 'x'}},
     {u"\u2400\t\u007F\u0085\rx"},
     "111111"},
    {"utf8 wide characters wrap whole",
     TextEncoding::Utf8,
     3,
     {{'A', 0xE6, 0xB8, 0xA9, 0xE5, 0xBA, 0xA6, 0xF0, 0x9F, 0x98, 0x80, 'B'}},
     {u"A温", u"度", u"\U0001F600B"},
     "12221"},
    {"utf8 a wide character wider than the row still shows",
     TextEncoding::Utf8,
     1,
     {{0xF0, 0x9F, 0x98, 0x80, 'A'}},
     {u"\U0001F600", u"A"},
     "21"},
    {"eucjp JIS X 0208 is full width",
     TextEncoding::EucJp,
     8,
     {{'A', 0xB2, 0xB9, 0xC5, 0xD9}},
     {u"A温度"},
     "122"},
    {"eucjp half-width katakana after SS2",
     TextEncoding::EucJp,
     8,
     {{0x8E, 0xB1, 'B'}},
     {u"ｱB"},
     "11"},
    {"eucjp JIS X 0212 after SS3",
     TextEncoding::EucJp,
     8,
     {{0x8F, 0xB0, 0xA1, 'x'}},
     {u"丂x"},
     "21"},
    {"eucjp three bytes over three chunks",
     TextEncoding::EucJp,
     8,
     {{0x8F}, {0xB0}, {0xA1, 0xB2}, {0xB9}},
     {u"丂温"},
     "22"},
    {"eucjp an unassigned code is one full-width replacement",
     TextEncoding::EucJp,
     8,
     {{0xA9, 0xA1, 'x'}},
     {u"\uFFFDx"},
     "21"},
    {"eucjp invalid bytes each show",
     TextEncoding::EucJp,
     20,
     {{0x8E, 'A', 0xB2, 'B', 0x8F, 0xB0, 'C', 0xFF, 0x8E, 0xE0}},
     {u"\uFFFDA\uFFFDB\uFFFDC\uFFFD\uFFFD\uFFFD"},
     "111111111"},
    {"eucjp CR LF and wrapping",
     TextEncoding::EucJp,
     3,
     {{'A', 0xB2, 0xB9, 0xC5, 0xD9, 0x0D, 0x0A, 'B'}},
     {u"A温", u"度\r\n", u"B"},
     "1221"},
};

// The widths of every cell of every row.
std::string Widths(const LogLayout& layout) {
    std::string widths;
    for (const LogRow& row : layout.Rows(0, static_cast<std::size_t>(layout.RowCount())))
        for (const LogCell& cell : row.cells) widths += static_cast<char>('0' + cell.width);
    return widths;
}

class EncodingRowsTest : public ::testing::TestWithParam<EncodingCase> {};

// Laid out at once, chunk by chunk as the log grows, and a byte at a time.
TEST_P(EncodingRowsTest, LaysOutRows) {
    const EncodingCase& c = GetParam();
    ReceiveLog log;
    for (const Bytes& chunk : c.chunks) log.Append(chunk);
    TextLayout atOnce(log, c.columns, c.encoding);
    atOnce.Extend();
    EXPECT_EQ(RowTexts(atOnce), c.rows);
    EXPECT_EQ(Widths(atOnce), c.widths);

    ReceiveLog growing;
    TextLayout extended(growing, c.columns, c.encoding);
    TextLayout sliced(growing, c.columns, c.encoding);
    for (const Bytes& chunk : c.chunks) {
        growing.Append(chunk);
        extended.Extend();
        for (std::size_t calls = 0; !sliced.ExtendBy(1); ++calls)
            ASSERT_LE(calls, chunk.size()) << "no progress";
    }
    EXPECT_EQ(RowTexts(extended), c.rows);
    EXPECT_EQ(RowTexts(sliced), c.rows);
    EXPECT_EQ(Widths(sliced), c.widths);
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodingRowsTest, ::testing::ValuesIn(kCases),
                         ParamCaseName<::testing::TestParamInfo<EncodingCase>>);

// A character cut by the end of what has arrived is one replacement that
// waits for the rest of its bytes, and wraps as one column would.
TEST(EncodedTextLayout, CutCharacterAtTheEndWaitsForItsBytes) {
    struct Waiting {
        TextEncoding encoding;
        Bytes start;
        Bytes rest;
        std::u16string whole;
    };
    const Waiting cases[] = {
        {TextEncoding::Utf8, {'A', 'B', 0xF0, 0x9F, 0x98}, {0x80}, u"AB\U0001F600"},
        {TextEncoding::EucJp, {'A', 'B', 0x8F, 0xB0}, {0xA1}, u"AB丂"},
        {TextEncoding::Utf8, {'A', 'B', 0x0D}, {0x0A}, u"AB\r\n"},
    };
    for (const Waiting& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.encoding));
        ReceiveLog log;
        log.Append(c.start);
        TextLayout layout(log, 2, c.encoding);
        EXPECT_TRUE(layout.ExtendBy(LogLayout::kWholeLog));
        EXPECT_TRUE(layout.ExtendBy(0));
        EXPECT_EQ(layout.TextLength(), 3u);
        EXPECT_EQ(layout.RowCount(), 2u);
        EXPECT_EQ(layout.Text(2, 3).size(), 1u);
        EXPECT_EQ(layout.Rows(1, 1).front().cells.front().glyph,
                  c.start.back() == 0x0D ? U'\u240D' : U'\uFFFD');
        log.Append(c.rest);
        layout.Extend();
        EXPECT_EQ(layout.Text(0, 10), c.whole);
    }
}

// Around a character outside the BMP: one cell and one offset, given by Text
// as a surrogate pair; the offsets of its bytes, rows and byte places agree.
TEST(EncodedTextLayout, SupplementaryCharacterIsOneOffset) {
    // "A😀B" CR LF "C": offsets A 0, 😀 1, B 2, CR 3, LF 4, C 5.
    const Bytes bytes = {'A', 0xF0, 0x9F, 0x98, 0x80, 'B', 0x0D, 0x0A, 'C'};
    ReceiveLog log;
    log.Append(bytes);
    TextLayout layout(log, 80, TextEncoding::Utf8);
    layout.Extend();
    EXPECT_EQ(layout.TextLength(), 6u);
    EXPECT_EQ(layout.Text(0, 6), u"A\U0001F600B\r\nC");
    EXPECT_EQ(layout.Text(1, 2), u"\U0001F600");
    EXPECT_EQ(layout.Text(2, 3), u"B");
    const LogRow row = layout.Rows(0, 1).front();
    ASSERT_EQ(row.cells.size(), 3u);
    EXPECT_EQ(row.cells[1].text, U'\U0001F600');
    EXPECT_EQ(row.cells[1].column, 1u);
    EXPECT_EQ(row.cells[2].column, 3u);
    EXPECT_EQ(row.End(), 5u);
    const std::uint64_t offsetOfByte[] = {0, 1, 1, 1, 1, 2, 3, 4, 5, 6};
    for (std::uint64_t p = 0; p < std::size(offsetOfByte); ++p) {
        EXPECT_EQ(layout.OffsetOfByte(p), offsetOfByte[p]) << p;
        const std::uint64_t offset = offsetOfByte[p];
        EXPECT_EQ(layout.RowOf(offset), offset < 5 ? 0u : 1u) << p;
    }
    const std::uint64_t byteAtOffset[] = {0, 1, 5, 6, 7, 8, 9};
    for (std::uint64_t o = 0; o < std::size(byteAtOffset); ++o)
        EXPECT_EQ(ByteAtOffset(layout, o, bytes.size()), byteAtOffset[o]) << o;
}

// Random runs of whole characters, broken ones and line breaks, in random
// chunks over a file and caught up in slices: the rows are those of a layout
// made at once, and their text is what the platform's decoder makes of the
// bytes (no NUL, which the text shows as its picture).
TEST(EncodedTextLayout, TextIsTheDecodedLogInChunksAndSlices) {
    struct Mix {
        TextEncoding encoding;
        std::vector<Bytes> pieces;
    };
    const Mix mixes[] = {
        {TextEncoding::Utf8,
         {{'A'},
          {0xE6, 0xB8, 0xA9},
          {0xF0, 0x9F, 0x98, 0x80},
          {0xC2, 0xA9},
          {0x0D, 0x0A},
          {0x0D},
          {0x0A},
          {0x80},
          {0xE6},
          {0xF0, 0x9F},
          {0xFF},
          {0xED, 0xA0}}},
        {TextEncoding::EucJp,
         {{'A'},
          {0xB2, 0xB9},
          {0x8E, 0xB1},
          {0x8F, 0xB0, 0xA1},
          {0xA9, 0xA1},
          {0x0D, 0x0A},
          {0x0D},
          {0x0A},
          {0x8E},
          {0x8F},
          {0xB2},
          {0xFF}}},
    };
    std::mt19937 random(5);
    for (const Mix& mix : mixes) {
        SCOPED_TRACE(static_cast<int>(mix.encoding));
        Bytes bytes;
        while (bytes.size() < 6000) {
            const Bytes& piece = mix.pieces[random() % mix.pieces.size()];
            bytes.insert(bytes.end(), piece.begin(), piece.end());
        }
        ReceiveLog log(LogOverFile());
        AppendInRandomChunks(log, bytes, random);
        for (const int columns : {1, 5, 80}) {
            TextLayout atOnce(log, columns, mix.encoding);
            atOnce.Extend();
            TextLayout sliced(log, columns, mix.encoding);
            for (std::size_t calls = 0; !sliced.ExtendBy(7); ++calls)
                ASSERT_LE(calls, bytes.size()) << "no progress";
            const auto rows = RowTexts(atOnce);
            EXPECT_EQ(RowTexts(sliced), rows);
            std::u16string text;
            for (const std::u16string& row : rows) text += row;
            const std::string asChars(bytes.begin(), bytes.end());
            EXPECT_EQ(text, Utf16(DecodeText(mix.encoding, asChars))) << columns;
            EXPECT_EQ(atOnce.Text(0, atOnce.TextLength()), text);
        }
    }
}

}  // namespace
}  // namespace tarvik
