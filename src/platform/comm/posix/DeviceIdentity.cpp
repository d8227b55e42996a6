/*
 * Names a serial device in a way that outlasts its node, and later tells whether it is back.
 * IdentifyDevice records the path to reopen and, for a udev name, the node it stood for;
 * FindDevice tests that path first and looks at the old node only when the path leads to no
 * character device.
 */
#include "platform/comm/posix/DeviceIdentity.h"

#include <sys/stat.h>

#include <array>
#include <system_error>

namespace tarvik::comm::posix {

namespace fs = std::filesystem;

namespace {

bool IsCharacterDevice(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// The udev name in `folder` that points to the same device node as `real`.
std::optional<fs::path> NameIn(const fs::path& folder, const fs::path& real) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::error_code resolveError;
        if (fs::canonical(entry.path(), resolveError) == real && !resolveError) {
            return entry.path();
        }
    }
    return std::nullopt;
}

}  // namespace

std::string DeviceText(const fs::path& device) {
    std::error_code error;
    if (!fs::is_symlink(device, error)) return device.string();
    // Only one link is followed, so a pin to a by-id name shows that name and not the node behind
    // it.
    const fs::path target = fs::read_symlink(device, error);
    if (error) return device.string();
    if (target.is_absolute()) return target.string();
    // A link /dev/serial/by-id/x to ../../ttyUSB0 becomes /dev/ttyUSB0.
    return (device.parent_path() / target).lexically_normal().string();
}

PortIdentity IdentifyDevice(const fs::path& device, bool pinnedByLink, const DeviceRoots& roots) {
    if (pinnedByLink) return {DeviceText(device), device, {}, true};
    std::error_code error;
    const fs::path real = fs::canonical(device, error);
    if (!error) {
        const std::array<fs::path, 2> folders{roots.dev / "serial" / "by-id",
                                              roots.dev / "serial" / "by-path"};
        for (const fs::path& folder : folders) {
            if (const auto name = NameIn(folder, real)) return {name->string(), *name, device};
        }
    }
    // With no udev name the node path is the whole identity, so FindDevice takes whatever
    // character device appears there as the same one and never answers Replaced.
    return {device.string(), device, {}};
}

PortSearch FindDevice(const PortIdentity& identity, const DeviceRoots& roots) {
    if (IsCharacterDevice(identity.path)) {
        return {PortPresence::Present, identity.pinned ? DeviceText(identity.path) : identity.text};
    }
    if (identity.formerDevice.empty() || !IsCharacterDevice(identity.formerDevice)) return {};
    const PortIdentity there = IdentifyDevice(identity.formerDevice, false, roots);
    // The identity's name may have come back between the two looks.
    if (there.path == identity.path) return {PortPresence::Present, identity.text};
    return {PortPresence::Replaced, there.text};
}

}  // namespace tarvik::comm::posix
