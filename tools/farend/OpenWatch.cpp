/*
 * Turns the kernel's inotify records for one path into a list of opens and closes. The constructor
 * sets the watch, and TakeEvents reads until nothing is left.
 */
#include "farend/OpenWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "farend/SystemFailure.h"

namespace tarvik::farend {

// Non-blocking, because TakeEvents reads until EAGAIN and would otherwise hang once the queue is
// empty.
OpenWatch::OpenWatch(const std::string& path)
    : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (inotify_.Get() < 0) ThrowSystemFailure("inotify_init1");
    if (::inotify_add_watch(inotify_.Get(), path.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        ThrowSystemFailure("cannot watch " + path + " for opens");
    }
}

std::vector<PortEvent> OpenWatch::TakeEvents() {
    alignas(inotify_event) std::array<char, 4096> buffer;
    std::vector<PortEvent> events;
    for (;;) {
        ssize_t n = ::read(inotify_.Get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return events;
        if (n <= 0) ThrowSystemFailure("reading inotify events");
        // One read can return several records of different length: each is a fixed header plus
        // `len` bytes of name, so both are needed to reach the next.
        for (ssize_t at = 0; at < n;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + at, sizeof event);
            if (event.mask & IN_OPEN) events.push_back(PortEvent::Opened);
            if (event.mask & IN_CLOSE) events.push_back(PortEvent::Closed);
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
}

}  // namespace tarvik::farend
