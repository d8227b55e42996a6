/*
 * Polls a condition against a steady-clock deadline, and asks once more after it, since the
 * condition may have come to hold during the last pause.
 */
#include "WaitUntil.h"

#include <thread>

namespace tarvik::testsupport {

bool WaitUntil(const std::function<bool()>& condition, const std::function<void()>& between) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        if (between) {
            between();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

}  // namespace tarvik::testsupport
