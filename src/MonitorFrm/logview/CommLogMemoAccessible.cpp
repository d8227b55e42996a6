#include "MonitorFrm/logview/CommLogMemoAccessible.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <limits>

#include "MonitorFrm/logview/CommLogMemo.h"

namespace tarvik {

namespace {

// Word, sentence and paragraph boundaries are looked for this far either side
// of the offset, so that a question about a huge log stays cheap.
constexpr int kBoundaryReach = 4096;
// The accessible value is the text up to this length.
constexpr std::uint64_t kValueLimit = std::uint64_t{1} << 20;

std::uint64_t Offset(int offset) {
    return static_cast<std::uint64_t>(std::max(offset, 0));
}

int ToInt(std::uint64_t value) {
    return static_cast<int>(std::min<std::uint64_t>(value, std::numeric_limits<int>::max()));
}

QAccessibleInterface* CreateCommLogMemoAccessible(const QString&, QObject* object) {
    if (auto* memo = qobject_cast<CommLogMemo*>(object)) return new CommLogMemoAccessible(memo);
    return nullptr;
}

// Start and end of the word or sentence holding `at` in `text`.
std::pair<int, int> FinderItem(QTextBoundaryFinder::BoundaryType type, const QString& text,
                               int at) {
    QTextBoundaryFinder finder(type, text);
    finder.setPosition(at);
    const qsizetype next = finder.toNextBoundary();
    finder.setPosition(at);
    const qsizetype previous = finder.isAtBoundary() ? at : finder.toPreviousBoundary();
    return {static_cast<int>(std::max<qsizetype>(previous, 0)),
            static_cast<int>(next < 0 ? text.size() : next)};
}

// Start and end (after its line feed) of the paragraph holding `at` in `text`.
std::pair<int, int> ParagraphItem(const QString& text, int at) {
    const qsizetype before = at > 0 ? text.lastIndexOf(QLatin1Char('\n'), at - 1) : -1;
    const qsizetype after = text.indexOf(QLatin1Char('\n'), at);
    return {static_cast<int>(before + 1), static_cast<int>(after < 0 ? text.size() : after + 1)};
}

// The text's offsets count characters, a surrogate pair as one: the position
// in `text` of the character `characters` on, and back.
int Utf16Position(const QString& text, int characters) {
    int position = 0;
    for (; characters > 0 && position < text.size(); --characters)
        position += text.at(position).isHighSurrogate() && position + 1 < text.size() ? 2 : 1;
    return position;
}

int CharactersBefore(const QString& text, int position) {
    int characters = 0;
    for (int i = 0; i < position && i < text.size(); ++characters)
        i += text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    return characters;
}

}  // namespace

void InstallCommLogMemoAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(CreateCommLogMemoAccessible);
        return true;
    }();
    static_cast<void>(installed);
}

CommLogMemoAccessible::CommLogMemoAccessible(CommLogMemo* memo)
    : QAccessibleWidget(memo, QAccessible::EditableText) {}

CommLogMemo* CommLogMemoAccessible::Memo() const {
    return static_cast<CommLogMemo*>(widget());
}

void* CommLogMemoAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State CommLogMemoAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString CommLogMemoAccessible::text(QAccessible::Text type) const {
    if (type == QAccessible::Value)
        return Memo()->TextRange(0, std::min(Memo()->TextLength(), kValueLimit));
    return QAccessibleWidget::text(type);
}

void CommLogMemoAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || selectionCount() == 0) return;
    *startOffset = ToInt(Memo()->SelectionStart());
    *endOffset = ToInt(Memo()->SelectionEnd());
}

int CommLogMemoAccessible::selectionCount() const {
    return Memo()->SelectionStart() != Memo()->SelectionEnd() ? 1 : 0;
}

void CommLogMemoAccessible::addSelection(int startOffset, int endOffset) {
    Memo()->SetSelection(Offset(startOffset), Offset(endOffset));
}

void CommLogMemoAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex != 0) return;
    Memo()->SetSelection(Memo()->CaretPosition(), Memo()->CaretPosition());
}

void CommLogMemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) Memo()->SetSelection(Offset(startOffset), Offset(endOffset));
}

int CommLogMemoAccessible::cursorPosition() const {
    return ToInt(Memo()->CaretPosition());
}

void CommLogMemoAccessible::setCursorPosition(int position) {
    Memo()->SetSelection(Offset(position), Offset(position));
}

QString CommLogMemoAccessible::text(int startOffset, int endOffset) const {
    return Memo()->TextRange(Offset(startOffset), Offset(endOffset));
}

int CommLogMemoAccessible::characterCount() const {
    return ToInt(Memo()->TextLength());
}

QString CommLogMemoAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
    const int count = characterCount();
    *startOffset = *endOffset = -1;
    if (offset < 0 || offset > count) return {};
    if (boundaryType == QAccessible::NoBoundary) {
        *startOffset = 0;
        *endOffset = count;
    } else if (boundaryType == QAccessible::LineBoundary) {
        const auto [start, end] = Memo()->RowRange(Offset(offset));
        *startOffset = ToInt(start);
        *endOffset = ToInt(end);
    } else if (offset == count) {
        *startOffset = *endOffset = count;
    } else if (boundaryType == QAccessible::CharBoundary) {
        *startOffset = offset;
        *endOffset = offset + 1;
    } else {
        const int from = std::max(0, offset - kBoundaryReach);
        const QString near = text(from, std::min(count, offset + kBoundaryReach));
        const int at = Utf16Position(near, offset - from);
        const auto [start, end] = boundaryType == QAccessible::ParagraphBoundary
                                      ? ParagraphItem(near, at)
                                      : FinderItem(boundaryType == QAccessible::WordBoundary
                                                       ? QTextBoundaryFinder::Word
                                                       : QTextBoundaryFinder::Sentence,
                                                   near, at);
        *startOffset = from + CharactersBefore(near, start);
        *endOffset = from + CharactersBefore(near, end);
    }
    return text(*startOffset, *endOffset);
}

QString CommLogMemoAccessible::textBeforeOffset(int offset,
                                                QAccessible::TextBoundaryType boundaryType,
                                                int* startOffset, int* endOffset) const {
    textAtOffset(offset, boundaryType, startOffset, endOffset);
    if (*startOffset <= 0) {
        *startOffset = *endOffset = -1;
        return {};
    }
    return textAtOffset(*startOffset - 1, boundaryType, startOffset, endOffset);
}

QString CommLogMemoAccessible::textAfterOffset(int offset,
                                               QAccessible::TextBoundaryType boundaryType,
                                               int* startOffset, int* endOffset) const {
    textAtOffset(offset, boundaryType, startOffset, endOffset);
    if (*endOffset < 0 || *endOffset >= characterCount()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    return textAtOffset(*endOffset, boundaryType, startOffset, endOffset);
}

QRect CommLogMemoAccessible::characterRect(int offset) const {
    const QRect cell = Memo()->CharacterRect(Offset(offset));
    if (cell.isNull()) return {};
    return cell.translated(Memo()->viewport()->mapToGlobal(QPoint(0, 0)));
}

int CommLogMemoAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint local = Memo()->viewport()->mapFromGlobal(point);
    if (!Memo()->viewport()->rect().contains(local)) return -1;
    return ToInt(Memo()->OffsetAt(local));
}

void CommLogMemoAccessible::scrollToSubstring(int startIndex, int) {
    Memo()->EnsureVisible(Offset(startIndex));
}

QString CommLogMemoAccessible::attributes(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

}  // namespace tarvik
