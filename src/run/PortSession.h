#pragma once

// The runner's open port: written to step by step, read as bytes arrive.
// Receiving waits on the port's character event with the caller's deadline,
// so a wait ends within a millisecond or so of the byte that ends it instead
// of at the next turn of a polling cycle.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "MonitorThread/LineSettings.h"
#include "platform/comm/CommPort.h"

namespace tarvik::run {

using Clock = std::chrono::steady_clock;

// The port failed or went away; what() is the port layer's reason in UTF-8.
class PortFault : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class PortSession {
  public:
    using Opener = std::function<std::unique_ptr<comm::CommPort>(std::string_view name)>;
    using Sink = std::function<void(std::span<const std::uint8_t>)>;

    // Opens port `port` exclusively with `settings`; every byte read goes to
    // `sink`. Throws PortFault naming the reason (a holder by its name).
    PortSession(int port, const LineSettings& settings, const Opener& open, Sink sink);
    ~PortSession();
    PortSession(const PortSession&) = delete;
    PortSession& operator=(const PortSession&) = delete;

    void Apply(const LineSettings& settings);

    // Writes all bytes; false when they have not gone by `deadline` (the
    // write is then cancelled).
    bool Write(std::span<const std::uint8_t> bytes, Clock::time_point deadline);

    // Takes in what arrives until `done()` holds (checked after each piece)
    // or `deadline` has passed; tells whether `done()` held.
    bool ReceiveUntil(Clock::time_point deadline, const std::function<bool()>& done);

    void Escape(std::uint32_t function);
    void Purge(std::uint32_t flags);

  private:
    void Drain();
    void AwaitCharacter(Clock::time_point deadline);
    void CancelAll();
    [[noreturn]] void Fail(const std::string& what) const;

    std::unique_ptr<comm::CommPort> port_;
    Sink sink_;
    comm::OVERLAPPED waitRecord_;
    comm::OVERLAPPED readRecord_;
    comm::OVERLAPPED writeRecord_;
    comm::DWORD eventMask_ = 0;
    bool waitPending_ = false;
    std::vector<std::uint8_t> chunk_;
};

}  // namespace tarvik::run
