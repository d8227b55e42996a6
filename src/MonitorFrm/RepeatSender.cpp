#include "MonitorFrm/RepeatSender.h"

#include <QPushButton>
#include <utility>

namespace tarvik {

TRepeatSender::TRepeatSender(Post post, QObject* parent) : QObject(parent), post_(std::move(post)) {
    // A coarse timer may fire up to 5 % late, which adds up over many sends.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TRepeatSender::Due);
}

void TRepeatSender::Start(QPushButton* button, std::string text, const RepeatPlan& plan) {
    Stop();
    button_ = button;
    text_ = std::move(text);
    count_ = plan.count;
    sent_ = 0;
    ShowRepeating(plan);
    timer_.start(plan.intervalMs);
    SendNow();
}

void TRepeatSender::Stop() {
    timer_.stop();
    awaited_ = 0;
    due_ = false;
    if (!button_) return;
    QPushButton* button = std::exchange(button_, nullptr);
    button->setChecked(false);
    button->setCheckable(false);
    button->setAccessibleDescription(description_);
}

void TRepeatSender::WriteEnded(WPARAM ticket) {
    if (ticket == 0 || ticket != awaited_) return;
    awaited_ = 0;
    if (std::exchange(due_, false)) SendNow();
}

void TRepeatSender::Due() {
    if (awaited_ != 0) {
        due_ = true;
        return;
    }
    SendNow();
}

void TRepeatSender::SendNow() {
    if (!button_) return;
    // Awaited before it is posted: a box shown while posting runs the event
    // loop, and a send falling due meanwhile must wait, not post again.
    awaited_ = ++lastTicket_;
    if (!post_(text_, awaited_)) return Stop();
    ++sent_;
    // The last write still runs its course; the button is free at once.
    if (count_ && sent_ >= *count_) Stop();
}

void TRepeatSender::ShowRepeating(const RepeatPlan& plan) {
    description_ = button_->accessibleDescription();
    button_->setCheckable(true);
    button_->setChecked(true);
    const QString times = plan.count ? QString::fromUtf8("%1 回").arg(*plan.count)
                                     : QString::fromUtf8("停止するまで");
    button_->setAccessibleDescription(
        QString::fromUtf8("%1 ms ごとに繰り返し送信中 (%2)。クリックで停止します")
            .arg(plan.intervalMs)
            .arg(times));
}

}  // namespace tarvik
