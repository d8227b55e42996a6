#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/profile/FileContent.h"

namespace tarvik::profile {
namespace {

namespace fs = std::filesystem;

// A file that exists must be a plain file without the read-only attribute;
// MoveFileEx would refuse to replace a read-only file anyway, this only
// fails before the new file is written.
bool MayReplace(const fs::path& file) {
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND;
    }
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

HANDLE CreateTempFile(const fs::path& target, fs::path& temp) {
    static std::atomic<unsigned> counter{0};
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(L".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = folder / (L"." + target.filename().wstring() + L"." +
                         std::to_wstring(::GetCurrentProcessId()) + L"." +
                         std::to_wstring(counter++) + L".tmp");
        const HANDLE handle = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) {
            return handle;
        }
    }
    return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE handle, std::string_view content) {
    while (!content.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle, content.data(), chunk, &written, nullptr) || written == 0) {
            return false;
        }
        content.remove_prefix(written);
    }
    return true;
}

}  // namespace

bool ReplaceFileContent(const fs::path& file, std::string_view content) {
    std::error_code error;
    const fs::path target = fs::is_symlink(file, error) ? fs::weakly_canonical(file, error) : file;
    if (error || !MayReplace(target)) return false;

    fs::path temp;
    const HANDLE handle = CreateTempFile(target, temp);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool written = WriteAll(handle, content) && ::FlushFileBuffers(handle);
    const bool closed = ::CloseHandle(handle);
    if (written && closed &&
        ::MoveFileExW(temp.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    ::DeleteFileW(temp.c_str());
    return false;
}

}  // namespace tarvik::profile
