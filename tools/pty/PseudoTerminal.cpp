/*
 * Opens a pseudo-terminal pair and moves bytes through its master, while the slave descriptor kept
 * beside it serves to query and reset the other side's state. The constructor makes the master
 * non-blocking, so sending and receiving both loop around a poll-based wait and retry after
 * interruptions. Failed setup, sending and slave queries throw with errno's reason, whereas
 * receiving ends early and hands back what it has.
 */
#include "pty/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

namespace tarvik {
namespace {

[[noreturn]] void ThrowSystemFailure(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Waits until `fd` is ready for `events` or `timeoutMs` passes (-1: no limit).
bool WaitReady(int fd, short events, int timeoutMs) {
    pollfd ready{fd, events, 0};
    const int count = ::poll(&ready, 1, timeoutMs);
    // An interrupted wait counts as not ready rather than as a failure; the callers loop and try
    // again. A hang-up or error on the descriptor also gives a positive count, so the read or
    // write that follows meets it.
    if (count < 0 && errno != EINTR) ThrowSystemFailure("poll on the pseudo-terminal master");
    return count > 0;
}

void MakeRaw(int fd, const char* side) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) ThrowSystemFailure(std::string("tcgetattr on ") + side);
    ::cfmakeraw(&settings);
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
        ThrowSystemFailure(std::string("tcsetattr on ") + side);
    }
}

void AddFlags(int fd, int getCommand, int setCommand, int flags, const char* what) {
    // The current flags are read first and kept, because the set command replaces the whole set.
    const int current = ::fcntl(fd, getCommand);
    if (current < 0 || ::fcntl(fd, setCommand, current | flags) < 0) ThrowSystemFailure(what);
}

}  // namespace

PseudoTerminal::PseudoTerminal(SlaveMode mode) {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
        ThrowSystemFailure("cannot open a pseudo-terminal");
    }
    // A constructor that throws gets no destructor call, so both descriptors must be closed here
    // before the exception travels on.
    try {
        std::array<char, 128> path{};
        if (::ptsname_r(master_, path.data(), path.size()) != 0) {
            ThrowSystemFailure("cannot name the pseudo-terminal");
        }
        slavePath_ = path.data();
        AddFlags(master_, F_GETFD, F_SETFD, FD_CLOEXEC, "fcntl on the master");
        AddFlags(slave_, F_GETFD, F_SETFD, FD_CLOEXEC, "fcntl on the slave");
        AddFlags(master_, F_GETFL, F_SETFL, O_NONBLOCK, "fcntl on the master");
        if (mode == SlaveMode::Raw) {
            MakeRaw(master_, "the master");
            MakeRaw(slave_, "the slave");
        }
    } catch (...) {
        ::close(master_);
        ::close(slave_);
        throw;
    }
}

PseudoTerminal::~PseudoTerminal() {
    CloseMaster();
    ::close(slave_);
}

void PseudoTerminal::Send(std::span<const std::uint8_t> bytes) const {
    while (!bytes.empty()) {
        const ssize_t count = ::write(master_, bytes.data(), bytes.size());
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Without a time limit, this waits for as long as the other side leaves the line full.
            WaitReady(master_, POLLOUT, -1);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) ThrowSystemFailure("write to the pseudo-terminal master");
        // A write may take only part: if 4096 of 10000 bytes go out, the next round offers the
        // remaining 5904.
        bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
}

std::vector<std::uint8_t> PseudoTerminal::Receive(std::size_t count,
                                                  std::chrono::milliseconds timeout) const {
    std::vector<std::uint8_t> bytes;
    // One deadline covers the whole call, so bytes trickling in don't extend it.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (bytes.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast drops fractions, so less than a millisecond left counts as expired. A zero
        // timeout therefore returns empty without reading, even if bytes are waiting.
        if (left.count() <= 0) break;
        if (!WaitReady(master_, POLLIN, static_cast<int>(left.count()))) continue;
        std::array<std::uint8_t, 4096> buffer;
        // Asking for no more than is still missing leaves later bytes queued for the next call:
        // for 5000 bytes, the first read takes at most 4096, and after a full one the second at
        // most 904.
        const std::size_t wanted = std::min(buffer.size(), count - bytes.size());
        const ssize_t got = ::read(master_, buffer.data(), wanted);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        if (got <= 0) break;
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
    }
    return bytes;
}

std::size_t PseudoTerminal::UnreadByOtherSide() const {
    int count = 0;
    if (::ioctl(slave_, FIONREAD, &count) != 0) ThrowSystemFailure("FIONREAD on the slave");
    return static_cast<std::size_t>(count);
}

std::size_t PseudoTerminal::ForgetClosedSession() {
    // Count before flushing, since afterwards the queue no longer shows what was dropped.
    const std::size_t unread = UnreadByOtherSide();
    if (::ioctl(slave_, TIOCNXCL) != 0) ThrowSystemFailure("TIOCNXCL on the slave");
    if (::tcflush(slave_, TCIFLUSH) != 0) ThrowSystemFailure("tcflush on the slave");
    return unread;
}

void PseudoTerminal::CloseMaster() {
    if (master_ >= 0) ::close(master_);
    // The -1 marks the master as closed, so the destructor or a second call doesn't close a
    // descriptor number that may since have been reused.
    master_ = -1;
}

}  // namespace tarvik
