/*
 * Checks how the text mode lays out a CP932 log: where rows start, which text and glyphs they
 * hold, and how offsets map to rows. Expected values come from fixed tables, from a conversion of
 * the whole byte string, from a second layout fed in another way, or from a plain model that walks
 * the bytes unit by unit. A layout reads its log when it is made and takes in later bytes on
 * Extend, so the tests that grow a log call Extend after Append.
 */
#include <gtest/gtest.h>

#include "LogLayoutTestSupport.h"
#include "loglayout/LogLayoutCp932.h"
#include "loglayout/MakeLogLayout.h"
#include "platform/codepage/Cp932.h"

namespace tarvik {
namespace {

using namespace tarvik::test;

// One log and the rows expected from it. Each element of chunks is appended as its own entry, so a
// character or CR LF can be split between entries; a row that ends in a line break has "\r\n" at
// its end.
struct RowsCase {
    const char* name;
    int columns;
    std::vector<Bytes> chunks;
    std::vector<std::u16string> rows;
};

// "あ" is 82 A0 and "ア" (half width) is B1 in CP932.
const RowsCase kRowsCases[] = {
    {"wraps at the right edge",
     4,
     {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'}},
     {u"ABCD", u"EFGH", u"IJ"}},
    {"a full row ends the text without an empty row", 4, {{'A', 'B', 'C', 'D'}}, {u"ABCD"}},
    {"CR LF starts a new row", 4, {{'A', 'B', 0x0D, 0x0A, 'C', 'D'}}, {u"AB\r\n", u"CD"}},
    {"CR LF after a full row adds no empty row",
     4,
     {{'A', 'B', 'C', 'D', 0x0D, 0x0A, 'E'}},
     {u"ABCD\r\n", u"E"}},
    {"a final CR LF leaves an empty last row", 4, {{'A', 0x0D, 0x0A}}, {u"A\r\n", u""}},
    {"empty lines", 4, {{0x0D, 0x0A, 0x0D, 0x0A}}, {u"\r\n", u"\r\n", u""}},
    {"a full-width character that does not fit moves on",
     4,
     {{'A', 'B', 'C', 0x82, 0xA0}},
     {u"ABC", u"あ"}},
    {"full width takes two columns", 4, {{'A', 'B', 0x82, 0xA0, 'C'}}, {u"ABあ", u"C"}},
    {"half-width katakana takes one column", 4, {{0xB1, 0xB1, 0xB1, 0xB1, 0xB1}}, {u"ｱｱｱｱ", u"ｱ"}},
    {"a character split between chunks is one character",
     4,
     {{'A', 'B', 0x82}, {0xA0, 'C'}},
     {u"ABあ", u"C"}},
    {"a CR LF split between chunks is a line break",
     8,
     {{'A', 0x0D}, {}, {0x0A, 'B'}},
     {u"A\r\n", u"B"}},
    {"lone CR and LF stay in the row",
     8,
     {{'A', 0x0D, 'B', 0x0A, 'C', 0x0A, 0x0D}},
     {u"A\rB\nC\n\r"}},
    {"a lead byte without a trail byte is undecodable", 8, {{0x82, ' ', 0x82}}, {u"\uFFFD \uFFFD"}},
    {"NUL shows as a sign", 8, {{'A', 0x00, 'B'}}, {u"A\u2400B"}},
    {"a full-width character wider than the row still shows",
     1,
     {{0x82, 0xA0, 'A'}},
     {u"あ", u"A"}},
};

class TextRowsTest : public ::testing::TestWithParam<RowsCase> {};

// Lays out each case twice: once over the finished log, and once starting from an empty log with
// Extend after every chunk. The second way passes through unfinished states, such as a lead byte
// shown alone until the next chunk brings its trail byte, and must still end with the same rows.
TEST_P(TextRowsTest, LaysOutRows) {
    ReceiveLog log;
    for (const Bytes& chunk : GetParam().chunks) log.Append(chunk);
    const auto atOnce = MakeLogLayout(log, dmText, GetParam().columns);
    EXPECT_EQ(RowTexts(*atOnce), GetParam().rows);

    ReceiveLog growing;
    const auto extended = MakeLogLayout(growing, dmText, GetParam().columns);
    for (const Bytes& chunk : GetParam().chunks) {
        growing.Append(chunk);
        extended->Extend();
    }
    EXPECT_EQ(RowTexts(*extended), GetParam().rows);
}

// GoogleTest needs a different name for each case, and CaseName turns all but letters and digits
// into '_', so two descriptions must differ in more than punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, TextRowsTest, ::testing::ValuesIn(kRowsCases),
                         ParamCaseName<::testing::TestParamInfo<RowsCase>>);

// The glyph is what is drawn, while the cell's text can stay the raw control, as for a lone CR.
// The 0D here is followed by 'x' and so is no line break; the 82 is followed by a space, which is
// no trail byte, so the space keeps a cell of its own.
TEST(TextLayout, ControlsAndUndecodableBytesAreDrawnAsVisibleSigns) {
    ReceiveLog log;
    log.Append(Bytes{0x00, 0x09, 0x0D, 'x', 0x7F, 0x82, ' '});
    const auto layout = MakeLogLayout(log, dmText, 80);
    std::u16string glyphs;
    const auto rows = layout->Rows(0, 1);
    for (const LogCell& cell : rows.front().cells) AppendUtf16(glyphs, cell.glyph);
    EXPECT_EQ(glyphs, u"\u2400\u2409\u240Dx\u2421\uFFFD ");
}

// The last byte of the log is shown at once but stays open. 82 counts as one undecodable character
// until A0 arrives, and the pair then replaces it, so the length stays 2 and does not become 3. In
// the same way a final 0D is a lone CR until 0A turns it into a line break, which also opens an
// empty row.
TEST(TextLayout, ByteAtTheEndWaitsForItsPartner) {
    ReceiveLog log;
    log.Append(Bytes{'A', 0x82});
    const auto layout = MakeLogLayout(log, dmText, 80);
    EXPECT_EQ(layout->Text(0, 10), u"A\uFFFD");
    log.Append(Bytes{0xA0});
    layout->Extend();
    EXPECT_EQ(layout->Text(0, 10), u"Aあ");
    EXPECT_EQ(layout->TextLength(), 2u);

    log.Append(Bytes{0x0D});
    layout->Extend();
    EXPECT_EQ(RowTexts(*layout), (std::vector<std::u16string>{u"Aあ\r"}));
    log.Append(Bytes{0x0A});
    layout->Extend();
    EXPECT_EQ(RowTexts(*layout), (std::vector<std::u16string>{u"Aあ\r\n", u""}));
}

// "AB" fills both columns, so the waiting 82 already needs a second row; RowCount has to include
// it before its partner is known.
TEST(TextLayout, PendingByteThatWrapsCountsItsRow) {
    ReceiveLog log;
    log.Append(Bytes{'A', 'B', 0x82});
    const auto layout = MakeLogLayout(log, dmText, 2);
    EXPECT_EQ(layout->RowCount(), 2u);
    EXPECT_EQ(RowTexts(*layout), (std::vector<std::u16string>{u"AB", u"\uFFFD"}));
}

TEST(TextLayout, LeadBytesAgreeWithTheCodePage) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        // A CR also has to wait for the next byte, which may be the LF of a line break, but it is
        // no lead byte, so the two functions differ here by design.
        if (byte == 0x0D) continue;
        EXPECT_EQ(TextUnitNeedsNext(byte), IsCp932LeadByte(byte)) << b;
    }
}

