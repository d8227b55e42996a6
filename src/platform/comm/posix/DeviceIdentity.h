#pragma once

// What the Linux port layer tells a user about a device: one text for the
// device (the label under the port field and every message of the open path
// name it the same way) and the identity of the device a port name stood for
// (PortIdentity.h), found again after the device has gone.

#include <filesystem>
#include <string>

#include "platform/comm/PortIdentity.h"
#include "platform/comm/posix/ComPortNames.h"

namespace tarvik::comm::posix {

// The device as the user knows it: a link (dosdevices/comn, /dev/serial/...)
// by the path it points to (a relative target made whole), anything else by
// its own path.
std::string DeviceText(const std::filesystem::path& device);

// The identity of `device`, the path a port name resolved to. A link the user
// pinned the port name with is the identity itself; otherwise the by-id name
// pointing to the same device, else the by-path name, else the device path.
PortIdentity IdentifyDevice(const std::filesystem::path& device, bool pinnedByLink,
                            const DeviceRoots& roots = {});

// Whether the device of `identity` is back, or another device has taken the
// node the port name stood for.
PortSearch FindDevice(const PortIdentity& identity, const DeviceRoots& roots = {});

}  // namespace tarvik::comm::posix
