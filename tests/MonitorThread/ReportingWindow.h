#pragma once

// A window for engine tests on real ports: it keeps the received bytes and
// the last status text, counts the line statuses, and lets the test wait for
// them (with the tests' one patience limit).

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

#include "MonitorThread/CommMessages.h"

namespace tarvik::test {

class ReportingWindow : public ReportTarget {
  public:
    // Waits until `count` bytes have arrived; false when they did not in time.
    bool WaitForBytes(std::size_t count);
    // Waits until the last status text is `utf8` (as CP932).
    bool WaitForText(const std::string& utf8);
    // Waits until the engine has sent a line status; false when it ended instead.
    bool WaitForCycling();
    ByteBuffer Received();
    bool Aborted();

  protected:
    LRESULT Receive(const EngineReport& report) override;

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    ByteBuffer received_;
    std::string lastText_;
    int statusReports_ = 0;
    bool aborted_ = false;
};

}  // namespace tarvik::test
