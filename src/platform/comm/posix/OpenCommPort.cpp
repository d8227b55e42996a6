// The Linux definition of OpenCommPort: "COMn" is resolved to a tty
// (ComPortNames.h), which is then opened exclusively.

#include <string>

#include "platform/comm/CommConstants.h"
#include "platform/comm/CommPort.h"
#include "platform/comm/SystemError.h"
#include "platform/comm/posix/ComPortNames.h"
#include "platform/comm/posix/PosixError.h"
#include "platform/comm/posix/TtyPort.h"

namespace tarvik::comm {

std::unique_ptr<CommPort> OpenCommPort(std::string_view name) {
    const std::string quoted = "「" + std::string(name) + "」";
    const auto number = ComPortNumber(name);
    if (!number) {
        SetLastError(ERROR_FILE_NOT_FOUND,
                     posix::ProgramText(quoted + " は COM ポートの名前ではありません"));
        return nullptr;
    }
    const auto device = ResolveComPort(*number, ExecutableFolder());
    if (!device) {
        SetLastError(
            ERROR_FILE_NOT_FOUND,
            posix::ProgramText(quoted + " に当たるシリアルデバイスがありません（dosdevices/com" +
                               std::to_string(*number) +
                               " のリンクがなく、この数のシリアルデバイスもありません）"));
        return nullptr;
    }
    return posix::OpenTtyPort(*device);
}

}  // namespace tarvik::comm
