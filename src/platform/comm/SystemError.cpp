/*
 * Keeps one error record per thread and translates it to a Win32 code only when GetLastError asks,
 * so LastError still gives the original kind and number. Reading does not clear the record; it
 * stays until the next SetLastError.
 */
#include "platform/comm/SystemError.h"

#include <utility>

#include "platform/comm/ErrnoTable.h"

namespace tarvik::comm {

namespace {

thread_local SystemError lastError;

constexpr DWORD kInvalidParameter = 87;

}  // namespace

void SetLastError(DWORD code, Cp932Text text) {
    SetLastError(SystemError{ErrorKind::Win32, code, std::move(text)});
}

void SetLastError(SystemError error) {
    lastError = std::move(error);
}

DWORD GetLastError() {
    switch (lastError.kind) {
        case ErrorKind::Win32:
            return lastError.code;
        case ErrorKind::Errno:
            return Win32CodeOfErrno(static_cast<int>(lastError.code));
        case ErrorKind::Refused:
        case ErrorKind::Unsupported:
            return kInvalidParameter;
    }
    return lastError.code;
}

const SystemError& LastError() {
    return lastError;
}

std::optional<std::string> LastErrorText() {
    if (lastError.text.Empty()) return std::nullopt;
    return lastError.text.Bytes();
}

DWORD Win32CodeOfErrno(int error) {
    // Zero must stay 0: a lookup that finds no row for it would turn "no error" into 31.
    if (error == 0) return 0;
    const ErrnoMeaning* meaning = FindErrnoMeaning(error);
    return meaning ? meaning->win32 : kWin32CodeOfOtherErrno;
}

}  // namespace tarvik::comm
