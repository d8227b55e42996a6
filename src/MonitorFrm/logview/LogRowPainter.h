#pragma once

// Draws the log layout's rows in the log view's font: the cells of a row in a
// grid of equal columns, the selection, and the caret. Glyphs that do not
// fill their cell exactly are laid out once and kept.

#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QStaticText>
#include <cstdint>
#include <unordered_map>

#include "loglayout/LogLayout.h"

namespace tarvik {

class LogRowPainter {
  public:
    // The font rows are drawn in; its metrics give the cell size.
    void SetFont(const QFont& font);
    const QFont& Font() const { return font_; }
    int ColumnWidth() const { return columnWidth_; }
    int RowHeight() const { return rowHeight_; }

    struct Marks {
        std::uint64_t selectionStart;
        std::uint64_t selectionEnd;
        bool withCaret;  // the caret is on this row
        std::uint64_t caret;
    };
    // Draws `row` with its top left corner at `origin`.
    void DrawRow(QPainter& painter, const QPalette& palette, const LogRow& row, QPoint origin,
                 const Marks& marks) const;

  private:
    struct Glyph {
        bool fitsCell = false;
        QStaticText alone;  // for a glyph that does not fit its cell
        qreal offset = 0;   // from the cell's left edge to that glyph
        qreal squeeze = 1;  // horizontal scale of a glyph wider than its cell
        qreal rise = 0;     // down from the row's top, so the baselines meet
    };
    const Glyph& GlyphOf(const LogCell& cell) const;
    bool FitsCell(const LogCell& cell) const;
    void DrawAlone(QPainter& painter, const LogCell& cell, QRect box) const;
    // The column after the row's last cell.
    static int EndColumn(const LogRow& row);

    QFont font_;
    int columnWidth_ = 8;
    int rowHeight_ = 16;
    int ascent_ = 14;
    mutable std::unordered_map<std::uint32_t, Glyph> glyphs_;  // by glyph and cell width
};

}  // namespace tarvik
