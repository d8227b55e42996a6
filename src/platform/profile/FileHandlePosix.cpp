/*
 * Does the file work with POSIX calls on the descriptor in handle_; a failed open gives -1, which
 * equals kClosed, so the object is then simply not open. Reads and writes pass their own offsets,
 * so ReadAll and WriteFromStart can follow each other without seeking. Writing does not shorten
 * the file: shorter content needs CutAt afterwards.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "platform/profile/FileHandle.h"

namespace tarvik::profile {
namespace {

int Fd(std::intptr_t handle) {
    return static_cast<int>(handle);
}

}  // namespace

FileHandle FileHandle::OpenExisting(const std::filesystem::path& file, bool forWriting) {
    return FileHandle(::open(file.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC));
}

FileHandle FileHandle::CreatePrivate(const std::filesystem::path& file) {
    return FileHandle(
        ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

FileHandle FileHandle::OpenOwn(const std::filesystem::path& file) {
    FileHandle opened(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    // Type and owner are asked of the open descriptor, not of the path, so the file checked is the
    // file read.
    if (opened && (::fstat(Fd(opened.handle_), &info) != 0 || !S_ISREG(info.st_mode) ||
                   info.st_uid != ::geteuid())) {
        return {};
    }
    return opened;
}

bool FileHandle::Lock(bool exclusive) {
    while (::flock(Fd(handle_), exclusive ? LOCK_EX : LOCK_SH) != 0) {
        // A signal can break off the wait, which then starts again; other errors end it with
        // false.
        if (errno != EINTR) return false;
    }
    return true;
}

void FileHandle::Unlock() {
    ::flock(Fd(handle_), LOCK_UN);
}

std::optional<std::string> FileHandle::ReadAll() {
    std::string content;
    std::array<char, 64 * 1024> chunk;
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(Fd(handle_), chunk.data(), chunk.size(), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return content;
        content.append(chunk.data(), static_cast<std::size_t>(got));
        offset += got;
    }
}

bool FileHandle::WriteFromStart(std::string_view content) {
    for (off_t offset = 0; !content.empty();) {
        const ssize_t written =
            ::pwrite(Fd(handle_), content.data(), std::min(content.size(), kWritePiece), offset);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        // A write may take less than asked: of 100,000 bytes the first call offers 65,536, and if
        // 40,000 are taken, the next starts at offset 40,000 with 60,000 left.
        content.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return true;
}

bool FileHandle::CutAt(std::uint64_t size) {
    return ::ftruncate(Fd(handle_), static_cast<off_t>(size)) == 0;
}

bool FileHandle::Flush() {
    return ::fsync(Fd(handle_)) == 0;
}

bool FileHandle::Close() {
    if (handle_ == kClosed) return true;
    // Marked closed whatever the result, so a failed close is not repeated on a number that may
    // already belong to another file.
    return ::close(Fd(std::exchange(handle_, kClosed))) == 0;
}

bool FlushFolder(const std::filesystem::path& folder) {
    // Opening a folder for reading is enough to flush it.
    FileHandle opened = FileHandle::OpenExisting(folder, false);
    return opened && opened.Flush() && opened.Close();
}

}  // namespace tarvik::profile
