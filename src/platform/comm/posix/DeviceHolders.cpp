#include "platform/comm/posix/DeviceHolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

namespace tarvik::comm::posix {

namespace fs = std::filesystem;

namespace {

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Whether process `pid` exists (one of another user answers EPERM).
bool Alive(pid_t pid) {
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// The number of a pseudo-terminal's slave (/dev/pts/3 gives 3), or nothing.
std::optional<long> PseudoTerminalIndex(const fs::path& device) {
    std::error_code error;
    const fs::path real = fs::canonical(device, error);
    if (error || real.parent_path() != "/dev/pts") return std::nullopt;
    const std::string name = real.filename().string();
    if (!AllDigits(name)) return std::nullopt;
    return std::stol(name);
}

// Whether descriptor `fd` of the process is the master of pseudo-terminal
// `index` (its fdinfo names the index).
bool IsMasterOf(const fs::path& processFolder, const std::string& fd, long index) {
    std::error_code error;
    const fs::path target = fs::read_symlink(processFolder / "fd" / fd, error);
    if (error || target.filename() != "ptmx") return false;
    std::ifstream info(processFolder / "fdinfo" / fd);
    for (std::string line; std::getline(info, line);) {
        if (line.rfind("tty-index:", 0) == 0) {
            const std::string value = line.substr(line.find_first_not_of(" \t", 10));
            return AllDigits(value) && std::stol(value) == index;
        }
    }
    return false;
}

// Whether the process has the device open as a user of the line. The far
// end of a pseudo-terminal holds its master as well as, often, its slave
// (so that the line stays up): it is the other end of the line, not another
// user of this end.
bool UsesDevice(const fs::path& processFolder, dev_t device, std::optional<long> ptyIndex) {
    const fs::path fdFolder = processFolder / "fd";
    DIR* folder = opendir(fdFolder.c_str());
    if (folder == nullptr) return false;  // another user's process, or gone
    bool holdsDevice = false;
    bool holdsMaster = false;
    while (const dirent* entry = readdir(folder)) {
        if (!AllDigits(entry->d_name)) continue;
        struct stat target {};
        if (fstatat(dirfd(folder), entry->d_name, &target, 0) != 0 || !S_ISCHR(target.st_mode)) {
            continue;
        }
        if (target.st_rdev == device) holdsDevice = true;
        if (ptyIndex && IsMasterOf(processFolder, entry->d_name, *ptyIndex)) holdsMaster = true;
    }
    closedir(folder);
    return holdsDevice && !holdsMaster;
}

// The PID a lock file holds: ASCII digits (blanks around them allowed), or
// the binary int of older programs; 0 when it holds neither.
pid_t ReadLockPid(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    const auto first = content.find_first_not_of(" \t\r\n");
    if (first != std::string::npos) {
        const auto last = content.find_last_not_of(" \t\r\n");
        const std::string digits = content.substr(first, last - first + 1);
        if (AllDigits(digits) && digits.size() < 10) return static_cast<pid_t>(std::stol(digits));
    }
    if (content.size() == sizeof(int)) {
        int pid = 0;
        std::memcpy(&pid, content.data(), sizeof pid);
        return static_cast<pid_t>(pid);
    }
    return 0;
}

std::optional<DeviceHolder> LiveHolderOf(const fs::path& file, const fs::path& proc) {
    const pid_t pid = ReadLockPid(file);
    if (pid == getpid() || !Alive(pid)) return std::nullopt;
    return DeviceHolder{pid, ProgramName(pid, proc), file};
}

}  // namespace

std::vector<fs::path> DefaultLockFolders() {
    return {"/var/lock", "/run/lock"};
}

std::string ProgramName(pid_t pid, const fs::path& proc) {
    std::ifstream in(proc / std::to_string(pid) / "comm");
    std::string name;
    std::getline(in, name);
    return name;
}

std::optional<DeviceHolder> FindProcessHolding(const fs::path& device, const fs::path& proc) {
    struct stat wanted {};
    if (stat(device.c_str(), &wanted) != 0 || !S_ISCHR(wanted.st_mode)) return std::nullopt;
    const std::string self = std::to_string(getpid());
    const auto ptyIndex = PseudoTerminalIndex(device);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(proc, error)) {
        const std::string name = entry.path().filename().string();
        if (!AllDigits(name) || name == self) continue;
        if (UsesDevice(entry.path(), wanted.st_rdev, ptyIndex)) {
            const auto pid = static_cast<pid_t>(std::stol(name));
            return DeviceHolder{pid, ProgramName(pid, proc), {}};
        }
    }
    return std::nullopt;
}

std::string LockFileName(const fs::path& device) {
    std::error_code error;
    fs::path real = fs::canonical(device, error);
    if (error) real = device;
    const fs::path relative = real.lexically_relative("/dev");
    std::string name = !relative.empty() && *relative.begin() != ".." ? relative.string()
                                                                      : real.filename().string();
    std::replace(name.begin(), name.end(), '/', '_');
    return "LCK.." + name;
}

UucpLock::~UucpLock() {
    Release();
}

UucpLock::UucpLock(UucpLock&& other) noexcept : path_(std::exchange(other.path_, {})) {}

UucpLock& UucpLock::operator=(UucpLock&& other) noexcept {
    if (this != &other) {
        Release();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

// Only a file that still names this process is ours to remove.
void UucpLock::Release() {
    if (path_.empty()) return;
    if (ReadLockPid(path_) == getpid()) unlink(path_.c_str());
    path_.clear();
}

UucpLock UucpLock::Take(const fs::path& device, const std::vector<fs::path>& folders,
                        std::optional<DeviceHolder>& holder, const fs::path& proc) {
    holder.reset();
    const std::string name = LockFileName(device);
    char content[16];
    std::snprintf(content, sizeof content, "%10d\n", static_cast<int>(getpid()));
    // A live lock in any folder counts, also one after the folder ours goes to.
    for (const fs::path& folder : folders) {
        if ((holder = LiveHolderOf(folder / name, proc))) return {};
    }
    for (const fs::path& folder : folders) {
        const fs::path file = folder / name;
        // A stale file is removed once and creating it tried again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) {
                const auto length = static_cast<ssize_t>(std::strlen(content));
                const bool written = write(fd, content, std::strlen(content)) == length;
                close(fd);
                if (!written) {
                    unlink(file.c_str());
                    break;
                }
                UucpLock lock;
                lock.path_ = file;
                return lock;
            }
            if (errno != EEXIST) break;  // not writable for this user: no lock file here
            if ((holder = LiveHolderOf(file, proc))) return {};
            if (ReadLockPid(file) == getpid()) break;
            unlink(file.c_str());
        }
    }
    return {};
}

}  // namespace tarvik::comm::posix
