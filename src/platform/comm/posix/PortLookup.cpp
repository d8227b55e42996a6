// The Linux definitions of what the port layer tells about ports and the
// program beside OpenCommPort.

#include <system_error>

#include "platform/comm/CommPort.h"
#include "platform/comm/posix/ComPortNames.h"

namespace tarvik::comm {

namespace fs = std::filesystem;

std::optional<std::string> PortDevice(std::string_view name, const fs::path& linkFolder) {
    const auto number = ComPortNumber(name);
    if (!number) return std::nullopt;
    const auto device = ResolveComPort(*number, linkFolder);
    if (!device) return std::nullopt;
    // A dosdevices link is shown by the device it points to.
    std::error_code error;
    if (!fs::is_symlink(*device, error)) return device->string();
    const fs::path target = fs::read_symlink(*device, error);
    return (error ? *device : target).string();
}

fs::path ExecutableFolder() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : executable.parent_path();
}

}  // namespace tarvik::comm
