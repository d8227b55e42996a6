#include "platform/comm/SystemError.h"

#include <cerrno>
#include <utility>

namespace tarvik::comm {

namespace {

thread_local SystemError lastError;

// Win32 codes used below (<windows.h> is not included here).
constexpr DWORD kInvalidFunction = 1;
constexpr DWORD kFileNotFound = 2;
constexpr DWORD kAccessDenied = 5;
constexpr DWORD kNotEnoughMemory = 8;
constexpr DWORD kGenFailure = 31;
constexpr DWORD kDevNotExist = 55;
constexpr DWORD kInvalidParameter = 87;
constexpr DWORD kDiskFull = 112;
constexpr DWORD kRetry = 1237;

}  // namespace

void SetLastError(DWORD code, std::string text) {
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
    if (lastError.text.empty()) return std::nullopt;
    return lastError.text;
}

// A Windows open of a port in use fails with access denied, so EBUSY does too.
DWORD Win32CodeOfErrno(int error) {
    switch (error) {
        case 0:
            return 0;
        case ENOENT:
            return kFileNotFound;
        case EACCES:
        case EPERM:
        case EBUSY:
            return kAccessDenied;
        case ENOMEM:
            return kNotEnoughMemory;
        case ENXIO:
        case ENODEV:
            return kDevNotExist;
        case EINVAL:
            return kInvalidParameter;
        case ENOTTY:
            return kInvalidFunction;
        case EAGAIN:
            return kRetry;
        case ENOSPC:
            return kDiskFull;
        default:
            return kGenFailure;
    }
}

}  // namespace tarvik::comm
