#pragma once

// The receive log view: a read-only memo over the receive log. It keeps no copy
// of the log's text; the layouts of the display modes (LogLayoutSet) cut the
// rendering into rows of the view's width and the row painter draws only the
// rows in sight, so appending a chunk costs time in proportion to the chunk
// and a mode switch never builds the whole text. The view itself keeps the
// geometry, scrolling, caret and selection.

#include <QAbstractScrollArea>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "MonitorFrm/logview/LogRowPainter.h"
#include "logformat/LogFormat.h"
#include "logformat/ReceiveLog.h"
#include "logformat/TimelineLog.h"
#include "loglayout/LogLayout.h"
#include "loglayout/LogLayoutSet.h"
#include "platform/codepage/TextEncoding.h"

class QMenu;

namespace tarvik {

class CommLogMemo : public QAbstractScrollArea {
    Q_OBJECT

  public:
    // Bytes a hidden mode's layout catches up by in one turn of the event loop.
    static constexpr std::uint64_t kCatchUpSliceBytes = std::uint64_t{2} << 20;

    explicit CommLogMemo(QWidget* parent = nullptr);
    ~CommLogMemo() override;

    // The log shown (owned by the caller; it outlives the view or is replaced first).
    void SetLog(const ReceiveLog* log);
    // The arrival times and events the timeline mode shows with the log, and
    // its idle gap; lays the timeline out again.
    void SetTimeline(const TimelineLog* timeline, std::chrono::microseconds idleGap);
    // Renders the whole log again in `mode`; the caret goes to the end.
    void SetMode(TLogDisplayMode mode);
    TLogDisplayMode Mode() const { return layouts_.Mode(); }
    // How the text mode decodes the log; the view keeps the reader's place
    // (the same bytes at the top, caret and selection on the same bytes).
    void SetEncoding(TextEncoding encoding);
    TextEncoding Encoding() const { return layouts_.Encoding(); }
    // The log gained entries at its end: the caret moves to the new end, any
    // selection is dropped and the view scrolls to the end.
    void LogAppended();
    // The log was emptied.
    void LogCleared();
    // True when the layouts of every mode hold the whole log at the view's width.
    bool LayoutsCaughtUp() const;

    // Adds the window's own items to the end of the context menu. The menu,
    // its actions and what the hook adds are made anew each time it opens and
    // go when it closes, so that assistive technology finds every item every
    // time (an action kept across menus is reachable only in the first).
    using ContextMenuHook = std::function<void(QMenu& menu)>;
    void SetContextMenuHook(ContextMenuHook hook) { contextMenuHook_ = std::move(hook); }

    QString SelectedText() const;
    void copy();
    void selectAll();

    // The text as characters (text mode decoded in the chosen encoding), for
    // the accessibility interface; offsets as in LogLayout.
    std::uint64_t TextLength() const;
    QString TextRange(std::uint64_t from, std::uint64_t to) const;
    std::uint64_t CaretPosition() const { return caret_; }
    std::uint64_t SelectionStart() const { return std::min(anchor_, caret_); }
    std::uint64_t SelectionEnd() const { return std::max(anchor_, caret_); }
    // Selects anchor .. caret (clamped to the text) and shows the caret.
    void SetSelection(std::uint64_t anchor, std::uint64_t caret);
    // Selects what log bytes position .. position + length - 1 show as in the
    // current mode, and scrolls the first of them into view.
    void SelectBytes(std::uint64_t position, std::uint64_t length);
    // The row that holds `offset`: its first offset and the offset after it.
    std::pair<std::uint64_t, std::uint64_t> RowRange(std::uint64_t offset) const;
    // Cell of the character at `offset` in viewport coordinates (empty when out of sight).
    QRect CharacterRect(std::uint64_t offset) const;
    // Offset nearest to a point of the viewport.
    std::uint64_t OffsetAt(QPoint point) const;
    void EnsureVisible(std::uint64_t offset);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    LogLayout* Shown() const { return layouts_.Shown(); }
    // Layouts not shown and layouts for a new width or encoding catch up a
    // slice per turn of the event loop.
    void QueueCatchUp();
    void CatchUpLayouts();
    void ShowNewLayout();
    // The layouts follow the view's width.
    void FitToWidth();
    struct ScrollPlace {
        bool atEnd;
        std::uint64_t topOffset;  // of the first row in sight
    };
    ScrollPlace CurrentPlace() const;
    void RestorePlace(const ScrollPlace& place);
    // The place as log bytes, which stays right when the text of the log
    // changes (a new encoding), not only its rows.
    struct BytePlace {
        bool atEnd;
        std::uint64_t topByte;  // the first byte of the first row in sight
        std::uint64_t anchorByte;
        std::uint64_t caretByte;
    };
    BytePlace CurrentBytePlace() const;
    void RestoreBytePlace(const BytePlace& place);
    // The size of a cell, from the row painter's font.
    int ColumnWidth() const;
    int RowHeight() const;
    void UpdateScrollBar();
    // How far the view is scrolled sideways, in pixels.
    int ScrolledAcross() const;
    void ScrollToEnd();
    int Columns() const;
    int VisibleRows() const;
    std::uint64_t FirstVisibleRow() const;
    void MoveCaret(std::uint64_t anchor, std::uint64_t caret);

    LogLayoutSet layouts_;
    bool catchUpQueued_ = false;
    std::uint64_t anchor_ = 0;
    std::uint64_t caret_ = 0;
    LogRowPainter rowPainter_;
    ContextMenuHook contextMenuHook_;
};

}  // namespace tarvik
