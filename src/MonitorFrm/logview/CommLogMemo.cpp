#include "MonitorFrm/logview/CommLogMemo.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "MonitorFrm/fonts/Fonts.h"
#include "MonitorFrm/logview/CommLogMemoAccessible.h"

namespace tarvik {

namespace {

constexpr int kMargin = 2;

int ClampToInt(std::uint64_t value) {
    return static_cast<int>(std::min<std::uint64_t>(value, std::numeric_limits<int>::max()));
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
    setFont(FixedFont());
    rowPainter_.SetFont(font());
}

CommLogMemo::~CommLogMemo() = default;

void CommLogMemo::SetLog(const ReceiveLog* log) {
    layouts_.SetLog(log, Columns());
    ScrollToEnd();
}

void CommLogMemo::SetTimeline(const TimelineLog* timeline, std::chrono::microseconds idleGap) {
    layouts_.SetTimeline(timeline, idleGap, Columns());
    if (layouts_.HasLog()) ScrollToEnd();
}

void CommLogMemo::SetMode(TLogDisplayMode mode) {
    if (layouts_.SetMode(mode, Columns())) QueueCatchUp();
    ScrollToEnd();
}

// A small log, or one hidden in another mode, takes the encoding at once; a
// big one shown in text mode keeps its old text until the new layout caught
// up (ShowNewLayout).
void CommLogMemo::SetEncoding(TextEncoding encoding) {
    if (!Shown()) {
        layouts_.SetEncoding(encoding, Columns());
        return;
    }
    const LogLayout* before = Shown();
    const BytePlace place = CurrentBytePlace();
    if (layouts_.SetEncoding(encoding, Columns())) QueueCatchUp();
    if (Shown() != before) RestoreBytePlace(place);
    viewport()->update();
}

void CommLogMemo::LogAppended() {
    if (!Shown()) return;
    // What the new bytes may have changed before the old end (a character cut
    // short and now completed) is reported again, as replaced.
    const std::uint64_t before = Shown()->TextLength();
    const std::uint64_t from = Shown()->SettledLength();
    const bool tellAssistants = QAccessible::isActive();
    const QString replaced = tellAssistants ? TextRange(from, before) : QString();
    layouts_.Extend();
    QueueCatchUp();
    if (tellAssistants) {
        QAccessibleTextUpdateEvent changed(this, ClampToInt(from), replaced,
                                           TextRange(from, TextLength()));
        QAccessible::updateAccessibility(&changed);
    }
    ScrollToEnd();
}

// The hidden modes' layouts, and layouts for a new width, follow the log once
// the window's queue is free, a slice per turn of the event loop, so a chunk's
// handling (during which the engine waits) costs only the shown mode's layout
// and no single turn takes long.
void CommLogMemo::QueueCatchUp() {
    if (catchUpQueued_) return;
    catchUpQueued_ = true;
    QTimer::singleShot(0, this, [this] { CatchUpLayouts(); });
}

// A slice per layout and turn (a few milliseconds of work); the next slice
// waits for the next turn, after the input and paint events that came
// meanwhile.
void CommLogMemo::CatchUpLayouts() {
    catchUpQueued_ = false;
    const LogLayoutSet::Progress progress = layouts_.CatchUp(kCatchUpSliceBytes);
    if (progress.newLayoutReady) ShowNewLayout();
    if (!progress.caughtUp) QueueCatchUp();
}

// The shown mode's layout for the new width or encoding has caught up and
// takes the old one's place; the view keeps its place in the log.
void CommLogMemo::ShowNewLayout() {
    const BytePlace place = CurrentBytePlace();
    layouts_.TakeNewLayout();
    RestoreBytePlace(place);
    viewport()->update();
}

void CommLogMemo::FitToWidth() {
    if (layouts_.FitToWidth(Columns())) QueueCatchUp();
}

bool CommLogMemo::LayoutsCaughtUp() const {
    return !Shown() || !catchUpQueued_;
}

void CommLogMemo::LogCleared() {
    layouts_.Clear();
    ScrollToEnd();
}

CommLogMemo::ScrollPlace CommLogMemo::CurrentPlace() const {
    const bool atEnd = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    return {atEnd, Shown()->Rows(FirstVisibleRow(), 1).front().start};
}

// The view follows the end if it did, else keeps the same text at its top.
void CommLogMemo::RestorePlace(const ScrollPlace& place) {
    UpdateScrollBar();
    verticalScrollBar()->setValue(place.atEnd ? verticalScrollBar()->maximum()
                                              : ClampToInt(Shown()->RowOf(place.topOffset)));
}

CommLogMemo::BytePlace CommLogMemo::CurrentBytePlace() const {
    const ScrollPlace place = CurrentPlace();
    const std::uint64_t bytes = layouts_.LogByteCount();
    return {place.atEnd, ByteAtOffset(*Shown(), place.topOffset, bytes),
            ByteAtOffset(*Shown(), anchor_, bytes), ByteAtOffset(*Shown(), caret_, bytes)};
}

void CommLogMemo::RestoreBytePlace(const BytePlace& place) {
    MoveCaret(Shown()->OffsetOfByte(place.anchorByte), Shown()->OffsetOfByte(place.caretByte));
    RestorePlace({place.atEnd, Shown()->OffsetOfByte(place.topByte)});
}

void CommLogMemo::ScrollToEnd() {
    const std::uint64_t end = TextLength();
    MoveCaret(end, end);
    UpdateScrollBar();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

std::uint64_t CommLogMemo::TextLength() const {
    return Shown() ? Shown()->TextLength() : 0;
}

QString CommLogMemo::TextRange(std::uint64_t from, std::uint64_t to) const {
    if (!Shown()) return {};
    const std::u16string text = Shown()->Text(from, to);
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
    if (!Shown() || length == 0) return;
    const auto [from, to] = Shown()->OffsetsOfBytes(position, length);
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
    if (!Shown()) return {0, 0};
    const auto rows = Shown()->Rows(Shown()->RowOf(offset), 1);
    return {rows.front().start, rows.front().End()};
}

// ---- geometry

int CommLogMemo::ColumnWidth() const {
    return rowPainter_.ColumnWidth();
}

int CommLogMemo::RowHeight() const {
    return rowPainter_.RowHeight();
}

int CommLogMemo::Columns() const {
    return std::max(1, (viewport()->width() - 2 * kMargin) / ColumnWidth());
}

int CommLogMemo::VisibleRows() const {
    return std::max(1, (viewport()->height() - kMargin) / RowHeight());
}

std::uint64_t CommLogMemo::FirstVisibleRow() const {
    return static_cast<std::uint64_t>(verticalScrollBar()->value());
}

void CommLogMemo::UpdateScrollBar() {
    const std::uint64_t rows = Shown() ? Shown()->RowCount() : 1;
    const int visible = VisibleRows();
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, ClampToInt(rows > static_cast<std::uint64_t>(visible)
                                    ? rows - static_cast<std::uint64_t>(visible)
                                    : 0));
    bar->setPageStep(visible);
    bar->setSingleStep(1);
    const int contentWidth = (Shown() ? Shown()->FixedColumns() : 0) * ColumnWidth() + 2 * kMargin;
    QScrollBar* across = horizontalScrollBar();
    across->setRange(0, std::max(0, contentWidth - viewport()->width()));
    across->setPageStep(viewport()->width());
    across->setSingleStep(ColumnWidth());
}

int CommLogMemo::ScrolledAcross() const {
    return horizontalScrollBar()->value();
}

void CommLogMemo::EnsureVisible(std::uint64_t offset) {
    if (!Shown()) return;
    const std::uint64_t row = Shown()->RowOf(offset);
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
    if (!Shown()) return {};
    const std::uint64_t row = Shown()->RowOf(offset);
    const std::uint64_t first = FirstVisibleRow();
    if (row < first || row >= first + static_cast<std::uint64_t>(VisibleRows()) + 1) return {};
    const LogRow laid = Shown()->Rows(row, 1).front();
    const auto index = static_cast<std::size_t>(offset - laid.start);
    int column = 0;
    int width = 1;
    if (index < laid.cells.size()) {
        column = laid.cells[index].column;
        width = laid.cells[index].width;
    } else if (!laid.cells.empty()) {
        column = laid.cells.back().column + laid.cells.back().width;
    }
    const int y = kMargin + static_cast<int>(row - first) * RowHeight();
    return QRect(kMargin + column * ColumnWidth() - ScrolledAcross(), y, width * ColumnWidth(),
                 RowHeight());
}

std::uint64_t CommLogMemo::OffsetAt(QPoint point) const {
    if (!Shown()) return 0;
    const int visibleRow = std::max(0, (point.y() - kMargin) / RowHeight());
    const std::uint64_t row = std::min(
        FirstVisibleRow() + static_cast<std::uint64_t>(point.y() < kMargin ? 0 : visibleRow),
        Shown()->RowCount() - 1);
    const LogRow laid = Shown()->Rows(row, 1).front();
    const int x = point.x() + ScrolledAcross() - kMargin;
    for (std::size_t i = 0; i < laid.cells.size(); ++i) {
        const LogCell& cell = laid.cells[i];
        if (2 * x < (2 * cell.column + cell.width) * ColumnWidth()) return laid.start + i;
    }
    return laid.start + laid.cells.size();
}

// ---- painting

void CommLogMemo::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    if (!Shown()) return;
    painter.setFont(font());
    painter.translate(-ScrolledAcross(), 0);
    const std::uint64_t first = FirstVisibleRow();
    const auto rows = Shown()->Rows(first, static_cast<std::size_t>(VisibleRows()) + 1);
    const std::uint64_t caretRow = hasFocus() ? Shown()->RowOf(caret_) : ~std::uint64_t{0};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LogRowPainter::Marks marks{SelectionStart(), SelectionEnd(), caretRow == first + i,
                                         caret_};
        rowPainter_.DrawRow(painter, palette(), rows[i],
                            QPoint(kMargin, kMargin + static_cast<int>(i) * RowHeight()), marks);
    }
}

// ---- events

void CommLogMemo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (!Shown()) return UpdateScrollBar();
    const ScrollPlace place = CurrentPlace();
    FitToWidth();
    RestorePlace(place);
}

void CommLogMemo::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        rowPainter_.SetFont(font());
        FitToWidth();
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
    if (contextMenuHook_) contextMenuHook_(menu);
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
