#pragma once

// The engine's own texts as the window shows them: 8-bit text in the
// program's code page (CP932), converted once from the source's UTF-8.

#include <array>
#include <string>

#include "platform/comm/CommTypes.h"

namespace tarvik {

struct LineErrorText {
    comm::DWORD bit = 0;
    std::string text;
};

struct EngineTexts {
    std::string openFailed;
    std::string getCommStateFailed;
    std::string setCommStateFailed;
    std::string setTimeoutsFailed;
    std::string setMaskFailed;
    std::string engineFailed;
    // In the order the bits of the error word are tested.
    std::array<LineErrorText, 11> lineErrors;
};

// Converted on first use; throws std::logic_error if a text has no CP932 form.
const EngineTexts& Texts();

// A fixed text followed by the port layer's reason for the last error in
// full-width parentheses ("...に失敗しました（reason）"); the fixed text alone
// when the layer gave none. The reason's closing line break is dropped.
std::string WithReason(const std::string& fixed);

}  // namespace tarvik
