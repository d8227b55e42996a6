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

    comm::CommPort& Port() { return *port_; }

  private:
    std::unique_ptr<comm::CommPort> port_;
};

}  // namespace tarvik
