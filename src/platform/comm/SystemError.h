#pragma once

// The calling thread's last error, as the Win32 GetLastError keeps it: every
// failing call of the serial-port layer sets it, with a text for the window.
// The error says where it came from (a Win32 code, an errno value, a refused
// argument, a setting the device cannot do), so an errno value is never
// read as the Win32 code with the same number (EIO and ERROR_ACCESS_DENIED
// are both 5).

#include <optional>
#include <string>

#include "platform/comm/CommTypes.h"
#include "platform/comm/Cp932Text.h"

namespace tarvik::comm {

enum class ErrorKind {
    Win32,        // `code` is a Win32 error code
    Errno,        // `code` is an errno value of the kernel
    Refused,      // an argument the port does not take (`code` ERROR_INVALID_PARAMETER)
    Unsupported,  // a setting this device or system cannot do (`code` ERROR_INVALID_PARAMETER)
};

struct SystemError {
    ErrorKind kind = ErrorKind::Win32;
    DWORD code = 0;
    // The message for the error, as the window shows it; may be empty.
    Cp932Text text;
};

// Sets a Win32 code with its text.
void SetLastError(DWORD code, Cp932Text text = {});
void SetLastError(SystemError error);
// The Win32 code of the last error: the code itself for a Win32 error, the
// Win32 code a Windows driver gives in the same case for the other kinds.
DWORD GetLastError();
const SystemError& LastError();
// The message for the last error of this thread (CP932 bytes), or nothing
// when there is none.
std::optional<std::string> LastErrorText();

// The Win32 code that stands for an errno value.
DWORD Win32CodeOfErrno(int error);

}  // namespace tarvik::comm
