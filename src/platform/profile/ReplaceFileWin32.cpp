#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/profile/FileContent.h"
#include "platform/profile/InPlaceRewrite.h"
#include "platform/profile/TempFileName.h"

namespace tarvik::profile {
namespace {

namespace fs = std::filesystem;

// A file that exists must be a plain file without the read-only attribute;
// MoveFileEx would refuse to replace a read-only file anyway, this only
// fails before the new file is written.
bool MayReplace(const fs::path& file, bool& exists) {
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

// A process that cannot be opened for lack of rights is alive too.
bool ProcessAlive(unsigned long processId) {
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
    if (process == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
}

// On failure GetLastError tells why.
HANDLE CreateTempFile(const fs::path& target, fs::path& temp) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = TempFileName(target, ::GetCurrentProcessId(), counter++);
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

bool FillAndClose(HANDLE handle, std::string_view content) {
    const bool written = WriteAll(handle, content) && ::FlushFileBuffers(handle);
    return ::CloseHandle(handle) && written;
}

}  // namespace

bool ReplaceFileContent(const fs::path& file, std::string_view content) {
    const std::optional<fs::path> target = ResolveLinkTarget(file);
    bool exists = false;
    if (!target || !MayReplace(*target, exists)) return false;

    // A rewrite in place that a kill cut short is finished first, so that
    // its journal cannot later put older content over this one.
    FinishInterruptedRewrite(*target);
    RemoveStaleTempFiles(*target, ProcessAlive);
    fs::path temp;
    const HANDLE handle = CreateTempFile(*target, temp);
    if (handle == INVALID_HANDLE_VALUE) {
        return exists && ::GetLastError() == ERROR_ACCESS_DENIED &&
               RewriteInPlace(*target, content);
    }
    if (FillAndClose(handle, content) &&
        ::MoveFileExW(temp.c_str(), target->c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    ::DeleteFileW(temp.c_str());
    return false;
}

}  // namespace tarvik::profile
