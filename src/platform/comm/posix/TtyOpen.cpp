// The open path of the tty backend: a tty is opened exclusively against our
// own other opens and other programs, switched to binary, and handed to a
// TtyPort; every refusal names the device and, when it can be seen, who
// holds it.

#include <fcntl.h>
#include <grp.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "platform/comm/SystemError.h"
#include "platform/comm/posix/DeviceIdentity.h"
#include "platform/comm/posix/PortMessages.h"
#include "platform/comm/posix/PosixError.h"
#include "platform/comm/posix/TtyPort.h"

namespace tarvik::comm::posix {

namespace {

// Closes a half-opened tty when opening fails on the way.
class OpeningTty {
  public:
    explicit OpeningTty(int fd) : fd_(fd) {}
    ~OpeningTty() {
        if (fd_ < 0) return;
        if (clearExclusive_) ioctl(fd_, TIOCNXCL);
        close(fd_);
    }
    OpeningTty(const OpeningTty&) = delete;
    OpeningTty& operator=(const OpeningTty&) = delete;

    int Fd() const { return fd_; }
    void ClearExclusiveOnClose() { clearExclusive_ = true; }
    bool ClearsExclusive() const { return clearExclusive_; }
    int Release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
    bool clearExclusive_ = false;
};

// Locks the tty against other programs and against our own other opens,
// then sets TIOCEXCL. The exclusive mode is cleared again on close only when
// we set it.
int LockExclusively(OpeningTty& tty) {
    if (flock(tty.Fd(), LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? EBUSY : errno;
    int wasExclusive = 0;
    if (ioctl(tty.Fd(), TIOCGEXCL, &wasExclusive) != 0) return errno;
    if (ioctl(tty.Fd(), TIOCEXCL) != 0) return errno;
    if (wasExclusive == 0) tty.ClearExclusiveOnClose();
    return 0;
}

int SwitchToBinary(int fd, TtyAttributes& tty) {
    if (const int error = ReadTtyAttributes(fd, tty)) return error;
    MakeBinary(tty);
    return WriteTtyAttributes(fd, tty);
}

// The group that may open the device ("dialout"), or empty.
std::string DeviceGroup(const std::filesystem::path& device) {
    struct stat info {};
    if (stat(device.c_str(), &info) != 0) return {};
    char buffer[1024];
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(info.st_gid, &entry, buffer, sizeof buffer, &found) != 0 || !found) return {};
    return found->gr_gid == 0 ? std::string() : std::string(found->gr_name);
}

// The system's text for `error`, after the device it concerns.
bool FailNamingDevice(const std::filesystem::path& device, int error) {
    SetLastError({ErrorKind::Errno, static_cast<DWORD>(error),
                  ProgramText(DeviceText(device) + ": ") + ErrnoText(error)});
    return false;
}

bool FailBusy(const std::filesystem::path& device, const DeviceHolder& holder) {
    return FailWithErrno(EBUSY, messages::HeldBy(DeviceText(device), holder.program, holder.pid,
                                                 holder.lockFile.string()));
}

// Every failure of an open names the device; a busy one names the holder
// when it can be seen, a forbidden one the group that may open it.
bool FailOpening(const std::filesystem::path& device, int error, const TtyPortOptions& options) {
    if (error == EBUSY) {
        if (const auto holder = FindProcessHolding(device, options.proc)) {
            return FailBusy(device, *holder);
        }
    }
    if (error == EACCES || error == EPERM) {
        return FailWithErrno(error,
                             messages::NoPermission(DeviceText(device), DeviceGroup(device)));
    }
    return FailNamingDevice(device, error);
}

}  // namespace

std::unique_ptr<TtyPort> OpenTtyPort(const std::filesystem::path& device, TtyPortOptions options) {
    OpeningTty tty(open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (tty.Fd() < 0) {
        FailOpening(device, errno, options);
        return nullptr;
    }
    TtyAttributes attributes;
    if (const int error = LockExclusively(tty)) {
        FailOpening(device, error, options);
        return nullptr;
    }
    // Checked once nobody can open the device any more: a holder found now
    // was there before us.
    if (auto holder = FindProcessHolding(device, options.proc)) {
        FailBusy(device, *holder);
        return nullptr;
    }
    std::optional<DeviceHolder> lockHolder;
    UucpLock lock = UucpLock::Take(device, options.lockFolders, lockHolder, options.proc);
    if (lockHolder) {
        FailBusy(device, *lockHolder);
        return nullptr;
    }
    if (const int error = SwitchToBinary(tty.Fd(), attributes)) {
        FailOpening(device, error, options);
        return nullptr;
    }
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        FailWithErrno(errno);
        return nullptr;
    }
    try {
        auto driver = options.makeDriver(tty.Fd());
        const bool clearExclusive = tty.ClearsExclusive();
        auto port = std::make_unique<TtyPort>(tty.Fd(), wakeFd, clearExclusive, std::move(driver),
                                              attributes, options.inputQueueLimit, std::move(lock));
        tty.Release();
        return port;
    } catch (const std::system_error& error) {
        close(wakeFd);
        FailNamingDevice(device, error.code().value());
        return nullptr;
    }
}

}  // namespace tarvik::comm::posix
