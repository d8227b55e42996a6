/*
 * Polls from the window thread's event loop every 200 ms; a modal box's nested loop still fires
 * the timer, so Look can close it.
 */
#include "BoxWatch.h"

#include <QApplication>
#include <QMessageBox>

namespace tarvik::bench {

BoxWatch::BoxWatch() {
    connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
    timer_.start(200);
}

void BoxWatch::Look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    const auto* box = qobject_cast<QMessageBox*>(modal);
    seen_.append(box ? box->text() : modal->windowTitle());
    modal->close();
}

}  // namespace tarvik::bench
