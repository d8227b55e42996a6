#pragma once

// The progress of one overlapped operation of the tty backend. The caller's
// OVERLAPPED holds it in `backend`; the port holds it while it is pending.
// Every member is guarded by the port's mutex.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/comm/CommTypes.h"
#include "platform/comm/SystemError.h"

namespace tarvik::comm::posix {

struct Operation {
    enum class State { Pending, Done, Failed };

    const void* owner = nullptr;  // the port that started it
    State state = State::Pending;
    DWORD transferred = 0;
    SystemError error;
    std::shared_ptr<Event> event;  // the caller's, signalled on completion

    DWORD* eventMask = nullptr;       // a wait: where the events that ended it go
    std::vector<std::uint8_t> bytes;  // a write: its own copy of the bytes
    std::size_t handed = 0;           // a write: bytes handed to the tty so far
};

}  // namespace tarvik::comm::posix
