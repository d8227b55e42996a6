/*
 * Keeps scratch data in a file that is reached through its descriptor alone. CreateTempFile tries
 * the folders in order and hands the first descriptor it gets to a PosixTempFile, which owns it
 * until destroyed. Write and Read pass the offset with each call and do not use the file position,
 * so they can be mixed in any order.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/tempfile/TempFile.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

class PosixTempFile final : public TempFile {
  public:
    explicit PosixTempFile(int fd) : fd_(fd) {}
    // Closing the descriptor also frees the file's space, as no name refers to it. Copying is
    // deleted so that one descriptor is not closed twice.
    ~PosixTempFile() override { ::close(fd_); }
    PosixTempFile(const PosixTempFile&) = delete;
    PosixTempFile& operator=(const PosixTempFile&) = delete;

    TempFileFault Write(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            const ssize_t written =
                ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
            // A signal that arrives before any byte is written is no fault; the same piece is
            // tried again.
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) return FaultOf(errno);
            // A write that takes nothing means there is no room left.
            if (written == 0) return TempFileFault::DiskFull;
            // pwrite may take fewer bytes than asked. If 4096 of 10000 are taken, the next pass
            // writes the other 5904 at offset + 4096.
            bytes = bytes.subspan(static_cast<std::size_t>(written));
            offset += static_cast<std::uint64_t>(written);
        }
        return TempFileFault::None;
    }

    bool Read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        while (!out.empty()) {
            const ssize_t read = ::pread(fd_, out.data(), out.size(), static_cast<off_t>(offset));
            if (read < 0 && errno == EINTR) continue;
            // Zero is the end of the file: the range asked for was not all written, so out may be
            // partly filled when false is returned.
            if (read <= 0) return false;
            out = out.subspan(static_cast<std::size_t>(read));
            offset += static_cast<std::uint64_t>(read);
        }
        return true;
    }

  private:
    static TempFileFault FaultOf(int error) {
        // These three mean no room: a full file system, a used-up quota and a file over the size
        // limit.
        return error == ENOSPC || error == EDQUOT || error == EFBIG ? TempFileFault::DiskFull
                                                                    : TempFileFault::WriteFailed;
    }

    int fd_;
};

// O_TMPFILE makes a file that never has a name; a file system without it gets
// a named file whose name is removed at once.
int OpenUnnamed(const fs::path& folder) {
#ifdef O_TMPFILE
    // With O_TMPFILE the path is the folder itself. Any failure, not just missing support, falls
    // through to the named file.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    // mkostemp puts the chosen name over the six X's, so it needs a writable string, and unlink
    // then gets the real name.
    std::string name = (folder / "tarvik-log-XXXXXX").string();
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named < 0) return -1;
    ::unlink(name.c_str());
    return named;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    // A null pointer must not reach std::string, so an unset variable reads as empty, and callers
    // treat both alike.
    return value != nullptr ? value : "";
}

}  // namespace

std::unique_ptr<TempFile> CreateTempFile(const std::vector<fs::path>& folders) {
    for (const fs::path& folder : folders) {
        std::error_code ignored;
        // The result is not needed: if the folder is still missing, OpenUnnamed fails and the next
        // one is tried.
        fs::create_directories(folder, ignored);
        const int fd = OpenUnnamed(folder);
        if (fd >= 0) return std::make_unique<PosixTempFile>(fd);
    }
    return nullptr;
}

std::vector<fs::path> TempFileFolders() {
    std::vector<fs::path> folders;
    if (const std::string tmp = Environment("TMPDIR"); !tmp.empty()) folders.emplace_back(tmp);
    if (const std::string cache = Environment("XDG_CACHE_HOME"); !cache.empty()) {
        folders.push_back(fs::path(cache) / "tarvik");
    } else if (const std::string home = Environment("HOME"); !home.empty()) {
        // HOME counts only when XDG_CACHE_HOME is unset or empty. With none of the variables set
        // the list is empty and CreateTempFile returns null.
        folders.push_back(fs::path(home) / ".cache" / "tarvik");
    }
    return folders;
}

}  // namespace tarvik
