// The Linux definition of OpenCommPort: "COMn" is resolved to a tty
// (ComPortNames.h), which is then opened exclusively.

#include <string>

#include "platform/comm/CommConstants.h"
#include "platform/comm/CommPort.h"
#include "platform/comm/SystemError.h"
#include "platform/comm/posix/ComPortNames.h"
#include "platform/comm/posix/PortMessages.h"
#include "platform/comm/posix/PosixError.h"
#include "platform/comm/posix/TtyPort.h"
#include "platform/profile/SettingsFolder.h"

namespace tarvik::comm {

std::unique_ptr<CommPort> OpenCommPort(std::string_view name) {
    const auto number = ComPortNumber(name);
    if (!number) {
        SetLastError(ERROR_FILE_NOT_FOUND,
                     posix::ProgramText(posix::messages::NotAComPortName(name)));
        return nullptr;
    }
    const auto device = ResolveComPort(*number, profile::SettingsFolder(ExecutableFolder()));
    if (!device) {
        SetLastError(ERROR_FILE_NOT_FOUND,
                     posix::ProgramText(posix::messages::NoDeviceForPort(name, *number)));
        return nullptr;
    }
    return posix::OpenTtyPort(*device);
}

}  // namespace tarvik::comm
