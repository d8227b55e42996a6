/*
 * Sits as an event filter on the view's viewport and, while recording, counts its paints and keeps
 * the longest time between two marks.
 */
#include "PaintWatch.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

namespace tarvik::bench {

PaintWatch::PaintWatch(QAbstractScrollArea& view) : view_(view) {
    view_.viewport()->installEventFilter(this);
}

void PaintWatch::StartRecording() {
    recording_ = true;
    last_ = Clock::now();
}

void PaintWatch::StopRecording() {
    // Closes the last gap, so a view that stopped painting before the end still shows in
    // longestGap_.
    Mark(Clock::now());
    recording_ = false;
}

void PaintWatch::Mark(Clock::time_point now) {
    longestGap_ = std::max(longestGap_, now - last_);
    last_ = now;
}

bool PaintWatch::eventFilter(QObject* watched, QEvent* event) {
    if (recording_ && watched == view_.viewport() && event->type() == QEvent::Paint) {
        Mark(Clock::now());
        ++paints_;
        const QScrollBar* bar = view_.verticalScrollBar();
        if (bar->value() == bar->maximum()) ++paintsAtEnd_;
    }
    // The event goes on to the viewport, which still has to paint.
    return false;
}

}  // namespace tarvik::bench
