#include "platform/comm/DeviceGone.h"

#include <algorithm>
#include <array>
#include <cerrno>

namespace tarvik::comm {

namespace {

// A Linux tty whose device has gone answers EIO (hung up), ENXIO or ENODEV.
constexpr std::array<DWORD, 3> kGoneErrno{EIO, ENXIO, ENODEV};

// What Windows drivers of USB serial adapters answer on the handle of a
// removed adapter (the classic driver: access denied or a bad command; newer
// ones: device removed or not connected; some: a general failure), and what
// Wine gives once the pseudo-terminal behind a COM port has closed (an
// invalid handle for the tty it can no longer reach).
constexpr std::array<DWORD, 8> kGoneWin32{
    5,     // ERROR_ACCESS_DENIED
    6,     // ERROR_INVALID_HANDLE
    22,    // ERROR_BAD_COMMAND
    31,    // ERROR_GEN_FAILURE
    55,    // ERROR_DEV_NOT_EXIST
    433,   // ERROR_NO_SUCH_DEVICE
    1167,  // ERROR_DEVICE_NOT_CONNECTED
    1617,  // ERROR_DEVICE_REMOVED
};

template <std::size_t N>
bool Contains(const std::array<DWORD, N>& codes, DWORD code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

bool IsDeviceGone(const SystemError& error) {
    switch (error.kind) {
        case ErrorKind::Errno:
            return Contains(kGoneErrno, error.code);
        case ErrorKind::Win32:
            return Contains(kGoneWin32, error.code);
        case ErrorKind::Refused:
        case ErrorKind::Unsupported:
            return false;
    }
    return false;
}

}  // namespace tarvik::comm
