#include <windows.h>

#include <cstdlib>
#include <system_error>

#include "platform/profile/FileAccess.h"

namespace tarvik::profile {

// Windows has no plain question for this: a file is opened for writing, a
// folder is asked to take a file that goes again when it is closed.
bool MayWrite(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        const std::filesystem::path probe =
            path / (L".tarvik-probe-" + std::to_wstring(::GetCurrentProcessId()));
        handle = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    } else {
        if (attributes & FILE_ATTRIBUTE_READONLY) return false;
        handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (handle == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(handle);
    return true;
}

std::filesystem::path UserConfigBase() {
    const wchar_t* appData = ::_wgetenv(L"APPDATA");
    return appData && *appData ? std::filesystem::path(appData) : std::filesystem::path();
}

bool CreatePrivateFolder(const std::filesystem::path& folder) {
    return ::CreateDirectoryW(folder.c_str(), nullptr) != 0;
}

// GetTempPath gives the user's own temporary folder, which other users
// cannot enter.
std::filesystem::path UserTempFolder() {
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error || temp.empty()) return {};
    return temp / "tarvik";
}

bool OwnFolder(const std::filesystem::path& folder) {
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace tarvik::profile
