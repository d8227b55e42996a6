#include <thread>

#include "MonitorThread/MonitorThread.h"

namespace tarvik {

EngineEnvironment DefaultEngineEnvironment() {
    return {
        [](std::string_view deviceName) { return comm::OpenCommPort(deviceName); },
        [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
        std::make_shared<PortClaims>(kEngineEndBound),
    };
}

}  // namespace tarvik
