/*
 * Answers a port's modem-line, RTS-toggle and error-counter calls from a state object that the
 * test shares with the driver. The functions here lock the state's mutex around each access, so a
 * test can move lines or add errors while the port is using them.
 */
#include "FakeSerialDriver.h"

#include <cerrno>

namespace tarvik::comm::testing {

unsigned FakeLineState::Lines() const {
    std::lock_guard lock(mutex);
    return lines;
}

void FakeLineState::SetFarEndLine(unsigned line, bool on) {
    std::lock_guard lock(mutex);
    lines = on ? (lines | line) : (lines & ~line);
}

bool FakeLineState::Toggling() const {
    std::lock_guard lock(mutex);
    return toggling;
}

void FakeLineState::CountErrors(const posix::ErrorCounters& more) {
    std::lock_guard lock(mutex);
    counters.frame += more.frame;
    counters.parity += more.parity;
    counters.overrun += more.overrun;
    counters.brk += more.brk;
    counters.bufOverrun += more.bufOverrun;
}

int FakeSerialDriver::GetModemLines(unsigned& lines) {
    lines = state_->Lines();
    return 0;
}

int FakeSerialDriver::SetModemLines(unsigned lines, bool on) {
    // Lines the port sets go into the same mask as the far end's, so Lines() shows both.
    state_->SetFarEndLine(lines, on);
    return 0;
}

int FakeSerialDriver::SetRtsToggle(bool on) {
    std::lock_guard lock(state_->mutex);
    // Without an RS-485 mode the call fails with ENOTTY and leaves the toggling flag as it was.
    if (!state_->rs485) return ENOTTY;
    state_->toggling = on;
    return 0;
}

int FakeSerialDriver::GetErrorCounters(posix::ErrorCounters& counters) {
    std::lock_guard lock(state_->mutex);
    // These are running totals: reading does not reset them, and CountErrors adds to them.
    counters = state_->counters;
    return 0;
}

posix::TtyPortOptions WithFakeLines(std::shared_ptr<FakeLineState> state) {
    posix::TtyPortOptions options;
    // The lambda holds its own shared_ptr, so the state outlives this call and every driver made
    // from these options works on the same one.
    options.makeDriver = [state](int) { return std::make_unique<FakeSerialDriver>(state); };
    return options;
}

}  // namespace tarvik::comm::testing
