#include "MonitorFrm/CountPanel.h"

namespace tarvik {

TCountPanel::TCountPanel(const QString& accessibleName, QWidget* parent) : QLabel(parent) {
    // A lowered bevel: dark above and left, light below and right.
    setStyleSheet(QStringLiteral(
        "QLabel { border: 1px solid; border-color: palette(dark) palette(light) palette(light) "
        "palette(dark); padding-right: 2px; }"));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAccessibleName(accessibleName);
}

}  // namespace tarvik
