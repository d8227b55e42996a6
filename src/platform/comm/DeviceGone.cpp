#include "platform/comm/DeviceGone.h"

#include <algorithm>
#include <array>
#include <cerrno>

namespace tarvik::comm {

namespace {

// A Linux tty whose device has gone answers EIO (hung up), ENXIO or ENODEV.
constexpr std::array<DWORD, 3> kGoneErrno{EIO, ENXIO, ENODEV};

// What the handle of a serial port answers once its device has gone. Each code
// is here for one reason: the drivers of USB serial adapters give it on
// Windows after the adapter was pulled out (as users of serial libraries
// report), or its system text names a device that is gone, or Wine was seen
// giving it once the pseudo-terminal behind a COM port had closed.
// ERROR_OPERATION_ABORTED is not among them: Wine ends a pending wait with it
// when the device goes, but so does every cancel of this program's own, and
// the next call on the handle tells the loss anyway.
constexpr std::array<DWORD, 9> kGoneWin32{
    5,     // ERROR_ACCESS_DENIED: removed adapter
    21,    // ERROR_NOT_READY: Wine, every call but a read on a closed pty
    22,    // ERROR_BAD_COMMAND: removed adapter
    31,    // ERROR_GEN_FAILURE: "a device ... is not functioning"
    55,    // ERROR_DEV_NOT_EXIST: "no longer available"
    109,   // ERROR_BROKEN_PIPE: Wine, a read on a closed pty
    433,   // ERROR_NO_SUCH_DEVICE: "a device which does not exist"
    1167,  // ERROR_DEVICE_NOT_CONNECTED: "the device is not connected"
    1617,  // ERROR_DEVICE_REMOVED: "the device has been removed"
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
