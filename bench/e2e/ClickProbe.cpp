/*
 * Two threads share one click slot, pressedAt_: the clicker thread fills it and clicks, and the
 * window thread's handler empties it and books the delay. Taking the press time out atomically
 * means that a click counts as answered or lost, not both.
 */
#include "ClickProbe.h"

#include <pthread.h>

#include <QPushButton>

namespace tarvik::bench {

ClickProbe::ClickProbe(QPushButton& button, std::chrono::milliseconds interval)
    : interval_(interval) {
    connect(&button, &QPushButton::clicked, this, [this] { Answered(); });
    const QPoint where = button.mapToGlobal(button.rect().center());
    clicker_ = std::thread([this, where] { ClickRepeatedly(where); });
}

// Joins before the members are destroyed, because the clicker thread uses pointer_, mutex_ and the
// atomics until it returns.
ClickProbe::~ClickProbe() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopChanged_.notify_all();
    clicker_.join();
}

std::int64_t ClickProbe::Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

void ClickProbe::ClickRepeatedly(QPoint where) {
    pthread_setname_np(pthread_self(), "click-probe");
    pointer_.MoveTo(where.x(), where.y());
    std::unique_lock lock(mutex_);
    // Waiting releases mutex_, so the destructor can set stopping_ and cut the pause short.
    while (!stopChanged_.wait_for(lock, interval_, [this] { return stopping_; })) {
        if (!recording_) continue;
        std::int64_t pending = pressedAt_.load();
        if (pending != kNone) {
            if (Now() - pending < std::chrono::nanoseconds(kGiveUp).count()) continue;
            // Still unanswered: lost, unless the answer came just now.
            if (pressedAt_.compare_exchange_strong(pending, kNone)) ++lost_;
        }
        // Stored before the click goes out, or a quick answer would find kNone and be dropped.
        pressedAt_ = Now();
        pointer_.Click();
    }
}

void ClickProbe::Answered() {
    const std::int64_t pressedAt = pressedAt_.exchange(kNone);
    if (pressedAt == kNone) return;
    if (recording_) delays_.Add(std::chrono::nanoseconds(Now() - pressedAt));
}

void ClickProbe::SetRecording(bool on) {
    recording_ = on;
    // A click sent just before recording stopped is neither answered nor lost.
    if (!on) pressedAt_ = kNone;
}

}  // namespace tarvik::bench
