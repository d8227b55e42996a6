#pragma once

// The engine thread's own message queue, the stand-in for a Win32 thread
// message queue. It is ready from construction, so a message posted before
// the engine's first look is kept. Posting finds the queue by thread id and
// fails once the queue is closed or gone.

#include <chrono>
#include <functional>
#include <memory>

#include "platform/messaging/Message.h"

namespace tarvik {

class ThreadMessageQueue {
  public:
    // `discard` is called, on the closing thread, for every message still
    // queued when the queue closes, so that payloads it owns are released.
    explicit ThreadMessageQueue(std::function<void(const ThreadMessage&)> discard = {});
    ~ThreadMessageQueue();  // closes
    ThreadMessageQueue(const ThreadMessageQueue&) = delete;
    ThreadMessageQueue& operator=(const ThreadMessageQueue&) = delete;

    ThreadId Id() const;

    // Removes the oldest message whose number lies in first..last and gives
    // it back in `msg`; false at once when there is none.
    bool PeekMessageA(ThreadMessage& msg, UINT first, UINT last);

    // Waits until a message whose number lies in first..last is queued, the
    // queue has closed, or `until` has come; tells whether such a message is
    // there. Takes nothing off the queue.
    bool WaitMessage(UINT first, UINT last, std::chrono::steady_clock::time_point until);

    // From now on every post fails; messages still queued are discarded.
    void Close();

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// Appends a message to the queue of thread `id`. False when no open queue has
// that id; the caller then still owns whatever the message points to.
bool PostThreadMessageA(ThreadId id, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace tarvik
