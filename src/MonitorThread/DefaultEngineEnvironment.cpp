/*
 * Builds the environment through which the engine opens, identifies and finds ports. The lambdas
 * copy the link folder, so they stay valid after the caller's path is gone.
 */
#include "MonitorThread/MonitorThread.h"
#include "platform/profile/SettingsFolder.h"

namespace tarvik {

// Each call creates a new PortClaims object, so environments from separate calls do not hold the
// same one.
EngineEnvironment DefaultEngineEnvironment(const std::filesystem::path& linkFolder) {
    return {
        .openPort =
            [linkFolder](std::string_view deviceName) {
                return comm::OpenCommPort(deviceName, linkFolder);
            },
        .claims = std::make_shared<PortClaims>(kEngineEndBound),
        .identifyPort =
            [linkFolder](std::string_view deviceName) {
                return comm::IdentifyPort(deviceName, linkFolder);
            },
        .findPort = comm::FindPort,
        .reopenPort = comm::OpenIdentifiedPort,
        .otherHolder = comm::OtherHolder,
    };
}

EngineEnvironment DefaultEngineEnvironment() {
    return DefaultEngineEnvironment(profile::SettingsFolder(comm::ExecutableFolder()));
}

}  // namespace tarvik
