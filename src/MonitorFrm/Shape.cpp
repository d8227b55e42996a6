/*
 * Draws a lamp and keeps its spoken state in step with its colour.
 */
#include "MonitorFrm/Shape.h"

#include <QPainter>

namespace tarvik {

TShape::TShape(const QString& hint, QWidget* parent) : QWidget(parent) {
    setToolTip(hint);
    setAccessibleName(hint);
    setFixedSize(18, 18);
    // Needed here because SetBrushColor returns early for the initial grey and would leave the
    // description empty.
    UpdateDescription();
}

void TShape::SetBrushColor(const QColor& colour) {
    if (colour == brush_) return;
    brush_ = colour;
    update();
    UpdateDescription();
}

void TShape::UpdateDescription() {
    setAccessibleDescription(brush_ == clYellow ? QString::fromUtf8("点灯")
                                                : QString::fromUtf8("消灯"));
}

void TShape::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(brush_);
    // A one-pixel pen paints one pixel beyond the rectangle's width and height; without the -1 the
    // right and bottom edges would be cut off.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace tarvik
