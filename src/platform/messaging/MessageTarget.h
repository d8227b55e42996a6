#pragma once

// The window as the engine sees it: a target of synchronous sends. A send
// returns once the window thread has handled the message, or at once when the
// window is gone. The window side implements it; tests use recording targets.

#include <memory>

#include "platform/messaging/Message.h"

namespace tarvik {

class MessageTarget {
  public:
    virtual ~MessageTarget() = default;
    virtual LRESULT SendMessageA(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// What the engine holds of its window: shared, so that a send never reaches a
// destroyed object.
using WindowHandle = std::shared_ptr<MessageTarget>;

}  // namespace tarvik
