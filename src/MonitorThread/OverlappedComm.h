#pragma once

// The holder of the engine's open port: it closes the port when it goes,
// so every way out of the engine's thread body closes it.

#include <functional>
#include <memory>
#include <string_view>

#include "platform/comm/CommPort.h"

namespace tarvik {

class OverlappedComm {
  public:
    using Opener = std::function<std::unique_ptr<comm::CommPort>(std::string_view deviceName)>;
    using Reopener =
        std::function<std::unique_ptr<comm::CommPort>(const comm::PortIdentity& identity)>;

    OverlappedComm() = default;
    ~OverlappedComm() = default;  // the port closes with it
    OverlappedComm(const OverlappedComm&) = delete;
    OverlappedComm& operator=(const OverlappedComm&) = delete;

    // Opens the device through `open`; refuses while a port is open. Tells
    // whether a port is open now.
    bool Open(std::string_view deviceName, const Opener& open) {
        if (port_) return false;
        port_ = open(deviceName);
        return port_ != nullptr;
    }

    // Opens the device of `identity` again after it had gone; refuses while
    // a port is open. Tells whether a port is open now.
    bool Reopen(const comm::PortIdentity& identity, const Reopener& reopen) {
        if (port_) return false;
        port_ = reopen(identity);
        return port_ != nullptr;
    }

    bool IsOpen() const { return port_ != nullptr; }
    void Close() { port_.reset(); }

    comm::CommPort& Port() { return *port_; }

  private:
    std::unique_ptr<comm::CommPort> port_;
};

}  // namespace tarvik