// CP932 text of every kind: ASCII, half-width katakana, kanji with an ASCII
// trail byte ("表" is 95 5C), with line breaks; in random chunks.
Bytes Cp932Text(std::size_t lines) {
    const Bytes line = {'A',  'T',  ' ',  0x95, 0x5C, 0x82, 0xA0, 0xB1,
                        0x8A, 0xBF, 0x8E, 0x9A, '1',  '2',  0x0D, 0x0A};
    Bytes bytes;
    for (std::size_t i = 0; i < lines; ++i) {
        // The 16-byte line gets 0 to 6 extra bytes in front, so characters and breaks keep moving
        // against the row edges and the block boundaries.
        bytes.insert(bytes.end(), i % 7, 'x');
        bytes.insert(bytes.end(), line.begin(), line.end());
    }
    return bytes;
}

// The parameter is the number of columns and also seeds the chunk sizes, so each width gets its
// own split of the same bytes.
class TextLayoutLongTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        std::mt19937 random(static_cast<unsigned>(GetParam()));
        bytes_ = Cp932Text(1200);
        AppendInRandomChunks(log_, bytes_, random);
        // Without this check the tests could pass without reading much back from the file.
        ASSERT_GT(log_.BytesInFile(), bytes_.size() / 2);
    }
    Bytes bytes_;
    ReceiveLog log_{LogOverFile()};
};

