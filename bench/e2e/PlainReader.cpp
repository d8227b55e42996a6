/*
 * Switches a terminal to raw mode and counts the bytes read from it until enough came, the time is
 * up or reading fails.
 */
#include "PlainReader.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tarvik::bench {

std::uint64_t ReadPlainly(const std::filesystem::path& device, std::uint64_t bytes,
                          std::chrono::milliseconds timeout) {
    const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + device.string() + ": " + std::strerror(errno));
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<char> buffer(64 * 1024);
    std::uint64_t read = 0;
    while (read < bytes && std::chrono::steady_clock::now() < deadline) {
        pollfd readable{fd, POLLIN, 0};
        // The 100 ms limit brings the loop back to the deadline even when nothing arrives.
        if (::poll(&readable, 1, 100) <= 0) continue;
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Each read takes up to a whole buffer, so the total can end above the number asked for.
        read += static_cast<std::uint64_t>(n);
    }
    ::close(fd);
    return read;
}

}  // namespace tarvik::bench
