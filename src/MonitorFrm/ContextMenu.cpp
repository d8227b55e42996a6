/*
 * Answers each request with a menu on the stack: exec blocks until it closes, then the menu is
 * destroyed with the actions it owns. The widget is also the connection's context, so the handler
 * goes with it.
 */
#include "MonitorFrm/ContextMenu.h"

#include <QMenu>
#include <QWidget>

namespace tarvik {

void SetContextMenuBuilder(QWidget* widget, std::function<void(QMenu& menu)> fill) {
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(widget, &QWidget::customContextMenuRequested, widget,
                     [widget, fill = std::move(fill)](const QPoint& position) {
                         QMenu menu(widget);
                         fill(menu);
                         menu.exec(widget->mapToGlobal(position));
                     });
}

}  // namespace tarvik
