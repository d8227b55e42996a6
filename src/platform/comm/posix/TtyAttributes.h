#pragma once

// A tty's termios settings with its speeds as plain numbers of bits per
// second, read and written through the kernel's termios2 interface so any
// speed can be set (BOTHER). The flag words use the <termios.h> bit values,
// which are the kernel's own.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarvik::comm::posix {

// The kernel's number of control characters (NCCS of termios2).
inline constexpr std::size_t kControlCharCount = 19;

struct TtyAttributes {
    std::uint32_t inputFlags = 0;
    std::uint32_t outputFlags = 0;
    std::uint32_t controlFlags = 0;  // without the speed bits (CBAUD, CIBAUD)
    std::uint32_t localFlags = 0;
    std::uint8_t lineDiscipline = 0;
    std::array<std::uint8_t, kControlCharCount> controlChars{};
    std::uint32_t inputSpeed = 0;
    std::uint32_t outputSpeed = 0;

    bool operator==(const TtyAttributes&) const = default;
};

// Each gives 0 or the errno of the failing ioctl.
int ReadTtyAttributes(int fd, TtyAttributes& attributes);
int WriteTtyAttributes(int fd, const TtyAttributes& attributes);

}  // namespace tarvik::comm::posix
