#include "MonitorFrm/WindowTarget.h"

#include <QThread>
#include <future>

namespace tarvik {

namespace {

// The answer to one send. Whoever drops the last reference (the queued call
// once it has run, or Qt when it discards the call unrun) releases the
// waiting engine; an unrun call answers 0.
class Reply {
  public:
    std::future<LRESULT> Future() { return promise_.get_future(); }
    void Set(LRESULT result) {
        promise_.set_value(result);
        set_ = true;
    }
    ~Reply() {
        if (!set_) promise_.set_value(0);
    }

  private:
    std::promise<LRESULT> promise_;
    bool set_ = false;
};

}  // namespace

TWindowLink::TWindowLink(TMessageReceiver& receiver, QObject& context)
    : receiver_(&receiver), context_(&context) {}

void TWindowLink::Detach() {
    std::lock_guard lock(mutex_);
    receiver_ = nullptr;
    context_ = nullptr;
}

LRESULT TWindowLink::Deliver(const TMessage& message) {
    TMessageReceiver* receiver = nullptr;
    {
        std::lock_guard lock(mutex_);
        receiver = receiver_;
    }
    // Only the window thread detaches, and this runs on it: the receiver
    // cannot go away during the call.
    return receiver ? receiver->Dispatch(message) : 0;
}

TWindowTarget::TWindowTarget(std::shared_ptr<TWindowLink> link, unsigned run)
    : link_(std::move(link)), run_(run) {}

LRESULT TWindowTarget::SendMessageA(UINT message, WPARAM wParam, LPARAM lParam) {
    const TMessage report{message, wParam, lParam, run_};
    auto reply = std::make_shared<Reply>();
    std::future<LRESULT> answer = reply->Future();
    {
        // The lock keeps the window from going away between the test and the
        // post; it is not held while waiting, so the window thread can always
        // detach.
        std::unique_lock lock(link_->mutex_);
        if (!link_->receiver_) return 0;
        if (link_->context_->thread() == QThread::currentThread()) {
            lock.unlock();
            return link_->Deliver(report);
        }
        QMetaObject::invokeMethod(
            link_->context_, [link = link_, report, reply] { reply->Set(link->Deliver(report)); },
            Qt::QueuedConnection);
    }
    reply.reset();
    return answer.get();
}

}  // namespace tarvik
