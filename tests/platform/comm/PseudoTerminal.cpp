/*
 * Opens a pseudo-terminal pair and plays the far end of the line on its master side. Send and
 * Receive loop over partial transfers, the first until all is written, the second until a count, a
 * deadline or a lost line ends it. Both ends stay open until the destructor unless CloseMaster
 * hangs up earlier.
 */
#include "PseudoTerminal.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tarvik::comm::testing {

namespace {
[[noreturn]] void Throw(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}
}  // namespace

PseudoTerminal::PseudoTerminal() {
    char name[128] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) Throw("openpty");
    // Left as the kernel makes it (IXON on, as on a port nobody
    // configured): the port must carry every byte value all the same.
    slavePath_ = name;
}

PseudoTerminal::~PseudoTerminal() {
    CloseMaster();
    // Holding this descriptor until now keeps the master from seeing a hangup when the port under
    // test closes its own.
    close(slave_);
}

void PseudoTerminal::Send(std::span<const std::uint8_t> bytes) const {
    while (!bytes.empty()) {
        const ssize_t count = write(master_, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) Throw("write to the pseudo-terminal master");
        bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
}

std::vector<std::uint8_t> PseudoTerminal::Receive(std::size_t count,
                                                  std::chrono::milliseconds timeout) const {
    std::vector<std::uint8_t> bytes;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (bytes.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd fd{master_, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, and the deadline check above ends the
        // loop.
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        std::uint8_t buffer[4096];
        // Never takes more than is still missing, so surplus bytes stay for the next call: for
        // 5000 bytes, after 4096 at most 904 are asked for.
        const std::size_t wanted = std::min(sizeof buffer, count - bytes.size());
        const ssize_t got = read(master_, buffer, wanted);
        if (got <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

void PseudoTerminal::CloseMaster() {
    if (master_ >= 0) close(master_);
    // The destructor calls this again, and -1 keeps it from closing a descriptor number that may
    // have been reused.
    master_ = -1;
}

std::vector<std::uint8_t> EveryByteValue(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

std::vector<std::uint8_t> Pattern(std::size_t count, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(count);
    std::uint32_t state = seed;
    for (auto& byte : bytes) {
        // Unsigned arithmetic wraps at 32 bits. Seed 1 gives 1015568748, whose top byte is 60.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

}  // namespace tarvik::comm::testing
