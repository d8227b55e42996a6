/*
 * Turns a button into a pressed, described one and back again, keeping the button and its former
 * description in between.
 */
#include "MonitorFrm/RepeatButton.h"

#include <QPushButton>
#include <utility>

namespace tarvik {

void RepeatButton::Press(QPushButton* button, const RepeatPlan& plan) {
    // Must come before the description is saved: pressing the same button twice would otherwise
    // keep the repeat text as its own.
    Release();
    button_ = button;
    description_ = button->accessibleDescription();
    // Comes first because Qt ignores setChecked on a button that is not checkable.
    button->setCheckable(true);
    button->setChecked(true);
    const QString times = plan.count ? QString::fromUtf8("%1 回").arg(*plan.count)
                                     : QString::fromUtf8("停止するまで");
    button->setAccessibleDescription(
        QString::fromUtf8("%1 ms ごとに繰り返し送信中 (%2)。クリックで停止します")
            .arg(plan.intervalMs)
            .arg(times));
}

void RepeatButton::Release() {
    if (!button_) return;
    QPushButton* button = std::exchange(button_, nullptr);
    button->setChecked(false);
    button->setCheckable(false);
    button->setAccessibleDescription(description_);
}

}  // namespace tarvik
