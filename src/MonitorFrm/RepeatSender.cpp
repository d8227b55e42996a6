#include "MonitorFrm/RepeatSender.h"

#include <utility>

namespace tarvik {

TRepeatSender::TRepeatSender(Post post, QObject* parent) : QObject(parent), post_(std::move(post)) {
    // A coarse timer may fire up to 5 % late, which adds up over many sends.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TRepeatSender::Due);
}

void TRepeatSender::Start(QPushButton* button, std::string text, const RepeatPlan& plan) {
    Stop();
    text_ = std::move(text);
    schedule_.Start(plan.count);
    button_.Press(button, plan);
    timer_.start(plan.intervalMs);
    SendNow();
}

void TRepeatSender::Stop() {
    timer_.stop();
    schedule_.Stop();
    button_.Release();
}

void TRepeatSender::WriteEnded(WPARAM ticket) {
    if (schedule_.WriteEnded(ticket)) SendNow();
}

void TRepeatSender::Due() {
    if (schedule_.IntervalPassed()) SendNow();
}

// The button is free as soon as the last send is posted; its write still
// runs its course.
void TRepeatSender::SendNow() {
    if (!schedule_.Repeating()) return;
    if (!post_(text_, schedule_.BeginSend()) || !schedule_.SendPosted()) Stop();
}

}  // namespace tarvik
