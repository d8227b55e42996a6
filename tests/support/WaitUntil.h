#pragma once

// Test support: the one way a test waits for a state it expects. It waits on
// the state itself, never for a fixed time, and gives up only after
// kPatience, long enough for a loaded machine under a sanitizer, so that only
// a fault runs it out.

#include <chrono>
#include <functional>

namespace tarvik::testsupport {

inline constexpr std::chrono::seconds kPatience{30};
// The same for waits that take milliseconds.
inline constexpr long long kPatienceMs = std::chrono::milliseconds(kPatience).count();

// Calls `condition` until it holds or kPatience has passed; between calls,
// `between` (a millisecond's sleep when empty). Gives whether it held.
bool WaitUntil(const std::function<bool()>& condition, const std::function<void()>& between = {});

}  // namespace tarvik::testsupport
