#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string>

#include "platform/profile/FileContent.h"

namespace tarvik::profile {
namespace {

namespace fs = std::filesystem;

// The file that is really replaced: the target of a symbolic link, so the
// link stays a link.
std::optional<fs::path> ResolveTarget(const fs::path& file) {
    std::error_code error;
    if (!fs::is_symlink(file, error)) return file;
    fs::path target = fs::weakly_canonical(file, error);
    if (error) return std::nullopt;
    return target;
}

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
// usual 0666 less the umask.
int CreateTempFile(const fs::path& target, fs::path& temp) {
    static std::atomic<unsigned> counter{0};
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = folder / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                         std::to_string(counter++) + ".tmp");
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool FillTempFile(int fd, std::string_view content, std::optional<mode_t> mode) {
    const bool ok =
        WriteAll(fd, content) && (!mode || ::fchmod(fd, *mode) == 0) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

}  // namespace

bool ReplaceFileContent(const fs::path& file, std::string_view content) {
    const std::optional<fs::path> target = ResolveTarget(file);
    std::optional<mode_t> mode;
    if (!target || !ExistingMode(*target, mode)) return false;

    fs::path temp;
    const int fd = CreateTempFile(*target, temp);
    if (fd < 0) return false;
    if (FillTempFile(fd, content, mode) && ::rename(temp.c_str(), target->c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

}  // namespace tarvik::profile
