#include "platform/comm/SystemError.h"

#include <utility>

namespace tarvik::comm {

namespace {
thread_local SystemError lastError;
}

void SetLastError(DWORD code, std::string text) {
    lastError.code = code;
    lastError.text = std::move(text);
}

DWORD GetLastError() {
    return lastError.code;
}

std::optional<std::string> LastErrorText() {
    if (lastError.text.empty()) return std::nullopt;
    return lastError.text;
}

}  // namespace tarvik::comm
