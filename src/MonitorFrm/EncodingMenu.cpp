/*
 * Builds the submenu as one exclusive group of checkable actions, one per entry of the encoding
 * table, and reports a changed choice through the callback.
 */
#include "MonitorFrm/EncodingMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace tarvik {

void AddEncodingMenu(QMenu& menu, TextEncoding current,
                     const std::function<void(TextEncoding)>& choose) {
    menu.addSeparator();
    QMenu* submenu = menu.addMenu(QString::fromUtf8("文字コード"));
    submenu->setObjectName(QStringLiteral("EncodingMenu"));
    auto* group = new QActionGroup(submenu);
    group->setExclusive(true);
    for (const TextEncoding encoding : kTextEncodings) {
        const std::string_view label = TextEncodingLabel(encoding);
        QAction* action = submenu->addAction(
            QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
        action->setCheckable(true);
        action->setChecked(encoding == current);
        action->setActionGroup(group);
        // The values are captured by copy, because the click comes after this function has
        // returned. Picking the encoding already ticked triggers the action too, so the comparison
        // keeps it from calling `choose`.
        QObject::connect(action, &QAction::triggered, submenu, [choose, encoding, current] {
            if (encoding != current) choose(encoding);
        });
    }
}

}  // namespace tarvik
