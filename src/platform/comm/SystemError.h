#pragma once

// The calling thread's last error, as the Win32 GetLastError keeps it: every
// failing call of the serial-port layer sets it, with the system's own text
// for it, so the engine can show that text.

#include <optional>
#include <string>

#include "platform/comm/CommTypes.h"

namespace tarvik::comm {

struct SystemError {
    DWORD code = 0;
    std::string text;  // the system's message for the code (8-bit text), may be empty
};

void SetLastError(DWORD code, std::string text = {});
DWORD GetLastError();
// The system's message for the last error of this thread, or nothing when the
// system has none.
std::optional<std::string> LastErrorText();

}  // namespace tarvik::comm