TEST_P(TextLayoutLongTest, TextIsTheDecodedLog) {
    const auto layout = MakeLogLayout(log_, dmText, GetParam());
    // The bytes are converted in one piece, so the texts match only if the layout joined the
    // characters cut by chunks and blocks. The CR LF pairs are part of the text too, though no
    // cell holds them.
    const std::string expected =
        Cp932ToUtf8({reinterpret_cast<const char*>(bytes_.data()), bytes_.size()});
    EXPECT_EQ(Utf8(layout->Text(0, layout->TextLength())), expected);
}

// Rows, offsets and text agree at every row, across many checkpoints.
TEST_P(TextLayoutLongTest, RowsOffsetsAndTextAgree) {
    const auto layout = MakeLogLayout(log_, dmText, GetParam());
    const std::u16string text = layout->Text(0, layout->TextLength());
    const auto rows = layout->Rows(0, static_cast<std::size_t>(layout->RowCount()));
    ASSERT_EQ(rows.size(), layout->RowCount());
    std::uint64_t offset = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        const LogRow& row = rows[r];
        ASSERT_EQ(row.start, offset);
        int column = 0;
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            // A cell stands for one UTF-16 unit here, so the cell index added to the row start is
            // the offset in the text.
            EXPECT_EQ(row.cells[i].text, text[offset + i]);
            EXPECT_EQ(row.cells[i].column, column);
            column += row.cells[i].width;
            EXPECT_EQ(layout->RowOf(offset + i), r);
        }
        // A full-width character takes two columns even in a row of one, where it stands alone.
        EXPECT_LE(column, std::max(GetParam(), 2));
        // Asking for a single row has to find the same start as the pass over all rows.
        EXPECT_EQ(layout->Rows(r, 1).front().start, row.start);
        // End lies behind the line break, so the next row starts there and the last row ends at
        // the size of the text.
        offset = row.End();
    }
    EXPECT_EQ(offset, text.size());
}

TEST_P(TextLayoutLongTest, ExtendingChunkByChunkEqualsLayingOutAtOnce) {
    ReceiveLog growing(LogOverFile());
    const auto layout = MakeLogLayout(growing, dmText, GetParam());
    for (std::size_t i = 0; i < log_.EntryCount(); ++i) {
        growing.Append(log_.Entry(i));
        layout->Extend();
    }
    const auto atOnce = MakeLogLayout(log_, dmText, GetParam());
    EXPECT_EQ(layout->RowCount(), atOnce->RowCount());
    EXPECT_EQ(RowTexts(*layout), RowTexts(*atOnce));
}

INSTANTIATE_TEST_SUITE_P(Columns, TextLayoutLongTest, ::testing::Values(80, 13, 2, 1));

// One long entry is laid out in blocks: characters and line breaks that
// straddle a block boundary, or fill a row to its edge there, lay out as when
// the bytes come one by one.
TEST(TextLayout, LongEntryLaysOutAsByteByByte) {
    for (std::size_t shift = 0; shift < 3; ++shift) {
        Bytes bytes(shift, 'A');
        // 0x82 is both a lead byte and a valid trail byte in CP932, so the last byte of one round
        // pairs with the first of the next and leaves A0 as a half-width unit by itself. The very
        // last 82 finds no partner.
        for (int i = 0; i < 3000; ++i)
            bytes.insert(bytes.end(), {0x82, 0xA0, 0x0D, 0x0A, 'B', 0x82});
        ReceiveLog whole(LogOverFile());
        whole.Append(bytes);
        ReceiveLog single;
        for (const std::uint8_t byte : bytes) single.Append(Bytes{byte});
        for (int columns : {1, 3, 64}) {
            const auto expected = MakeLogLayout(single, dmText, columns);
            const auto actual = MakeLogLayout(whole, dmText, columns);
            EXPECT_EQ(RowTexts(*actual), RowTexts(*expected)) << shift << " " << columns;
        }
    }
}

