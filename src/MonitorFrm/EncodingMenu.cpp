#include "MonitorFrm/EncodingMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QChildEvent>

namespace tarvik {

EncodingMenu::EncodingMenu(QWidget* parent) : QMenu(QString::fromUtf8("文字コード"), parent) {
    setObjectName(QStringLiteral("EncodingMenu"));
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (std::size_t i = 0; i < kTextEncodings.size(); ++i) {
        const TextEncoding encoding = kTextEncodings[i];
        const std::string_view label = TextEncodingLabel(encoding);
        QAction* action =
            addAction(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
        action->setCheckable(true);
        action->setActionGroup(group);
        connect(action, &QAction::triggered, this, [this, encoding] {
            if (encoding == encoding_) return;
            encoding_ = encoding;
            emit EncodingChosen(encoding);
        });
        actions_[i] = action;
    }
    SetEncoding(encoding_);
}

void EncodingMenu::SetEncoding(TextEncoding encoding) {
    encoding_ = encoding;
    ActionOf(encoding)->setChecked(true);
}

QAction* EncodingMenu::ActionOf(TextEncoding encoding) const {
    return actions_[static_cast<std::size_t>(encoding)];
}

void EncodingMenu::ExtendContextMenusOf(QWidget* view) {
    view->installEventFilter(this);
}

bool EncodingMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildPolished) {
        auto* menu = qobject_cast<QMenu*>(static_cast<QChildEvent*>(event)->child());
        if (menu && menu != this) {
            menu->addSeparator();
            menu->addMenu(this);
        }
    }
    return QMenu::eventFilter(watched, event);
}

}  // namespace tarvik
