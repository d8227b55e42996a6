#include "MonitorFrm/logview/CommLogMemo.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "MonitorFrm/logview/CommLogMemoAccessible.h"
#include "loglayout/TimelineLayout.h"
#include "loglayout/TimelineRows.h"

namespace tarvik {

namespace {

constexpr int kMargin = 2;
constexpr char16_t kControlPictures = u'\u2400';  // the sign of NUL; U+2401.. the other controls
constexpr char16_t kDeletePicture = u'\u2421';
constexpr std::size_t kEagerLayoutBytes = std::size_t{1} << 20;

int ClampToInt(std::uint64_t value) {
    return static_cast<int>(std::min<std::uint64_t>(value, std::numeric_limits<int>::max()));
}

QFont LogFont() {
    QFont font(QStringLiteral("ＭＳ ゴシック"));
    font.setPixelSize(16);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

// The Japanese fonts draw the quotation marks and the grave accent curly or
// slanted like typeset quotes, which misrepresents the received bytes; these
// three come from a plain monospace font instead.
bool NeedsStraightShape(char16_t glyph) {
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

}  // namespace

CommLogMemo::CommLogMemo(QWidget* parent) : QAbstractScrollArea(parent) {
    InstallCommLogMemoAccessible();
    setAccessibleName(QStringLiteral("受信ログ"));
    // Only a layout whose rows do not wrap (the timeline) scrolls sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    setFont(LogFont());
    UpdateMetrics();
}

CommLogMemo::~CommLogMemo() = default;

void CommLogMemo::SetTimeline(const TimelineLog* timeline, EventTime idleGap) {
    timeline_ = timeline;
    idleGap_ = idleGap;
    if (log_ != nullptr) SetLog(log_);
}

std::unique_ptr<LogLayout> CommLogMemo::MakeLayout(TLogDisplayMode mode, int columns,
                                                   bool extend) const {
    if (mode == dmTimeline) {
        static const TimelineLog kNoTimeline;
        const TimelineLog& timeline = timeline_ != nullptr ? *timeline_ : kNoTimeline;
        auto layout = std::make_unique<TimelineLayout>(*log_, timeline, idleGap_,
                                                       LocalUtcOffsetSeconds(WallClockNow()));
        if (extend) layout->Extend();
        return layout;
    }
    return extend ? MakeLogLayout(*log_, mode, columns) : MakeEmptyLogLayout(*log_, mode, columns);
}

void CommLogMemo::SetLog(const ReceiveLog* log) {
    log_ = log;
    for (auto mode : kModes) {
        layouts_[mode] = log_ != nullptr ? MakeLayout(mode, Columns(), true) : nullptr;
        layoutColumns_[mode] = Columns();
        relayouts_[mode].reset();
    }
    layout_ = layouts_[mode_].get();
    ScrollToEnd();
}

// Every mode's layout follows the log, so a switch costs only what the shown
// layout has not laid out yet.
void CommLogMemo::SetMode(TLogDisplayMode mode) {
    mode_ = mode;
    layout_ = layouts_[mode_].get();
    if (layout_) {
        FitLayoutToWidth(mode_);
        layout_->Extend();
    }
    ScrollToEnd();
}

// A layout whose rows do not depend on the text before them, or one of a
// small log, takes the new width at once. A big log in text mode is laid out
// again for the new width a slice per turn of the event loop, while the
// layout of the old width is still shown; the new one takes its place once it
// has caught up.
void CommLogMemo::FitLayoutToWidth(TLogDisplayMode mode) {
    const int columns = Columns();
    if (layoutColumns_[mode] == columns) {
        relayouts_[mode].reset();
        return;
    }
    if (!layouts_[mode]->WidthChangeLaysOutAgain() || log_->ByteCount() <= kEagerLayoutBytes) {
        layouts_[mode]->SetColumns(columns);
        layoutColumns_[mode] = columns;
        relayouts_[mode].reset();
        return;
    }
    if (relayouts_[mode] && relayoutColumns_[mode] == columns) return;
    relayouts_[mode] = MakeLayout(mode, columns, false);
    relayoutColumns_[mode] = columns;
    QueueCatchUp();
}

// A new width: the shown mode follows it, and so do the hidden ones that
// take it at no cost; a hidden one that would lay a big log out again does so
// when it is shown (a width it was being laid out for is dropped).
void CommLogMemo::FitLayoutsToWidth() {
    for (auto mode : kModes) {
        if (mode == mode_ || !layouts_[mode]->WidthChangeLaysOutAgain() ||
            log_->ByteCount() <= kEagerLayoutBytes) {
            FitLayoutToWidth(mode);
        } else if (relayoutColumns_[mode] != Columns()) {
            relayouts_[mode].reset();
        }
    }
}

void CommLogMemo::LogAppended() {
    if (!layout_) return;
    // In text mode a lead byte or CR that ended the previous chunk may become
    // part of a character with the new bytes: the last character is reported
    // again, as replaced.
    const std::uint64_t before = layout_->TextLength();
    const std::uint64_t from = mode_ == dmText && before > 0 ? before - 1 : before;
    const bool tellAssistants = QAccessible::isActive();
    const QString replaced = tellAssistants ? TextRange(from, before) : QString();
    layout_->Extend();
    QueueCatchUp();
    if (tellAssistants) {
        QAccessibleTextUpdateEvent changed(this, ClampToInt(from), replaced,
                                           TextRange(from, TextLength()));
        QAccessible::updateAccessibility(&changed);
    }
    ScrollToEnd();
}

void CommLogMemo::QueueCatchUp() {
    if (catchUpQueued_) return;
    catchUpQueued_ = true;
    QTimer::singleShot(0, this, [this] { CatchUpLayouts(); });
}

// A slice per layout and turn (a few milliseconds of work); the next slice
// waits for the next turn, after the input and paint events that came
// meanwhile. A layout being replaced for a new width is not caught up: its
// replacement is.
void CommLogMemo::CatchUpLayouts() {
    catchUpQueued_ = false;
    if (!layout_) return;
    bool caughtUp = true;
    for (auto mode : kModes) {
        if (!relayouts_[mode]) {
            caughtUp = layouts_[mode]->ExtendBy(kCatchUpSliceBytes) && caughtUp;
        } else if (relayouts_[mode]->ExtendBy(kCatchUpSliceBytes)) {
            TakeRelayout(mode);
        } else {
            caughtUp = false;
        }
    }
    if (!caughtUp) QueueCatchUp();
}

void CommLogMemo::TakeRelayout(TLogDisplayMode mode) {
    const ScrollPlace place = CurrentPlace();
    layouts_[mode] = std::move(relayouts_[mode]);
    layoutColumns_[mode] = relayoutColumns_[mode];
    if (mode != mode_) return;
    layout_ = layouts_[mode].get();
    RestorePlace(place);
    viewport()->update();
}

bool CommLogMemo::LayoutsCaughtUp() const {
    return !layout_ || !catchUpQueued_;
}

// The log is empty: a layout waiting for a new width takes it at no cost.
void CommLogMemo::LogCleared() {
    if (layout_) {
        for (auto mode : kModes) {
            if (relayouts_[mode]) {
                layouts_[mode]->SetColumns(relayoutColumns_[mode]);
                layoutColumns_[mode] = relayoutColumns_[mode];
                relayouts_[mode].reset();
            }
            layouts_[mode]->Reset();
        }
    }
    ScrollToEnd();
}

CommLogMemo::ScrollPlace CommLogMemo::CurrentPlace() const {
    const bool atEnd = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    return {atEnd, layout_->Rows(FirstVisibleRow(), 1).front().start};
}

// The view follows the end if it did, else keeps the same text at its top.
void CommLogMemo::RestorePlace(const ScrollPlace& place) {
    UpdateScrollBar();
    verticalScrollBar()->setValue(place.atEnd ? verticalScrollBar()->maximum()
                                              : ClampToInt(layout_->RowOf(place.topOffset)));
}

void CommLogMemo::ScrollToEnd() {
    const std::uint64_t end = TextLength();
    MoveCaret(end, end);
    UpdateScrollBar();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

std::uint64_t CommLogMemo::TextLength() const {
    return layout_ ? layout_->TextLength() : 0;
}

QString CommLogMemo::TextRange(std::uint64_t from, std::uint64_t to) const {
    if (!layout_) return {};
    const std::u16string text = layout_->Text(from, to);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString CommLogMemo::SelectedText() const {
    return TextRange(SelectionStart(), SelectionEnd());
}

void CommLogMemo::copy() {
    if (SelectionStart() == SelectionEnd()) return;
    QGuiApplication::clipboard()->setText(SelectedText());
}

void CommLogMemo::selectAll() {
    SetSelection(0, TextLength());
}

void CommLogMemo::SetSelection(std::uint64_t anchor, std::uint64_t caret) {
    const std::uint64_t end = TextLength();
    MoveCaret(std::min(anchor, end), std::min(caret, end));
    EnsureVisible(caret_);
    viewport()->update();
}

void CommLogMemo::SelectBytes(std::uint64_t position, std::uint64_t length) {
    if (!layout_ || length == 0) return;
    const std::uint64_t from = layout_->OffsetOfByte(position);
    std::uint64_t to = layout_->OffsetOfByte(position + length);
    if (mode_ == dmTimeline) {
        // The bytes are hex pairs in rows; the next byte may start another row.
        to = layout_->OffsetOfByte(position + length - 1) + 2;
    } else if (mode_ != dmText) {
        // Each hex or character token ends with a space that shows no byte.
        to -= 1;
    }
    SetSelection(to, from);
}

void CommLogMemo::MoveCaret(std::uint64_t anchor, std::uint64_t caret) {
    const bool selectionChanged = anchor != anchor_ || caret != caret_;
    anchor_ = anchor;
    caret_ = caret;
    if (!selectionChanged || !QAccessible::isActive()) return;
    QAccessibleTextCursorEvent moved(this, ClampToInt(caret_));
    QAccessible::updateAccessibility(&moved);
    QAccessibleTextSelectionEvent selected(this, ClampToInt(SelectionStart()),
                                           ClampToInt(SelectionEnd()));
    QAccessible::updateAccessibility(&selected);
}

std::pair<std::uint64_t, std::uint64_t> CommLogMemo::RowRange(std::uint64_t offset) const {
    if (!layout_) return {0, 0};
    const auto rows = layout_->Rows(layout_->RowOf(offset), 1);
    return {rows.front().start, rows.front().End()};
}

// ---- geometry

void CommLogMemo::UpdateMetrics() {
    const QFontMetrics metrics(font());
    columnWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    rowHeight_ = std::max(1, metrics.lineSpacing());
    ascent_ = metrics.ascent();
    glyphs_.clear();
}

int CommLogMemo::Columns() const {
    return std::max(1, (viewport()->width() - 2 * kMargin) / columnWidth_);
}

int CommLogMemo::VisibleRows() const {
    return std::max(1, (viewport()->height() - kMargin) / rowHeight_);
}

std::uint64_t CommLogMemo::FirstVisibleRow() const {
    return static_cast<std::uint64_t>(verticalScrollBar()->value());
}

void CommLogMemo::UpdateScrollBar() {
    const std::uint64_t rows = layout_ ? layout_->RowCount() : 1;
    const int visible = VisibleRows();
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, ClampToInt(rows > static_cast<std::uint64_t>(visible)
                                    ? rows - static_cast<std::uint64_t>(visible)
                                    : 0));
    bar->setPageStep(visible);
    bar->setSingleStep(1);
    const int contentWidth = (layout_ ? layout_->FixedColumns() : 0) * columnWidth_ + 2 * kMargin;
    QScrollBar* across = horizontalScrollBar();
    across->setRange(0, std::max(0, contentWidth - viewport()->width()));
    across->setPageStep(viewport()->width());
    across->setSingleStep(columnWidth_);
}

int CommLogMemo::ScrolledAcross() const {
    return horizontalScrollBar()->value();
}

void CommLogMemo::EnsureVisible(std::uint64_t offset) {
    if (!layout_) return;
    const std::uint64_t row = layout_->RowOf(offset);
    const std::uint64_t first = FirstVisibleRow();
    const auto visible = static_cast<std::uint64_t>(VisibleRows());
    if (row < first) {
        verticalScrollBar()->setValue(ClampToInt(row));
    } else if (row >= first + visible) {
        verticalScrollBar()->setValue(ClampToInt(row - visible + 1));
    }
    const QRect box = CharacterRect(offset);
    if (box.isNull()) return;
    if (box.left() < 0) {
        horizontalScrollBar()->setValue(ScrolledAcross() + box.left() - kMargin);
    } else if (box.right() >= viewport()->width()) {
        horizontalScrollBar()->setValue(ScrolledAcross() + box.right() - viewport()->width() +
                                        kMargin + 1);
    }
}

QRect CommLogMemo::CharacterRect(std::uint64_t offset) const {
    if (!layout_) return {};
    const std::uint64_t row = layout_->RowOf(offset);
    const std::uint64_t first = FirstVisibleRow();
    if (row < first || row >= first + static_cast<std::uint64_t>(VisibleRows()) + 1) return {};
    const LogRow laid = layout_->Rows(row, 1).front();
    const auto index = static_cast<std::size_t>(offset - laid.start);
    int column = 0;
    int width = 1;
    if (index < laid.cells.size()) {
        column = laid.cells[index].column;
        width = laid.cells[index].width;
    } else if (!laid.cells.empty()) {
        column = laid.cells.back().column + laid.cells.back().width;
    }
    const int y = kMargin + static_cast<int>(row - first) * rowHeight_;
    return QRect(kMargin + column * columnWidth_ - ScrolledAcross(), y, width * columnWidth_,
                 rowHeight_);
}

std::uint64_t CommLogMemo::OffsetAt(QPoint point) const {
    if (!layout_) return 0;
    const int visibleRow = std::max(0, (point.y() - kMargin) / rowHeight_);
    const std::uint64_t row = std::min(
        FirstVisibleRow() + static_cast<std::uint64_t>(point.y() < kMargin ? 0 : visibleRow),
        layout_->RowCount() - 1);
    const LogRow laid = layout_->Rows(row, 1).front();
    const int x = point.x() + ScrolledAcross() - kMargin;
    for (std::size_t i = 0; i < laid.cells.size(); ++i) {
        const LogCell& cell = laid.cells[i];
        if (2 * x < (2 * cell.column + cell.width) * columnWidth_) return laid.start + i;
    }
    return laid.start + laid.cells.size();
}

// ---- painting

// A glyph that fills its cell exactly is drawn together with its neighbours;
// any other (a sign from a fallback font, a mark drawn from the straight
// font) is laid out once and drawn on its own, so that the columns stay
// aligned.
bool CommLogMemo::FitsCell(const LogCell& cell) const {
    return (cell.glyph < kControlPictures || cell.glyph > kDeletePicture) && GlyphOf(cell).fitsCell;
}

const CommLogMemo::Glyph& CommLogMemo::GlyphOf(const LogCell& cell) const {
    const auto key = static_cast<std::uint32_t>(cell.glyph) | (std::uint32_t{cell.width} << 16);
    auto [it, added] = glyphs_.try_emplace(key);
    if (added) {
        const bool straight = NeedsStraightShape(cell.glyph);
        const QFont glyphFont = straight ? StraightFont(font()) : font();
        const QFontMetrics metrics(glyphFont);
        const int advance = metrics.horizontalAdvance(QChar(cell.glyph));
        it->second.fitsCell = !straight && advance == cell.width * columnWidth_;
        if (!it->second.fitsCell) {
            it->second.alone.setText(QString(QChar(cell.glyph)));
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

void CommLogMemo::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    if (!layout_) return;
    painter.setFont(font());
    painter.translate(-ScrolledAcross(), 0);
    const std::uint64_t first = FirstVisibleRow();
    const auto rows = layout_->Rows(first, static_cast<std::size_t>(VisibleRows()) + 1);
    const std::uint64_t caretRow = hasFocus() ? layout_->RowOf(caret_) : ~std::uint64_t{0};
    for (std::size_t i = 0; i < rows.size(); ++i)
        DrawRow(painter, rows[i], kMargin + static_cast<int>(i) * rowHeight_,
                caretRow == first + i);
}

// Draws a glyph that does not fill its cell alone, centred in the cell (or
// squeezed into it). Control characters are drawn as a box, NUL with a
// diagonal, so that they show whatever fonts are installed.
void CommLogMemo::DrawAlone(QPainter& painter, const LogCell& cell, QRect box) const {
    if (cell.glyph >= kControlPictures && cell.glyph <= kDeletePicture) {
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
void CommLogMemo::DrawRow(QPainter& painter, const LogRow& row, int y, bool withCaret) const {
    const std::uint64_t selStart = SelectionStart();
    const std::uint64_t selEnd = SelectionEnd();
    const auto selected = [&](std::size_t i) {
        const std::uint64_t offset = row.start + i;
        return offset >= selStart && offset < selEnd;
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
        const int x = kMargin + row.cells[i].column * columnWidth_;
        if (isSelected) {
            painter.fillRect(
                QRect(x, y, (last.column + last.width - row.cells[i].column) * columnWidth_,
                      rowHeight_),
                palette().highlight());
        }
        painter.setPen(palette().color(isSelected ? QPalette::HighlightedText : QPalette::Text));
        for (std::size_t k = i; k < end; ++k) {
            const LogCell& cell = row.cells[k];
            if (run.isEmpty()) runX = kMargin + cell.column * columnWidth_;
            if (FitsCell(cell)) {
                run.append(QChar(cell.glyph));
                continue;
            }
            const LogCell blank{cell.text, cell.width == 2 ? u'\u3000' : u' ', cell.column,
                                cell.width};
            if (FitsCell(blank)) {
                run.append(QChar(blank.glyph));
            } else {
                flush();
            }
            DrawAlone(painter, cell,
                      QRect(kMargin + cell.column * columnWidth_, y, cell.width * columnWidth_,
                            rowHeight_));
        }
        flush();
        i = end;
    }
    // A selected line break shows as one selected cell after the row's text.
    const std::uint64_t rowTextEnd = row.start + row.cells.size();
    if (row.trailing > 0 && rowTextEnd >= selStart && rowTextEnd < selEnd) {
        const int column = row.cells.empty() ? 0 : row.cells.back().column + row.cells.back().width;
        painter.fillRect(QRect(kMargin + column * columnWidth_, y, columnWidth_, rowHeight_),
                         palette().highlight());
    }
    if (withCaret) {
        const auto index = static_cast<std::size_t>(caret_ - row.start);
        const int column = index < row.cells.size() ? row.cells[index].column
                           : row.cells.empty()      ? 0
                                               : row.cells.back().column + row.cells.back().width;
        painter.fillRect(QRect(kMargin + column * columnWidth_, y, 1, rowHeight_),
                         palette().text());
    }
}

// ---- events

void CommLogMemo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (!layout_) return UpdateScrollBar();
    const ScrollPlace place = CurrentPlace();
    FitLayoutsToWidth();
    RestorePlace(place);
}

void CommLogMemo::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        UpdateMetrics();
        if (layout_) FitLayoutsToWidth();
        UpdateScrollBar();
        viewport()->update();
    }
}

void CommLogMemo::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    const std::uint64_t offset = OffsetAt(event->position().toPoint());
    MoveCaret(event->modifiers() & Qt::ShiftModifier ? anchor_ : offset, offset);
    viewport()->update();
}

void CommLogMemo::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint point = event->position().toPoint();
    QScrollBar* bar = verticalScrollBar();
    if (point.y() < 0) bar->setValue(bar->value() - 1);
    if (point.y() > viewport()->height()) bar->setValue(bar->value() + 1);
    MoveCaret(anchor_, OffsetAt(point));
    viewport()->update();
}

void CommLogMemo::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) return copy();
    if (event->matches(QKeySequence::SelectAll)) return selectAll();
    if (event->matches(QKeySequence::MoveToStartOfDocument)) return SetSelection(0, 0);
    if (event->matches(QKeySequence::MoveToEndOfDocument))
        return SetSelection(TextLength(), TextLength());
    QAbstractScrollArea::keyPressEvent(event);
}

void CommLogMemo::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QStringLiteral("コピー(&C)"), this, &CommLogMemo::copy);
    copyAction->setEnabled(SelectionStart() != SelectionEnd());
    menu.addSeparator();
    menu.addAction(QStringLiteral("すべて選択(&A)"), this, &CommLogMemo::selectAll);
    menu.exec(event->globalPos());
}

void CommLogMemo::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void CommLogMemo::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

}  // namespace tarvik
