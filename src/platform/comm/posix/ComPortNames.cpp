/*
 * Maps COM numbers to Linux device paths and parses COM names. ResolveComPort looks for a
 * dosdevices link first; only without one does it index the list that SerialDevices builds by
 * scanning the dev folder, filtering the names and sorting each group. Nothing is cached, so an
 * unpinned number can stand for another device after one is plugged in or removed.
 */
#include "platform/comm/posix/ComPortNames.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

namespace tarvik::comm {

namespace {

namespace fs = std::filesystem;

struct DeviceGroup {
    std::string_view prefix;
    bool onlyRealUarts;  // ttyS* exist for every possible UART slot; only some have one
};

// The groups in COM order.
constexpr std::array<DeviceGroup, 5> kGroups{{
    {"ttyS", true},
    {"ttyAMA", false},
    {"ttyUSB", false},
    {"ttyACM", false},
    {"rfcomm", false},
}};

std::optional<unsigned> ParseNumber(std::string_view digits) {
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        })) {
        return std::nullopt;
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number too large for unsigned, such as 4294967296 where it has 32 bits, is reported as an
    // error here and gives nothing instead of a wrong value.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::optional<unsigned> NumberAfter(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return std::nullopt;
    // All of the rest must be digits: "ttyUSB3" gives 3, while "ttySAC0" starts with "ttyS" but
    // leaves "AC0" and gives nothing.
    return ParseNumber(name.substr(prefix.size()));
}

// Asks the driver for the UART type; used only when /sys does not describe
// the device (opening a serial device may raise its DTR).
bool DriverReportsUart(const fs::path& device) {
    // O_NONBLOCK keeps open from waiting for a carrier, and O_NOCTTY keeps the device from
    // becoming this process's controlling terminal.
    const int fd = open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    serial_struct info{};
    const bool uart = ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != 0;  // 0: PORT_UNKNOWN
    close(fd);
    return uart;
}

// A ttyS slot has a UART when /sys/class/tty/<name>/type is not 0 (PORT_UNKNOWN).
bool HasUart(const DeviceRoots& roots, const std::string& name) {
    std::ifstream type(roots.sys / "class" / "tty" / name / "type");
    if (!type) return DriverReportsUart(roots.dev / name);
    int value = 0;
    return (type >> value) && value != 0;
}

std::vector<std::string> DeviceNames(const fs::path& dev) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error argument, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(dev, error)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

}  // namespace

std::vector<fs::path> SerialDevices(const DeviceRoots& roots) {
    const std::vector<std::string> names = DeviceNames(roots.dev);
    std::vector<fs::path> devices;
    for (const DeviceGroup& group : kGroups) {
        std::vector<std::pair<unsigned, std::string>> members;
        for (const std::string& name : names) {
            const auto number = NumberAfter(name, group.prefix);
            // HasUart is asked last because it may open the device; names outside the group never
            // reach it.
            if (!number || (group.onlyRealUarts && !HasUart(roots, name))) continue;
            members.emplace_back(*number, name);
        }
        // The number is the first sort key, so ttyUSB2 comes before ttyUSB10, which sorting by
        // name would reverse.
        std::sort(members.begin(), members.end());
        for (const auto& member : members) devices.push_back(roots.dev / member.second);
    }
    return devices;
}

fs::path DosdevicesLink(int number, const fs::path& dosdevicesParent) {
    return dosdevicesParent / "dosdevices" / ("com" + std::to_string(number));
}

std::optional<fs::path> ResolveComPort(int number, const fs::path& dosdevicesParent,
                                       const DeviceRoots& roots) {
    if (number < 1) return std::nullopt;
    if (!dosdevicesParent.empty()) {
        const fs::path link = DosdevicesLink(number, dosdevicesParent);
        std::error_code error;
        // symlink_status looks at the link itself; a check that follows it would miss a link whose
        // device is unplugged and fall through to the list.
        if (fs::exists(fs::symlink_status(link, error))) return link;
    }
    const std::vector<fs::path> devices = SerialDevices(roots);
    const auto index = static_cast<std::size_t>(number - 1);
    if (index >= devices.size()) return std::nullopt;
    // Gaps in device numbers do not count: with only ttyS0, ttyUSB0 and ttyUSB3 listed, COM3 is
    // ttyUSB3.
    return devices[index];
}

std::optional<fs::path> ResolveComPort(int number, const fs::path& dosdevicesParent) {
    return ResolveComPort(number, dosdevicesParent, DeviceRoots{});
}

std::optional<int> ComPortNumber(std::string_view name) {
    constexpr std::string_view kPrefix = "com";
    if (name.size() <= kPrefix.size()) return std::nullopt;
    for (std::size_t i = 0; i < kPrefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) != kPrefix[i]) return std::nullopt;
    }
    const std::string_view digits = name.substr(kPrefix.size());
    // At most nine digits keeps the value at 999999999 or less, so the cast to int cannot
    // overflow; the zero check refuses both "COM0" and "COM01".
    if (digits.front() == '0' || digits.size() > 9) return std::nullopt;
    const auto number = ParseNumber(digits);
    if (!number) return std::nullopt;
    return static_cast<int>(*number);
}

}  // namespace tarvik::comm
