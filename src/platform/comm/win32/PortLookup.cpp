// The Windows definitions of what the port layer tells about ports and the
// program beside OpenCommPort.

#include <windows.h>

#include <string>

#include "platform/comm/CommPort.h"

namespace tarvik::comm {

namespace {

std::wstring Widen(std::string_view text) {
    const int size = static_cast<int>(text.size());
    const int wideSize = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), wideSize);
    return wide;
}

std::string Narrow(std::wstring_view wide) {
    const int size = static_cast<int>(wide.size());
    const int outSize =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(outSize), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), outSize, nullptr, nullptr);
    return out;
}

// Calls `fill(buffer, capacity)`, which returns the characters it wrote (0 on
// failure, `capacity` or more when the buffer was too small), with a growing
// buffer until the answer fits.
template <typename Fill>
std::wstring GrowingCall(Fill fill) {
    for (DWORD capacity = MAX_PATH;; capacity *= 2) {
        std::wstring buffer(capacity, L'\0');
        const DWORD written = fill(buffer.data(), capacity);
        if (written == 0 && ::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
        if (written != 0 && written < capacity) return buffer.substr(0, written);
        if (capacity >= 32768 * 2) return {};
    }
}

// Whether the device a mapped COM name stands for is there. Windows takes the
// name away with the device; Wine keeps it, mapped to a placeholder device of
// its own that opens but answers nothing, when the dosdevices link behind the
// name points nowhere. Asking for the attributes of the device path tells the
// two apart there: ERROR_BAD_DEV_TYPE for the placeholder, where a reachable
// port gives ERROR_INVALID_PARAMETER (as seen under Wine 8). Any answer other
// than one that names nothing there counts as present, so that no driver's
// own answer keeps a device from being found.
bool DeviceThere(std::string_view name) {
    const std::wstring path = Widen(std::string(R"(\\.\)") + std::string(name));
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const ::DWORD code = ::GetLastError();
    return code != ERROR_BAD_DEV_TYPE && code != ERROR_FILE_NOT_FOUND &&
           code != ERROR_PATH_NOT_FOUND;
}

}  // namespace

std::optional<std::string> PortDevice(std::string_view name, const std::filesystem::path&) {
    if (name.empty()) return std::nullopt;  // an empty name would list every device
    const std::wstring wideName = Widen(name);
    // The answer is a list of strings, each ended by a null; the first is the
    // mapping in force.
    const std::wstring targets = GrowingCall([&](wchar_t* buffer, DWORD capacity) {
        return ::QueryDosDeviceW(wideName.c_str(), buffer, capacity);
    });
    const std::wstring first = targets.substr(0, targets.find(L'\0'));
    if (first.empty() || !DeviceThere(name)) return std::nullopt;
    return Narrow(first);
}

// The driver of an adapter keeps its COM name, so the name is the identity.
std::optional<PortIdentity> IdentifyPort(std::string_view name, const std::filesystem::path&) {
    if (!PortDevice(name, {})) return std::nullopt;
    return PortIdentity{std::string(name), std::filesystem::path(name), {}};
}

// Under Wine the COM name stands for its dosdevices/comn link, so a new
// target under the same link is found as the same port.
PortSearch FindPort(const PortIdentity& identity) {
    if (!PortDevice(identity.text, {})) return {};
    return {PortPresence::Present, identity.text};
}

std::optional<std::string> OtherHolder(const PortIdentity&) {
    return std::nullopt;
}

std::filesystem::path ExecutableFolder() {
    const std::wstring executable = GrowingCall([](wchar_t* buffer, DWORD capacity) {
        return ::GetModuleFileNameW(nullptr, buffer, capacity);
    });
    return std::filesystem::path(executable).parent_path();
}

}  // namespace tarvik::comm
