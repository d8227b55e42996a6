// The Linux definition of OpenCommPort: "COMn" is resolved to a tty
// (ComPortNames.h), which is then opened exclusively.

#include <string>

#include "platform/comm/CommConstants.h"
#include "platform/comm/CommPort.h"
#include "platform/comm/SystemError.h"
#include "platform/comm/posix/ComPortNames.h"
#include "platform/comm/posix/TtyPort.h"
#include "platform/profile/SettingsFolder.h"

namespace tarvik::comm {

std::unique_ptr<CommPort> OpenCommPort(std::string_view name) {
    const std::string quoted = "\"" + std::string(name) + "\"";
    const auto number = ComPortNumber(name);
    if (!number) {
        SetLastError(ERROR_FILE_NOT_FOUND, quoted + " is not a COM port name.");
        return nullptr;
    }
    const auto device = ResolveComPort(*number, profile::SettingsFolder(ExecutableFolder()));
    if (!device) {
        SetLastError(ERROR_FILE_NOT_FOUND,
                     "No serial device stands for " + quoted + ": there is no dosdevices/com" +
                         std::to_string(*number) +
                         " link in the settings folder and the machine has fewer serial devices.");
        return nullptr;
    }
    return posix::OpenTtyPort(*device);
}

}  // namespace tarvik::comm
