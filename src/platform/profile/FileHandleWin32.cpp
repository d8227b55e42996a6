#include <windows.h>

#include <algorithm>
#include <array>
#include <utility>

#include "platform/profile/FileHandle.h"

namespace tarvik::profile {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The lock is one byte far past any settings file's end: Windows locks are
// mandatory, and a lock on the content would make other readers fail
// instead of wait.
constexpr DWORD kLockOffsetHigh = 0x40000000;

HANDLE Native(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t Stored(HANDLE handle) {
    return reinterpret_cast<std::intptr_t>(handle);
}

OVERLAPPED LockPlace() {
    OVERLAPPED place{};
    place.OffsetHigh = kLockOffsetHigh;
    return place;
}

bool MoveToStart(HANDLE handle) {
    return ::SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN) != 0;
}

}  // namespace

FileHandle FileHandle::OpenExisting(const std::filesystem::path& file, bool forWriting) {
    const DWORD access = forWriting ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    return FileHandle(Stored(::CreateFileW(file.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr)));
}

// The user's own folders (%APPDATA%, %TEMP%) are not open to other users, so
// a new file there is private without a security descriptor of its own.
FileHandle FileHandle::CreatePrivate(const std::filesystem::path& file) {
    return FileHandle(Stored(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
}

FileHandle FileHandle::OpenOwn(const std::filesystem::path& file) {
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        return {};
    }
    return OpenExisting(file, false);
}

bool FileHandle::Lock(bool exclusive) {
    OVERLAPPED place = LockPlace();
    return ::LockFileEx(Native(handle_), exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, 1, 0,
                        &place) != 0;
}

void FileHandle::Unlock() {
    OVERLAPPED place = LockPlace();
    ::UnlockFileEx(Native(handle_), 0, 1, 0, &place);
}

std::optional<std::string> FileHandle::ReadAll() {
    if (!MoveToStart(Native(handle_))) return std::nullopt;
    std::string content;
    std::array<char, 64 * 1024> chunk;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(Native(handle_), chunk.data(), static_cast<DWORD>(chunk.size()), &got,
                        nullptr)) {
            return std::nullopt;
        }
        if (got == 0) return content;
        content.append(chunk.data(), got);
    }
}

bool FileHandle::WriteFromStart(std::string_view content) {
    if (!MoveToStart(Native(handle_))) return false;
    while (!content.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min(content.size(), kWritePiece));
        DWORD written = 0;
        if (!::WriteFile(Native(handle_), content.data(), chunk, &written, nullptr) ||
            written == 0) {
            return false;
        }
        content.remove_prefix(written);
    }
    return true;
}

bool FileHandle::CutAt(std::uint64_t size) {
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFilePointerEx(Native(handle_), end, nullptr, FILE_BEGIN) &&
           ::SetEndOfFile(Native(handle_));
}

bool FileHandle::Flush() {
    return ::FlushFileBuffers(Native(handle_)) != 0;
}

bool FileHandle::Close() {
    if (handle_ == kClosed) return true;
    return ::CloseHandle(Native(std::exchange(handle_, kClosed))) != 0;
}

// NTFS keeps its names in its own journal; there is no folder to flush.
bool FlushFolder(const std::filesystem::path&) {
    return true;
}

}  // namespace tarvik::profile
