#pragma once

// What a screen reader or UI automation sees of the log view: a read-only,
// multi-line text named "受信ログ" with its text, caret and selection. Ranges
// are answered from the layout on request, so a huge log is never turned into
// one string.

#include <QAccessibleWidget>

namespace tarvik {

class CommLogMemo;

class CommLogMemoAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit CommLogMemoAccessible(CommLogMemo* memo);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

  private:
    CommLogMemo* Memo() const;
};

// Makes Qt's accessibility use CommLogMemoAccessible for every CommLogMemo (once per process).
void InstallCommLogMemoAccessible();

}  // namespace tarvik
