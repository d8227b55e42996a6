/*
 * A thread of the probe's own posts stamped events to the probe, and Qt delivers them to
 * customEvent in the thread the probe lives in, so a stamp's age there is the time spent queued.
 * mutex_ guards stopping_ alone.
 */
#include "EventLoopProbe.h"

#include <pthread.h>

#include <QCoreApplication>
#include <QEvent>

namespace tarvik::bench {
namespace {

const auto kStampedEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class StampedEvent : public QEvent {
  public:
    StampedEvent() : QEvent(kStampedEvent), postedAt(Clock::now()) {}
    const Clock::time_point postedAt;
};

}  // namespace

EventLoopProbe::EventLoopProbe(std::chrono::milliseconds interval)
    : interval_(interval), poster_([this] { Post(); }) {}

EventLoopProbe::~EventLoopProbe() {
    {
        // Set under the lock so the poster cannot miss it between testing the predicate and going
        // to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopChanged_.notify_all();
    poster_.join();
}

void EventLoopProbe::Post() {
    pthread_setname_np(pthread_self(), "loop-probe");
    std::unique_lock lock(mutex_);
    while (!stopChanged_.wait_for(lock, interval_, [this] { return stopping_; })) {
        QCoreApplication::postEvent(this, new StampedEvent);
    }
}

void EventLoopProbe::customEvent(QEvent* event) {
    if (event->type() != kStampedEvent || !recording_) return;
    delays_.Add(Clock::now() - static_cast<StampedEvent*>(event)->postedAt);
}

}  // namespace tarvik::bench
