#include "MonitorFrm/logview/LogRowPainter.h"

#include <QFontMetrics>
#include <QString>
#include <algorithm>

namespace tarvik {

namespace {

constexpr char32_t kControlPictures = U'\u2400';  // the sign of NUL; U+2401.. the other controls
constexpr char32_t kDeletePicture = U'\u2421';

bool IsControlPicture(char32_t glyph) {
    return glyph >= kControlPictures && glyph <= kDeletePicture;
}

// The Japanese fonts draw the quotation marks and the grave accent curly or
// slanted like typeset quotes, which misrepresents the received bytes; these
// three come from a plain monospace font instead.
bool NeedsStraightShape(char32_t glyph) {
    return glyph == u'"' || glyph == u'\'' || glyph == u'`';
}

QFont StraightFont(const QFont& logFont) {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("Consolas"), QStringLiteral("Courier New")});
    font.setPixelSize(logFont.pixelSize());
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

// The glyph as text: a surrogate pair outside the Basic Multilingual Plane.
QString GlyphText(char32_t glyph) {
    return QString::fromUcs4(&glyph, 1);
}

}  // namespace

void LogRowPainter::SetFont(const QFont& font) {
    font_ = font;
    const QFontMetrics metrics(font_);
    columnWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    rowHeight_ = std::max(1, metrics.lineSpacing());
    ascent_ = metrics.ascent();
    glyphs_.clear();
}

int LogRowPainter::EndColumn(const LogRow& row) {
    return row.cells.empty() ? 0 : row.cells.back().column + row.cells.back().width;
}

// A glyph that fills its cell exactly is drawn together with its neighbours;
// any other (a sign from a fallback font, a mark drawn from the straight
// font) is laid out once and drawn on its own, so that the columns stay
// aligned.
bool LogRowPainter::FitsCell(const LogCell& cell) const {
    return !IsControlPicture(cell.glyph) && GlyphOf(cell).fitsCell;
}

const LogRowPainter::Glyph& LogRowPainter::GlyphOf(const LogCell& cell) const {
    const auto key = static_cast<std::uint32_t>(cell.glyph) | (std::uint32_t{cell.width} << 24);
    auto [it, added] = glyphs_.try_emplace(key);
    if (added) {
        const bool straight = NeedsStraightShape(cell.glyph);
        const QFont glyphFont = straight ? StraightFont(font_) : font_;
        const QFontMetrics metrics(glyphFont);
        const int advance = metrics.horizontalAdvance(GlyphText(cell.glyph));
        it->second.fitsCell = !straight && advance == cell.width * columnWidth_;
        if (!it->second.fitsCell) {
            it->second.alone.setText(GlyphText(cell.glyph));
            it->second.alone.setTextFormat(Qt::PlainText);
            it->second.alone.prepare(QTransform(), glyphFont);
            it->second.rise = ascent_ - metrics.ascent();
            const int cellWidth = cell.width * columnWidth_;
            it->second.squeeze = advance > cellWidth ? static_cast<qreal>(cellWidth) / advance : 1;
            it->second.offset = advance > cellWidth ? 0 : (cellWidth - advance) / 2.0;
        }
    }
    return it->second;
}

// Draws a glyph that does not fill its cell alone, centred in the cell (or
// squeezed into it). Control characters are drawn as a box, NUL with a
// diagonal, so that they show whatever fonts are installed.
void LogRowPainter::DrawAlone(QPainter& painter, const LogCell& cell, QRect box) const {
    if (IsControlPicture(cell.glyph)) {
        const QRect frame = box.adjusted(1, rowHeight_ / 5, -2, -rowHeight_ / 5);
        painter.drawRect(frame);
        if (cell.glyph == kControlPictures) painter.drawLine(frame.bottomLeft(), frame.topRight());
        return;
    }
    const Glyph& glyph = GlyphOf(cell);
    painter.save();
    painter.translate(box.left() + glyph.offset, box.top() + glyph.rise);
    painter.scale(glyph.squeeze, 1);
    painter.drawStaticText(QPointF(0, 0), glyph.alone);
    painter.restore();
}

// Draws the row's cells in runs that share the selection state: one text for
// the glyphs that fill their cells exactly, in which every other glyph keeps
// its place as a blank and is then drawn centred in its cell.
void LogRowPainter::DrawRow(QPainter& painter, const QPalette& palette, const LogRow& row,
                            QPoint origin, const Marks& marks) const {
    const int y = origin.y();
    const auto x = [&](int column) { return origin.x() + column * columnWidth_; };
    const auto selected = [&](std::size_t i) {
        const std::uint64_t offset = row.start + i;
        return offset >= marks.selectionStart && offset < marks.selectionEnd;
    };
    QString run;
    int runX = 0;
    const auto flush = [&] {
        if (!run.isEmpty()) painter.drawText(runX, y + ascent_, run);
        run.clear();
    };
    std::size_t i = 0;
    while (i < row.cells.size()) {
        const bool isSelected = selected(i);
        std::size_t end = i + 1;
        while (end < row.cells.size() && selected(end) == isSelected) ++end;
        const LogCell& last = row.cells[end - 1];
        if (isSelected) {
            painter.fillRect(
                QRect(x(row.cells[i].column), y,
                      (last.column + last.width - row.cells[i].column) * columnWidth_, rowHeight_),
                palette.highlight());
        }
        painter.setPen(palette.color(isSelected ? QPalette::HighlightedText : QPalette::Text));
        for (std::size_t k = i; k < end; ++k) {
            const LogCell& cell = row.cells[k];
            if (run.isEmpty()) runX = x(cell.column);
            if (FitsCell(cell)) {
                run.append(GlyphText(cell.glyph));
                continue;
            }
            const LogCell blank{cell.text, cell.width == 2 ? U'\u3000' : U' ', cell.column,
                                cell.width};
            if (FitsCell(blank)) {
                run.append(GlyphText(blank.glyph));
            } else {
                flush();
            }
            DrawAlone(painter, cell,
                      QRect(x(cell.column), y, cell.width * columnWidth_, rowHeight_));
        }
        flush();
        i = end;
    }
    // A selected line break shows as one selected cell after the row's text.
    const std::uint64_t rowTextEnd = row.start + row.cells.size();
    if (row.trailing > 0 && rowTextEnd >= marks.selectionStart && rowTextEnd < marks.selectionEnd) {
        painter.fillRect(QRect(x(EndColumn(row)), y, columnWidth_, rowHeight_),
                         palette.highlight());
    }
    if (marks.withCaret) {
        const auto index = static_cast<std::size_t>(marks.caret - row.start);
        const int column = index < row.cells.size() ? row.cells[index].column : EndColumn(row);
        painter.fillRect(QRect(x(column), y, 1, rowHeight_), palette.text());
    }
}

}  // namespace tarvik
