#pragma once

// How quickly the window thread's event loop answers: a thread of its own
// posts an event stamped with the time at a fixed interval, and the window
// thread records how long each waited before it was handled.

#include <QObject>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Latencies.h"

namespace tarvik::bench {

class EventLoopProbe : public QObject {
  public:
    explicit EventLoopProbe(std::chrono::milliseconds interval);
    ~EventLoopProbe() override;

    // Only events handled while recording count (window thread only).
    void SetRecording(bool on) { recording_ = on; }
    const Latencies& Delays() const { return delays_; }

  protected:
    void customEvent(QEvent* event) override;

  private:
    void Post();

    std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::condition_variable stopChanged_;
    bool stopping_ = false;
    bool recording_ = false;
    Latencies delays_;
    std::thread poster_;
};

}  // namespace tarvik::bench
