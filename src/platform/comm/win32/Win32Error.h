#pragma once

// Hands the Win32 last error on to the layer's own last error (SystemError.h),
// with the system's message for it.

#include "platform/comm/CommTypes.h"

namespace tarvik::comm {

// Sets the layer's last error to `code` with the system's text for it:
// FormatMessageA in the user's language, 8-bit text in the system's code page,
// exactly as the system gives it (its closing line break included); empty when
// the system has no message for the code.
void SetLastErrorFromSystem(DWORD code);

// Takes the calling thread's Win32 last error (call it right after the call
// that failed) and returns false, so a failing call can end with it.
bool FailWithSystemError();

}  // namespace tarvik::comm
