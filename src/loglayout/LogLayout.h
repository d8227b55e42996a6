#pragma once

// The layout of the log view: the rendering of the receive log in one display
// mode, cut into rows of a given number of columns. It never builds the whole
// rendering; it answers for the rows and text ranges that are asked for.
//
// Positions are offsets into the view's text as characters: one per character
// of the rendering (hex and character mode: one per ASCII character of the
// tokens; text mode: one per character in its encoding, CR and LF of a line
// break counting one each).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {

// One character of a row. A character outside the Basic Multilingual Plane
// is one cell, and one offset; the view's text gives it as a surrogate pair.
struct LogCell {
    char32_t text;         // the character in the view's text
    char32_t glyph;        // what is drawn: a visible sign for NUL, controls, undecodable bytes
    std::uint16_t column;  // first column of the cell in its row
    std::uint8_t width;    // columns: 1 half-width, 2 full-width
};

struct LogRow {
    std::uint64_t start = 0;  // offset of the row's first character
    std::vector<LogCell> cells;
    std::uint8_t trailing = 0;  // characters after the cells that draw nothing (a CR LF)

    std::uint64_t End() const { return start + cells.size() + trailing; }
};

class LogLayout {
  public:
    static constexpr std::uint64_t kWholeLog = ~std::uint64_t{0};

    virtual ~LogLayout() = default;

    // Lays the whole log out again (after it was emptied or replaced).
    virtual void Reset() = 0;
    // Lays out what the log gained at its end since the last call; time in
    // proportion to the new bytes.
    void Extend() { ExtendBy(kWholeLog); }
    // Lays out at most `maxBytes` more of what the log gained, so a long
    // catch-up can be done in slices; true when the layout has caught up.
    virtual bool ExtendBy(std::uint64_t maxBytes) = 0;
    // Rows of `columns` columns from now on (at least one).
    virtual void SetColumns(int columns) = 0;
    // True when a new width lays the whole log out again (text mode: where a
    // row ends depends on every character before it); false when it costs nothing.
    virtual bool WidthChangeLaysOutAgain() const = 0;
    // The columns a row can take when rows do not wrap to the width of the
    // view; 0 when they do.
    virtual int FixedColumns() const { return 0; }

    // At least one row: the last row holds the end of the text, and may be empty.
    virtual std::uint64_t RowCount() const = 0;
    virtual std::uint64_t TextLength() const = 0;
    // Rows first .. first + count - 1, as far as they exist.
    virtual std::vector<LogRow> Rows(std::uint64_t first, std::size_t count) const = 0;
    // The row that holds the character at `offset` (the end of the text: the last row).
    virtual std::uint64_t RowOf(std::uint64_t offset) const = 0;
    // Characters from .. to - 1 of the text (clamped to its length).
    virtual std::u16string Text(std::uint64_t from, std::uint64_t to) const = 0;
    // The offset of the first character the log byte at `position` shows as
    // (a byte inside a character: that character's); TextLength() for the
    // log's end and beyond.
    virtual std::uint64_t OffsetOfByte(std::uint64_t position) const = 0;
    // What a selection of log bytes position .. position + length - 1
    // (length at least 1) takes: from the first character the first byte
    // shows as to the end of what the last byte shows as, without what only
    // separates it from the next byte.
    virtual std::pair<std::uint64_t, std::uint64_t> OffsetsOfBytes(std::uint64_t position,
                                                                   std::uint64_t length) const = 0;
    // The text before this offset stays as it is when the log gains bytes at
    // its end; the text from it may be replaced.
    virtual std::uint64_t SettledLength() const { return TextLength(); }
};

// Appends `character` to UTF-16 text (a surrogate pair outside the BMP).
void AppendUtf16(std::u16string& text, char32_t character);

// The first of the log's `byteCount` bytes that shows at `offset` or after it
// in `layout` (a byte inside a character: the character's first): the
// position of a place in the text that stays right when the text is laid out
// otherwise. Found by halving, as OffsetOfByte never decreases.
std::uint64_t ByteAtOffset(const LogLayout& layout, std::uint64_t offset, std::uint64_t byteCount);

}  // namespace tarvik
