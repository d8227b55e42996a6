#pragma once

// Who else holds a serial device: processes that have it open and the lock
// files of the UUCP convention that other serial programs write
// (LCK..<name> with the holder's PID in ASCII), and Tarvik's own lock file.
// A Windows port is held by one program at a time; these give a tty the same
// rule against programs that take no flock and ignore TIOCEXCL.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::comm::posix {

struct DeviceHolder {
    pid_t pid = 0;
    std::string program;             // the process's name, or empty when it cannot be read
    std::filesystem::path lockFile;  // the lock file that names it, or empty when seen in /proc
};

// The folders where serial programs keep their lock files.
std::vector<std::filesystem::path> DefaultLockFolders();

// Another process (not this one) that has `device` open, as far as `proc`
// lets this user see: each /proc/<pid>/fd that can be read. The far end of
// a pseudo-terminal (a process that holds its master) does not count.
std::optional<DeviceHolder> FindProcessHolding(const std::filesystem::path& device,
                                               const std::filesystem::path& proc = "/proc");

// The file name of the lock for `device`: "LCK..ttyUSB0" for /dev/ttyUSB0
// (links resolved first), "LCK..pts_3" for /dev/pts/3.
std::string LockFileName(const std::filesystem::path& device);

// This process's lock file for a device, removed when it goes. Taken in the
// first folder that takes it (replacing a stale one); a folder this user may
// not write to is no error: the device is then held without a lock file.
class UucpLock {
  public:
    UucpLock() = default;
    ~UucpLock();
    UucpLock(UucpLock&& other) noexcept;
    UucpLock& operator=(UucpLock&& other) noexcept;
    UucpLock(const UucpLock&) = delete;
    UucpLock& operator=(const UucpLock&) = delete;

    // Nothing when another live process holds the lock (its holder then,
    // named as `proc` tells).
    static UucpLock Take(const std::filesystem::path& device,
                         const std::vector<std::filesystem::path>& folders,
                         std::optional<DeviceHolder>& holder,
                         const std::filesystem::path& proc = "/proc");

    const std::filesystem::path& Path() const { return path_; }

  private:
    void Release();
    std::filesystem::path path_;
};

// The name of a running process ("cat"), or empty when it cannot be read.
std::string ProgramName(pid_t pid, const std::filesystem::path& proc = "/proc");

}  // namespace tarvik::comm::posix
