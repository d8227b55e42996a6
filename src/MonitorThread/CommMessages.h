#pragma once

// The messages between the window and the engine: their numbers, the command
// codes, the payload of each as a type, and the one place that turns a
// payload into a message's wParam and lParam and back (CommMessages.cpp).
// The window and the engine post, send and handle only the typed payloads.
//
// WM_COMM_COMMAND goes from the window to the engine: posted to the engine
// thread's queue, never waited for. The others go from the engine to the
// window: sent, and handled before the send returns, so what they point to
// only has to live until then.

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "logformat/TimelineEvent.h"
#include "platform/comm/ArrivalTimes.h"
#include "platform/comm/CommTypes.h"
#include "platform/messaging/Message.h"
#include "platform/messaging/MessageTarget.h"

namespace tarvik {

class ThreadMessageQueue;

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

// The commands of WM_COMM_COMMAND, window to engine.

// COMM_CMD_WRITE: the request passes to the engine with a successful post;
// the engine releases it once its write has ended, or unsent when the engine
// ends first.
struct WriteCommand {
    std::unique_ptr<WriteRequest> request;
};
// COMM_CMD_ESCAPE: an EscapeCommFunction code, passed on unchanged.
struct EscapeCommand {
    comm::DWORD function = 0;
};
// COMM_CMD_PURGE: a PurgeComm flag word, passed on unchanged.
struct PurgeCommand {
    comm::DWORD flags = 0;
};
using EngineCommand = std::variant<WriteCommand, EscapeCommand, PurgeCommand>;

// Posts `command` to the queue of the engine thread `engine` without
// waiting; false when that queue no longer takes messages. A write request
// the queue refuses is released here.
bool PostCommand(ThreadId engine, EngineCommand command);

// Takes the oldest command off the engine's queue, its write request now
// the caller's; nothing when no command waits. A WM_COMM_COMMAND that
// carries no command (an unknown code, a write without a request) is taken
// off and skipped.
std::optional<EngineCommand> TakeCommand(ThreadMessageQueue& queue);

// Releases what a message the queue discards at its close owns: for the
// engine's queue to call on each message left in it.
void ReleaseCommand(const ThreadMessage& message);

// The reports, engine to window. Pointers and references in them belong to
// the engine and are valid only until the send returns; the window copies
// what it keeps.

// WM_COMM_ABORTED: the engine ended on its own during start-up.
struct CommAborted {};
// WM_COMM_STATUS: the driver's line status of this cycle, or none; a status
// text (CP932, zero-terminated, possibly empty), or none, and then the
// window keeps the text it showed.
struct CommStatus {
    const comm::COMSTAT* status = nullptr;
    const char* text = nullptr;
};
// WM_COMM_RECEIVED: the bytes of one read (possibly none) and when they came.
struct CommReceived {
    const ReceivedChunk& chunk;
};
// WM_COMM_EVENT: one row for the timeline.
struct CommEvent {
    const TimelineEvent& event;
};
// WM_COMM_WRITTEN: the write request with this ticket has ended (sent,
// aborted, failed or released unsent).
struct CommWritten {
    WPARAM ticket = 0;
};
using EngineReport = std::variant<CommAborted, CommStatus, CommReceived, CommEvent, CommWritten>;

// Sends `report` to the window; returns once the window has handled it (or
// at once when the window is gone) with the window's answer.
LRESULT SendReport(MessageTarget& window, const EngineReport& report);

// A window as a receiver of the engine's reports: each send arrives as the
// report it carries. A send that carries none (another message number, a
// chunk or event that is missing) is answered with 0 and not passed on.
class ReportTarget : public MessageTarget {
  public:
    LRESULT SendMessageA(UINT message, WPARAM wParam, LPARAM lParam) final;

  protected:
    virtual LRESULT Receive(const EngineReport& report) = 0;
};

// A visitor for a command or a report made of one lambda per kind:
// std::visit(Overloaded{[](const CommStatus&) {...}, ...}, report).
template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

}  // namespace tarvik
