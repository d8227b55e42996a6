#pragma once

// The one owner of a window's engines. The window follows one engine at a
// time and forgets it when it stops it or when the engine aborts; the engine
// itself stays here until its thread has ended, so that no engine outlives
// the window and the program never ends while an engine still holds its port.

#include <chrono>
#include <memory>
#include <vector>

#include "MonitorThread/MonitorThread.h"

namespace tarvik {

class EngineOwner {
  public:
    // `endBound`: how long StopAll waits for the engines to end.
    explicit EngineOwner(std::chrono::milliseconds endBound) : endBound_(endBound) {}
    ~EngineOwner();
    EngineOwner(const EngineOwner&) = delete;
    EngineOwner& operator=(const EngineOwner&) = delete;

    // Keeps a new engine, and frees the engines that have ended (the window
    // starts an engine only while it follows none).
    TMonitorThread* Adopt(std::unique_ptr<TMonitorThread> engine);

    // Stops every engine and waits until each has ended, all within the
    // bound; tells whether they all did. An engine that has not ended by then
    // (a driver call that never returns) is left to end with the process,
    // kept where it can still be reached: freeing it would mean waiting for
    // it without end.
    bool StopAll();

  private:
    void FreeEnded();

    std::chrono::milliseconds endBound_;
    std::vector<std::unique_ptr<TMonitorThread>> engines_;
};

}  // namespace tarvik
