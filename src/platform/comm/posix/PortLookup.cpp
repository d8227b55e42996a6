// The Linux definitions of what the port layer tells about ports and the
// program beside OpenCommPort.

#include <system_error>

#include "platform/comm/CommPort.h"

namespace tarvik::comm {

namespace fs = std::filesystem;

std::optional<std::string> PortDevice(std::string_view name, const fs::path& linkFolder) {
    const auto identity = IdentifyPort(name, linkFolder);
    if (!identity) return std::nullopt;
    return identity->text;
}

fs::path ExecutableFolder() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : executable.parent_path();
}

}  // namespace tarvik::comm
