#pragma once

// The engine's own texts as the window shows them: 8-bit text in the
// program's code page (CP932), converted once from the source's UTF-8.

#include <array>
#include <string>
#include <string_view>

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
    std::string deviceRemoved;
    std::string reconnected;
    std::string otherDevice;
    // In the order the bits of the error word are tested.
    std::array<LineErrorText, 11> lineErrors;

    // The timeline's texts for what the engine does and sees.
    std::string monitoringStarted;
    std::string monitoringStopped;
    std::string failed;                     // follows a command's name: "...に失敗しました"
    std::string purge;                      // kPurgeCaption, followed by what was purged
    std::array<std::string, 4> purgeParts;  // PURGE_TXABORT, RXABORT, TXCLEAR, RXCLEAR
    std::string writeRefused;
    std::string writeEnded;     // followed by "<written> / <requested>"
    std::string queuedDropped;  // followed by the byte count
    std::string bytesUnit;
    std::array<std::string, 5> holdNames;  // in the order of the hold-flag bits
    std::string holdOn;
    std::string holdOff;
};

// Converted on first use; throws std::logic_error if a text has no CP932 form.
const EngineTexts& Texts();

// A fixed text followed by the port layer's reason for the last error in
// full-width parentheses ("...に失敗しました（reason）"); the fixed text alone
// when the layer gave none. The reason's closing line break is dropped.
std::string WithReason(const std::string& fixed);

// A name from outside (a device, a program; UTF-8) as the window shows it:
// a character without a CP932 form shows as "?" rather than losing the
// whole text.
std::string NameText(std::string_view utf8);

// A fixed text followed by a detail (UTF-8, such as a device's name) in
// full-width parentheses; a character of the detail without a CP932 form
// shows as "?".
std::string WithDetail(const std::string& fixed, std::string_view utf8Detail);

// "<device>は <holder> も開いています。受信データが失われる可能性があります":
// another program takes bytes of the port's device away from the engine.
std::string OtherHolderText(std::string_view utf8Device, std::string_view utf8Holder);

}  // namespace tarvik
