#include "MonitorFrm/WindowTarget.h"

#include <QThread>
#include <future>

namespace tarvik {

// The answer to one send; the first answer releases the waiting engine. The
// queued call answers once it has run, Detach answers 0 for a call not yet
// run, and so does dropping the last reference (Qt discarding the call unrun).
class TSendReply {
  public:
    std::future<LRESULT> Future() { return promise_.get_future(); }
    void Answer(LRESULT result) {
        std::call_once(answered_, [&] { promise_.set_value(result); });
    }
    ~TSendReply() { Answer(0); }

  private:
    std::promise<LRESULT> promise_;
    std::once_flag answered_;
};

TWindowLink::TWindowLink(TMessageReceiver& receiver, QObject& context)
    : receiver_(&receiver), context_(&context) {}

void TWindowLink::Detach() {
    std::vector<std::shared_ptr<TSendReply>> waiting;
    {
        std::lock_guard lock(mutex_);
        receiver_ = nullptr;
        context_ = nullptr;
        for (const auto& reply : waiting_) {
            if (auto alive = reply.lock()) waiting.push_back(std::move(alive));
        }
        waiting_.clear();
    }
    for (const auto& reply : waiting) reply->Answer(0);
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

LRESULT TWindowTarget::Receive(const EngineReport& report) {
    const TMessage message{report, run_};
    auto reply = std::make_shared<TSendReply>();
    std::future<LRESULT> answer = reply->Future();
    {
        // The lock keeps the window from going away between the test and the
        // post; it is not held while waiting, so the window thread can always
        // detach.
        std::unique_lock lock(link_->mutex_);
        if (!link_->receiver_) return 0;
        if (link_->context_->thread() == QThread::currentThread()) {
            lock.unlock();
            return link_->Deliver(message);
        }
        std::erase_if(link_->waiting_, [](const auto& waiting) { return waiting.expired(); });
        link_->waiting_.push_back(reply);
        QMetaObject::invokeMethod(
            link_->context_,
            [link = link_, message, reply] { reply->Answer(link->Deliver(message)); },
            Qt::QueuedConnection);
    }
    reply.reset();
    return answer.get();
}

}  // namespace tarvik
