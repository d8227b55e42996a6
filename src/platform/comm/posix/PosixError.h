#pragma once

// How the tty backend reports a failing call: the thread's last error gets
// the error's kind, its code and a Japanese text in the program's code page
// (CP932), the same whatever the process locale is. Texts are written here
// in UTF-8 and converted once they are complete.

#include <string>
#include <string_view>

#include "platform/comm/CommTypes.h"
#include "platform/comm/Cp932Text.h"
#include "platform/comm/SystemError.h"

namespace tarvik::comm::posix {

// The text for an errno value: our own Japanese text for the values serial
// devices give, else the system's text converted from the locale's encoding;
// either way followed by the value's name, e.g. "... (EIO)".
Cp932Text ErrnoText(int error);

// The name of an errno value ("EIO"), or its number when it has none.
std::string ErrnoName(int error);

// The program's 8-bit text (CP932) for a UTF-8 text; a character CP932 has
// no code for (in a device path) becomes '?'.
Cp932Text ProgramText(std::string_view utf8);

// Sets the last error to the errno value `error` with its text (or with
// `utf8Text` when given); returns false so a failing call can end with
// `return FailWithErrno(errno);`.
bool FailWithErrno(int error);
bool FailWithErrno(int error, std::string_view utf8Text);

// An argument the port does not take; the UTF-8 reason says why. Returns false.
bool FailInvalid(std::string_view utf8Reason);

// A setting this device or system cannot do; the UTF-8 reason says which.
// Returns false.
bool FailUnsupported(std::string_view utf8Reason);

// Sets a Win32 code of the overlapped model (ERROR_IO_PENDING, ...) with its
// text; returns false.
bool FailWithCode(DWORD code);

// The texts for the Win32 codes of the overlapped model.
Cp932Text CodeText(DWORD code);

// The errors an operation ends with: an errno value with its text, a Win32
// code of the overlapped model with its text.
SystemError ErrnoError(int error);
SystemError CodeError(DWORD code);

}  // namespace tarvik::comm::posix
