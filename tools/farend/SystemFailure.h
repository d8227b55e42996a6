#pragma once

// Failures of system calls as exceptions whose text names what was being done
// and the system's reason.

#include <cerrno>
#include <string>
#include <system_error>

namespace tarvik::farend {

// Thrown with the current errno; `what` says what failed, e.g. "cannot open /dev/ptmx".
[[noreturn]] inline void ThrowSystemFailure(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace tarvik::farend
