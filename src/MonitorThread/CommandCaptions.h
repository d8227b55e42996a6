#pragma once

// The line-control and purge buttons: each one's caption and the argument it
// posts to the engine, in button order, so caption and code are kept in one
// row. The window's buttons show these captions, and the timeline names a
// command the engine carried out by the caption of its button.

#include <array>

#include "platform/comm/CommConstants.h"
#include "platform/comm/CommTypes.h"

namespace tarvik {

struct CaptionCode {
    const char* caption;  // UTF-8
    comm::DWORD code;
};

// EscapeButton1..EscapeButton8: EscapeCommFunction codes.
inline constexpr std::array<CaptionCode, 8> kEscapeButtons{{
    {"DTR ON", comm::SETDTR},
    {"DTR OFF", comm::CLRDTR},
    {"RTS ON", comm::SETRTS},
    {"RTS OFF", comm::CLRRTS},
    {"XON", comm::SETXON},
    {"XOFF", comm::SETXOFF},
    {"SET BR", comm::SETBREAK},
    {"CLR BR", comm::CLRBREAK},
}};

// The caption of both purge buttons.
inline constexpr const char* kPurgeCaption = "クリア";

// PurgeRXButton and PurgeTXButton (tags 1 and 2): PurgeComm flags, each
// ending the pending operations of its direction and emptying its queue.
inline constexpr std::array<CaptionCode, 2> kPurgeButtons{{
    {kPurgeCaption, comm::PURGE_RXABORT | comm::PURGE_RXCLEAR},
    {kPurgeCaption, comm::PURGE_TXABORT | comm::PURGE_TXCLEAR},
}};

}  // namespace tarvik
