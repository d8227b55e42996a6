#pragma once

// How quickly the window answers a click: while recording, a thread of its
// own clicks a button through the X server at a fixed interval, one click at
// a time, and the window thread records the time from sending the press to
// the end of the button's click handlers. A click left unanswered for
// kGiveUp counts as lost, and the next one is sent.

#include <QObject>
#include <QPoint>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Latencies.h"
#include "XTestPointer.h"

class QPushButton;

namespace tarvik::bench {

class ClickProbe : public QObject {
  public:
    static constexpr std::chrono::seconds kGiveUp{5};

    // The button must be shown; its handlers connected before this probe run first.
    ClickProbe(QPushButton& button, std::chrono::milliseconds interval);
    ~ClickProbe() override;

    // Clicks only while recording (window thread only).
    void SetRecording(bool on);
    const Latencies& Delays() const { return delays_; }
    std::size_t Lost() const { return lost_; }

  private:
    void ClickRepeatedly(QPoint where);
    void Answered();

    static constexpr std::int64_t kNone = 0;
    static std::int64_t Now();

    XTestPointer pointer_;
    std::chrono::milliseconds interval_;
    std::atomic<std::int64_t> pressedAt_{kNone};  // nanoseconds of the click not yet answered
    std::atomic<bool> recording_{false};
    std::atomic<std::size_t> lost_{0};
    Latencies delays_;
    std::mutex mutex_;
    std::condition_variable stopChanged_;
    bool stopping_ = false;
    std::thread clicker_;
};

}  // namespace tarvik::bench
