#pragma once

// The line-control and purge buttons: each one's caption and the argument it
// posts to the engine, in button order, so caption and code are kept in one
// row.

#include <array>

#include "platform/comm/CommConstants.h"
#include "platform/messaging/Message.h"

namespace tarvik {

struct CaptionCode {
    const char* caption;
    LPARAM code;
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

// PurgeRXButton and PurgeTXButton (tags 1 and 2): PurgeComm flags, each
// ending the pending operations of its direction and emptying its queue.
inline constexpr std::array<CaptionCode, 2> kPurgeButtons{{
    {"クリア", comm::PURGE_RXABORT | comm::PURGE_RXCLEAR},
    {"クリア", comm::PURGE_TXABORT | comm::PURGE_TXCLEAR},
}};

}  // namespace tarvik
