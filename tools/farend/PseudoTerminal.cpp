/*
 * Opens a pseudo-terminal pair in raw mode and keeps both ends. The master is the end to read and
 * write; the slave stays open so that the terminal outlives the programs that come and go on it,
 * and so that it can be queried and flushed between them.
 */
#include "farend/PseudoTerminal.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <array>

#include "farend/SystemFailure.h"

namespace tarvik::farend {
namespace {

// Raw mode passes bytes unchanged. With the usual settings the terminal would echo input and
// translate line ends.
void MakeRaw(int fd, const char* side) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) ThrowSystemFailure(std::string("tcgetattr on ") + side);
    ::cfmakeraw(&settings);
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
        ThrowSystemFailure(std::string("tcsetattr on ") + side);
    }
}

// Reads the flags first so that those already set survive.
void AddFlags(int fd, int getCommand, int setCommand, int flags, const char* what) {
    int current = ::fcntl(fd, getCommand);
    if (current < 0 || ::fcntl(fd, setCommand, current | flags) < 0) ThrowSystemFailure(what);
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ThrowSystemFailure("cannot open a pseudo-terminal");
    }
    // Owned from here on, so a throw further down closes both.
    master_ = FileDescriptor(master);
    slave_ = FileDescriptor(slave);

    std::array<char, 128> path{};
    if (::ptsname_r(master, path.data(), path.size()) != 0) {
        ThrowSystemFailure("cannot name the pseudo-terminal");
    }
    slavePath_ = path.data();

    AddFlags(master, F_GETFD, F_SETFD, FD_CLOEXEC, "fcntl on the master");
    AddFlags(slave, F_GETFD, F_SETFD, FD_CLOEXEC, "fcntl on the slave");
    AddFlags(master, F_GETFL, F_SETFL, O_NONBLOCK, "fcntl on the master");
    MakeRaw(master, "the master");
    MakeRaw(slave, "the slave");
}

std::size_t PseudoTerminal::UnreadByOtherSide() const {
    int count = 0;
    if (::ioctl(slave_.Get(), FIONREAD, &count) != 0) ThrowSystemFailure("FIONREAD on the slave");
    return static_cast<std::size_t>(count);
}

// Readies the slave for the next program and returns how many bytes were discarded. The count must
// come before the flush, which empties the queue. Exclusive mode set by the last program would
// otherwise persist, as our own descriptor keeps the terminal open, and later opens would fail
// with EBUSY.
std::size_t PseudoTerminal::ForgetClosedSession() {
    std::size_t unread = UnreadByOtherSide();
    if (::ioctl(slave_.Get(), TIOCNXCL) != 0) ThrowSystemFailure("TIOCNXCL on the slave");
    if (::tcflush(slave_.Get(), TCIFLUSH) != 0) ThrowSystemFailure("tcflush on the slave");
    return unread;
}

}  // namespace tarvik::farend
