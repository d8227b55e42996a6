#pragma once

// What each errno value a serial device gives means to the program: the
// Win32 code a Windows driver gives in the same case (so the engine and the
// window can treat both backends alike) and our own Japanese text for it.

#include <span>
#include <string_view>

#include "platform/comm/CommTypes.h"

namespace tarvik::comm {

struct ErrnoMeaning {
    int error;
    DWORD win32;
    std::string_view text;  // UTF-8
};

// Every row of the table.
std::span<const ErrnoMeaning> ErrnoMeanings();

// The row of `error`, or nullptr for a value the table does not have.
const ErrnoMeaning* FindErrnoMeaning(int error);

// The Win32 code for a value the table does not have.
inline constexpr DWORD kWin32CodeOfOtherErrno = 31;  // ERROR_GEN_FAILURE

}  // namespace tarvik::comm
