#pragma once

// Which Linux device a COM port number stands for. COMn is the link
// `dosdevices/comn` in a given folder (the settings folder) when that link
// exists, so a user can pin a number to a stable path such as
// /dev/serial/by-id/...; otherwise it is the n-th serial device of the
// machine: the real UARTs (ttyS* that report a UART type, then ttyAMA*),
// then ttyUSB*, ttyACM* and rfcomm*, each group by number.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvik::comm {

// Where the machine's devices and their descriptions are; tests point these
// at a temporary tree.
struct DeviceRoots {
    std::filesystem::path dev = "/dev";
    std::filesystem::path sys = "/sys";
};

// The link that pins COM`number` to a device: dosdevices/com`number` in
// `dosdevicesParent`.
std::filesystem::path DosdevicesLink(int number, const std::filesystem::path& dosdevicesParent);

// The device to open for COM`number` (1 or more), or nothing when no device
// stands for it. A link that exists but points nowhere is still the answer:
// the number stays pinned and opening it fails.
std::optional<std::filesystem::path> ResolveComPort(int number,
                                                    const std::filesystem::path& dosdevicesParent);
std::optional<std::filesystem::path> ResolveComPort(int number,
                                                    const std::filesystem::path& dosdevicesParent,
                                                    const DeviceRoots& roots);

// The machine's serial devices in COM order (COM1 first).
std::vector<std::filesystem::path> SerialDevices(const DeviceRoots& roots = {});

// The number of a port name "COMn" (any case, no leading zeros, n from 1);
// nothing for any other name.
std::optional<int> ComPortNumber(std::string_view name);

}  // namespace tarvik::comm
