/*
 * Nests a QEventLoop whose poll timer tests the condition, so events keep being handled while the
 * caller waits.
 */
#include "EventLoopWait.h"

#include <QEventLoop>
#include <QTimer>

namespace tarvik::bench {

bool RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                  std::chrono::milliseconds poll) {
    if (done()) return true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    QEventLoop loop;
    QTimer check;
    bool met = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        // The condition is tested before the deadline, so one that comes true at the last tick
        // still counts as met.
        met = done();
        if (met || std::chrono::steady_clock::now() >= deadline) loop.quit();
    });
    check.start(poll);
    loop.exec();
    return met;
}

void RunLoopFor(std::chrono::milliseconds duration) {
    RunLoopUntil([] { return false; }, duration, duration);
}

}  // namespace tarvik::bench
