#pragma once

// Runs the window thread's event loop, idle between events, until a
// condition holds or a time is up.

#include <chrono>
#include <functional>

namespace tarvik::bench {

// Looks at `done` every `poll`; false when `timeout` passed first.
bool RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                  std::chrono::milliseconds poll = std::chrono::milliseconds(20));
void RunLoopFor(std::chrono::milliseconds duration);

}  // namespace tarvik::bench
