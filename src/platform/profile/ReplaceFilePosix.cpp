#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string>

#include "platform/profile/FileContent.h"
#include "platform/profile/InPlaceRewrite.h"
#include "platform/profile/TempFileName.h"

namespace tarvik::profile {
namespace {

namespace fs = std::filesystem;

bool HasWriteBit(mode_t mode) {
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// The permission bits of the existing file, or nothing when there is none.
// Fails for something that is not a regular file and for a file that is
// read-only. Root may write any file, so the write bits are checked too, as
// a read-only file on Windows refuses every user.
bool ExistingMode(const fs::path& file, std::optional<mode_t>& mode) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISREG(info.st_mode)) return false;
    if (!HasWriteBit(info.st_mode) || ::access(file.c_str(), W_OK) != 0) return false;
    mode = info.st_mode & 07777;
    return true;
}

// A process we may not signal (EPERM) is alive too.
bool ProcessAlive(unsigned long processId) {
    const auto pid = static_cast<pid_t>(processId);
    if (pid <= 0 || static_cast<unsigned long>(pid) != processId) return false;
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A new file beside the target, created exclusively; a new file gets the
// usual 0666 less the umask. On failure errno tells why.
int CreateTempFile(const fs::path& target, fs::path& temp) {
    static std::atomic<unsigned> counter{0};
    const auto self = static_cast<unsigned long>(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = TempFileName(target, self, counter++);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool FillAndClose(int fd, std::string_view content, std::optional<mode_t> mode) {
    const bool ok =
        WriteAll(fd, content) && (!mode || ::fchmod(fd, *mode) == 0) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool FolderRefusesNewFiles(int error) {
    return error == EACCES || error == EPERM;
}

}  // namespace

bool ReplaceFileContent(const fs::path& file, std::string_view content) {
    const std::optional<fs::path> target = ResolveLinkTarget(file);
    std::optional<mode_t> mode;
    if (!target || !ExistingMode(*target, mode)) return false;

    // A rewrite in place that a kill cut short is finished first, so that
    // its journal cannot later put older content over this one.
    FinishInterruptedRewrite(*target);
    RemoveStaleTempFiles(*target, ProcessAlive);
    fs::path temp;
    const int fd = CreateTempFile(*target, temp);
    if (fd < 0) return mode && FolderRefusesNewFiles(errno) && RewriteInPlace(*target, content);
    if (FillAndClose(fd, content, mode) && ::rename(temp.c_str(), target->c_str()) == 0) {
        return true;
    }
    ::unlink(temp.c_str());
    return false;
}

}  // namespace tarvik::profile
