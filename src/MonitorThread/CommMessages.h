#pragma once

// The messages between the window and the engine, their command codes
// and payloads.
//
//   WM_COMM_COMMAND  window -> engine, posted: wParam command code, lParam argument
//   WM_COMM_ABORTED  engine -> window, sent:   0, 0
//   WM_COMM_STATUS   engine -> window, sent:   const comm::COMSTAT* or 0,
//                                              const char* (CP932, zero-terminated) or 0
//   WM_COMM_RECEIVED engine -> window, sent:   0, const ReceivedChunk*
//   WM_COMM_EVENT    engine -> window, sent:   0, const TimelineEvent*
//   WM_COMM_WRITTEN  engine -> window, sent:   ticket of a write request that has
//                                              ended (sent, aborted, failed or
//                                              released unsent), 0
//
// A write request (argument of COMM_CMD_WRITE) is a WriteRequest* made with
// new; ownership passes to the engine with a successful post. Sent payloads
// belong to the engine and live only until the send returns.

#include <cstdint>
#include <vector>

#include "logformat/TimelineEvent.h"
#include "platform/comm/ArrivalTimes.h"
#include "platform/messaging/Message.h"

namespace tarvik {

inline constexpr UINT WM_COMM_COMMAND = 0x8001;
inline constexpr UINT WM_COMM_ABORTED = 0x8002;
inline constexpr UINT WM_COMM_STATUS = 0x8003;
inline constexpr UINT WM_COMM_RECEIVED = 0x8004;
inline constexpr UINT WM_COMM_EVENT = 0x8005;
inline constexpr UINT WM_COMM_WRITTEN = 0x8006;

inline constexpr WPARAM COMM_CMD_WRITE = 0;
inline constexpr WPARAM COMM_CMD_ESCAPE = 1;
inline constexpr WPARAM COMM_CMD_PURGE = 2;

// A counted byte buffer; every value 0x00 to 0xFF is data.
using ByteBuffer = std::vector<std::uint8_t>;

struct WriteRequest {
    ByteBuffer bytes;
    // Not 0: the engine reports the end of this write with WM_COMM_WRITTEN,
    // so a sender can wait for it before it sends again.
    WPARAM ticket = 0;
};

struct ReceivedChunk {
    ByteBuffer bytes;
    // When the bytes arrived: each mark's time holds from its offset in
    // `bytes` to the next mark.
    std::vector<comm::ArrivalMark> arrivals = {};
};

}  // namespace tarvik
