/*
 * Delivers messages to a queue named by number: a post looks the id up in a process-wide registry,
 * then appends under that queue's own mutex. The registry holds weak references, so it keeps no
 * queue alive, while a post in progress keeps the state until it is done. Closing sets a flag
 * under the mutex, wakes the waiters, unregisters the id and only then hands the leftovers to the
 * discard callback, with no lock held.
 */
#include "platform/messaging/ThreadMessageQueue.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace tarvik {

namespace {

struct QueueState {
    std::function<void(const ThreadMessage&)> discard;
    ThreadId id = 0;
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<ThreadMessage> messages;
    bool closed = false;
};

bool InRange(const ThreadMessage& msg, UINT first, UINT last) {
    return msg.message >= first && msg.message <= last;
}

// Every open queue by its id. Ids count up from 1 and are never given twice,
// so a post meant for an engine that has ended cannot reach a newer one.
class QueueRegistry {
  public:
    ThreadId Add(const std::shared_ptr<QueueState>& queue) {
        std::lock_guard lock(mutex_);
        const ThreadId id = ++lastId_;
        queues_.emplace(id, queue);
        return id;
    }

    void Remove(ThreadId id) {
        std::lock_guard lock(mutex_);
        queues_.erase(id);
    }

    // Null both for an unknown id and for a state that has already been destroyed.
    std::shared_ptr<QueueState> Find(ThreadId id) {
        std::lock_guard lock(mutex_);
        const auto found = queues_.find(id);
        return found == queues_.end() ? nullptr : found->second.lock();
    }

  private:
    std::mutex mutex_;
    ThreadId lastId_ = 0;
    std::unordered_map<ThreadId, std::weak_ptr<QueueState>> queues_;
};

// Never destroyed: an engine given up on at close may still close its queue
// while the program's statics are being destroyed.
QueueRegistry& Registry() {
    static auto* const registry = new QueueRegistry;
    return *registry;
}

}  // namespace

struct ThreadMessageQueue::Impl : QueueState {};

ThreadMessageQueue::ThreadMessageQueue(std::function<void(const ThreadMessage&)> discard)
    : impl_(std::make_shared<Impl>()) {
    impl_->discard = std::move(discard);
    impl_->id = Registry().Add(impl_);
}

ThreadMessageQueue::~ThreadMessageQueue() {
    Close();
}

ThreadId ThreadMessageQueue::Id() const {
    return impl_->id;
}

bool ThreadMessageQueue::PeekMessageA(ThreadMessage& msg, UINT first, UINT last) {
    std::lock_guard lock(impl_->mutex);
    for (auto it = impl_->messages.begin(); it != impl_->messages.end(); ++it) {
        // Messages outside the range keep their place: with 5, 9, 6 queued and a range of 6 to 9,
        // 9 is taken and 5, 6 remain.
        if (InRange(*it, first, last)) {
            msg = *it;
            impl_->messages.erase(it);
            return true;
        }
    }
    return false;
}

bool ThreadMessageQueue::WaitMessage(UINT first, UINT last,
                                     std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(impl_->mutex);
    const auto queued = [&] {
        return std::any_of(impl_->messages.begin(), impl_->messages.end(),
                           [&](const ThreadMessage& msg) { return InRange(msg, first, last); });
    };
    // The condition is tested before the first sleep and after each wake, so an earlier post is
    // not missed. A close ends the wait too, but the result is then false, since Close empties the
    // queue under the same mutex.
    impl_->posted.wait_until(lock, until, [&] { return impl_->closed || queued(); });
    return queued();
}

void ThreadMessageQueue::Close() {
    std::deque<ThreadMessage> left;
    {
        std::lock_guard lock(impl_->mutex);
        // A second call, such as the destructor's after an explicit Close, ends here, so no
        // message is discarded twice.
        if (impl_->closed) return;
        impl_->closed = true;
        left.swap(impl_->messages);
    }
    impl_->posted.notify_all();
    Registry().Remove(impl_->id);
    if (impl_->discard) {
        for (const ThreadMessage& msg : left) impl_->discard(msg);
    }
}

bool PostThreadMessageA(ThreadId id, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto queue = Registry().Find(id);
    if (!queue) return false;
    std::lock_guard lock(queue->mutex);
    // The queue may close between the lookup and this lock; a message appended then would never
    // reach discard.
    if (queue->closed) return false;
    queue->messages.push_back({message, wParam, lParam});
    queue->posted.notify_all();
    return true;
}

}  // namespace tarvik
