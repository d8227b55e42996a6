#pragma once

// How the tty backend reports a failing call: the thread's last error gets
// the system's code and text (errno and strerror for a failure of the kernel,
// a Win32 code with a text that says why for a request the backend refuses).

#include <string>
#include <string_view>

#include "platform/comm/CommTypes.h"

namespace tarvik::comm::posix {

// The system's text for an errno value.
std::string ErrnoText(int error);

// Sets the last error to `error` with its text; returns false so a failing
// call can end with `return FailWithErrno(errno);`.
bool FailWithErrno(int error);

// Sets ERROR_INVALID_PARAMETER with a text that names the reason; returns false.
bool FailInvalid(std::string_view reason);

// Sets a Win32 code of the overlapped model (ERROR_IO_PENDING, ...) with the
// platform's text for it; returns false.
bool FailWithCode(DWORD code);

// The platform's text for the Win32 codes of the overlapped model.
std::string CodeText(DWORD code);

}  // namespace tarvik::comm::posix
