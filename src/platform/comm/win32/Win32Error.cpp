/*
 * Copies a Win32 error code and its system message into the layer's own last error.
 */
#include "platform/comm/win32/Win32Error.h"

#include <windows.h>

#include <string>

#include "platform/comm/SystemError.h"

namespace tarvik::comm {

namespace {

std::string SystemMessage(DWORD code) {
    char* buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores a pointer through the buffer argument, hence the
    // cast. IGNORE_INSERTS leaves placeholders such as %1 as they are, since no arguments are
    // passed.
    const ::DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<char*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) return {};
    std::string message(buffer, length);
    ::LocalFree(buffer);
    return message;
}

}  // namespace

void SetLastErrorFromSystem(DWORD code) {
    // FormatMessageA gives the ANSI code page, CP932 on the systems Tarvik is for.
    comm::SetLastError(code, Cp932Text::FromCp932(SystemMessage(code)));
}

bool FailWithSystemError() {
    SetLastErrorFromSystem(::GetLastError());
    return false;
}

}  // namespace tarvik::comm
