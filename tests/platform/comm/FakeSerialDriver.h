#pragma once

// Test support: modem-control lines, RS-485 switching and line-error
// counters for a pseudo-terminal, which has none of its own. The test keeps
// the shared state and moves the far end's lines or bumps the counters.

#include <memory>
#include <mutex>

#include "platform/comm/posix/SerialDriver.h"
#include "platform/comm/posix/TtyPort.h"

namespace tarvik::comm::testing {

struct FakeLineState {
    unsigned Lines() const;
    void SetFarEndLine(unsigned line, bool on);
    bool Toggling() const;
    void CountErrors(const posix::ErrorCounters& more);

    mutable std::mutex mutex;
    unsigned lines = posix::kLineCts | posix::kLineDsr;
    bool rs485 = false;  // whether the driver has an RS-485 mode
    bool toggling = false;
    posix::ErrorCounters counters;
};

class FakeSerialDriver final : public posix::SerialDriver {
  public:
    explicit FakeSerialDriver(std::shared_ptr<FakeLineState> state) : state_(std::move(state)) {}

    int GetModemLines(unsigned& lines) override;
    int SetModemLines(unsigned lines, bool on) override;
    int SetRtsToggle(bool on) override;
    int GetErrorCounters(posix::ErrorCounters& counters) override;

  private:
    std::shared_ptr<FakeLineState> state_;
};

// Port options that give the port these fake lines.
posix::TtyPortOptions WithFakeLines(std::shared_ptr<FakeLineState> state);

}  // namespace tarvik::comm::testing