TEST(TextLayout, EveryByteValueInRandomChunksShowsTheSameRows) {
    Bytes bytes;
    for (int i = 0; i < 20; ++i) {
        const Bytes all = AllByteValues();
        bytes.insert(bytes.end(), all.begin(), all.end());
        // This CR is followed by the 00 of the next round, or by the end of the log, so it stays a
        // lone CR that takes a column.
        bytes.push_back(0x0D);
    }
    ReceiveLog whole;
    whole.Append(bytes);
    std::mt19937 random(3);
    ReceiveLog chunked;
    AppendInRandomChunks(chunked, bytes, random);
    const auto expected = MakeLogLayout(whole, dmText, 30);
    const auto actual = MakeLogLayout(chunked, dmText, 30);
    EXPECT_EQ(RowTexts(*actual), RowTexts(*expected));
    // No byte is lost: a single byte takes one column, a double-byte character
    // two, and a CR LF none.
    std::size_t shown = 0;
    for (const LogRow& row : actual->Rows(0, static_cast<std::size_t>(actual->RowCount()))) {
        // The widths add up to the number of bytes because one byte takes one column and two bytes
        // take two; the bytes of a break have no cells and are counted by trailing.
        for (const LogCell& cell : row.cells) shown += cell.width;
        shown += row.trailing;
    }
    EXPECT_EQ(shown, bytes.size());
}

// Where every row starts (in characters), laid out a unit at a time by the
// rules: a unit wider than what is left of a row that holds something starts
// the next row; a CR LF ends its row.
std::vector<std::uint64_t> RowStartsUnitByUnit(const Bytes& bytes, std::uint64_t columns) {
    // The first row exists even when there are no bytes. With 4 columns, "ABCD" CR LF "E" gives
    // the starts 0 and 6: the break has no width and stays in the full row.
    std::vector<std::uint64_t> starts{0};
    std::uint64_t chars = 0;
    std::uint64_t column = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        // -1 tells the classifier that no byte follows.
        const int next = i + 1 < bytes.size() ? bytes[i + 1] : -1;
        const TextUnit unit = ClassifyTextUnit(bytes[i], next);
        // Without the test for column > 0, a full-width character in a one-column layout would
        // leave an empty row in front of it.
        if (unit.width > 0 && column > 0 && column + unit.width > columns) {
            starts.push_back(chars);
            column = 0;
        }
        chars += unit.Characters();
        column += unit.width;
        if (unit.lineBreak) {
            starts.push_back(chars);
            column = 0;
        }
        i += unit.bytes;
    }
    return starts;
}

// Random bytes rich in lead bytes, trail bytes and CR LF, so that rows end on
// every kind of unit and runs of lead bytes of every length cross the places
// where the layout cuts its scan; in one entry and in small blocks.
TEST(TextLayout, RowsStartWhereAUnitByUnitLayoutPutsThem) {
    std::mt19937 random(11);
    const std::uint8_t kinds[] = {'A', 0x81, 0x9F, 0xE0, 0x40, 0x7F, 0xA0, 0x0D, 0x0A, 0xFD};
    Bytes bytes(20000);
    for (auto& byte : bytes) byte = kinds[random() % std::size(kinds)];
    ReceiveLog whole;
    whole.Append(bytes);
    ReceiveLog chunked(LogOverFile());
    AppendInRandomChunks(chunked, bytes, random);
    for (const int columns : {1, 2, 3, 63, 64, 65, 80}) {
        const auto expected = RowStartsUnitByUnit(bytes, static_cast<std::uint64_t>(columns));
        // How the bytes are split into entries must not matter, so one list of expected starts
        // serves both logs.
        for (const ReceiveLog* log : {&whole, &chunked}) {
            SCOPED_TRACE(testing::Message()
                         << columns << " columns, " << log->EntryCount() << " entries");
            const auto layout = MakeLogLayout(*log, dmText, columns);
            ASSERT_EQ(layout->RowCount(), expected.size());
            const auto rows = layout->Rows(0, expected.size());
            for (std::size_t r = 0; r < rows.size(); ++r)
                ASSERT_EQ(rows[r].start, expected[r]) << r;
            std::uint64_t last = 0;
            // Every 37th row is looked up by its offset alone, and the last of them is then
            // fetched by itself, to check lookups far into the log.
            for (std::uint64_t r = 0; r < rows.size(); r += 37) {
                EXPECT_EQ(layout->RowOf(expected[r]), r);
                last = r;
            }
            EXPECT_EQ(layout->Rows(last, 1).front().start, expected[last]);
        }
    }
}

}  // namespace
}  // namespace tarvik
