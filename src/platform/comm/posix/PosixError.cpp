#include "platform/comm/posix/PosixError.h"

#include <cstring>

#include "platform/comm/CommConstants.h"
#include "platform/comm/SystemError.h"

namespace tarvik::comm::posix {

std::string ErrnoText(int error) {
    char buffer[256] = {};
    // The GNU strerror_r gives a pointer that may or may not be `buffer`.
    return strerror_r(error, buffer, sizeof buffer);
}

bool FailWithErrno(int error) {
    SetLastError(static_cast<DWORD>(error), ErrnoText(error));
    return false;
}

bool FailInvalid(std::string_view reason) {
    SetLastError(ERROR_INVALID_PARAMETER,
                 "The parameter is incorrect: " + std::string(reason) + ".");
    return false;
}

std::string CodeText(DWORD code) {
    switch (code) {
        case ERROR_OPERATION_ABORTED:
            return "The I/O operation has been aborted because of either a thread exit or an "
                   "application request.";
        case ERROR_IO_INCOMPLETE:
            return "Overlapped I/O event is not in a signaled state.";
        case ERROR_IO_PENDING:
            return "Overlapped I/O operation is in progress.";
        case ERROR_INVALID_PARAMETER:
            return "The parameter is incorrect.";
        default:
            return {};
    }
}

bool FailWithCode(DWORD code) {
    SetLastError(code, CodeText(code));
    return false;
}

}  // namespace tarvik::comm::posix
