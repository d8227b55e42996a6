/*
 * Packs typed commands and reports into a message number, wParam and lParam, and unpacks them at
 * the receiving end. A command is posted and outlives the call, so a write request travels as a
 * raw pointer whose ownership moves with the message: PostCommand gives it up, and TakeCommand or
 * ReleaseCommand takes it back. A report is sent and handled within the call, so it carries only
 * borrowed addresses.
 */
#include "MonitorThread/CommMessages.h"

#include "platform/messaging/ThreadMessageQueue.h"

namespace tarvik {

namespace {

// What a command's message carries: the command code in wParam, the argument
// in lParam (a write request by its address).
struct PackedCommand {
    WPARAM code = 0;
    LPARAM argument = 0;
};

// Only borrows the write request: the command still owns it afterwards, and PostCommand gives it
// up once the post has succeeded.
PackedCommand Pack(const EngineCommand& command) {
    return std::visit(
        Overloaded{
            [](const WriteCommand& write) {
                return PackedCommand{COMM_CMD_WRITE, reinterpret_cast<LPARAM>(write.request.get())};
            },
            [](const EscapeCommand& escape) {
                return PackedCommand{COMM_CMD_ESCAPE, static_cast<LPARAM>(escape.function)};
            },
            [](const PurgeCommand& purge) {
                return PackedCommand{COMM_CMD_PURGE, static_cast<LPARAM>(purge.flags)};
            },
        },
        command);
}

// Takes over the write request a command's message points to.
std::optional<EngineCommand> Unpack(const ThreadMessage& message) {
    if (message.message != WM_COMM_COMMAND) return std::nullopt;
    switch (message.wParam) {
        case COMM_CMD_WRITE: {
            // Owning the pointer starts here, so a message may be unpacked only once; a second
            // time would free the same request again.
            std::unique_ptr<WriteRequest> request(reinterpret_cast<WriteRequest*>(message.lParam));
            if (!request) return std::nullopt;
            return WriteCommand{std::move(request)};
        }
        case COMM_CMD_ESCAPE:
            return EscapeCommand{static_cast<comm::DWORD>(message.lParam)};
        case COMM_CMD_PURGE:
            return PurgeCommand{static_cast<comm::DWORD>(message.lParam)};
        default:
            return std::nullopt;
    }
}

ThreadMessage Pack(const EngineReport& report) {
    return std::visit(
        Overloaded{
            [](const CommAborted&) {
                return ThreadMessage{WM_COMM_ABORTED, 0, 0};
            },
            [](const CommStatus& status) {
                return ThreadMessage{WM_COMM_STATUS, reinterpret_cast<WPARAM>(status.status),
                                     reinterpret_cast<LPARAM>(status.text)};
            },
            [](const CommReceived& received) {
                return ThreadMessage{WM_COMM_RECEIVED, 0,
                                     reinterpret_cast<LPARAM>(&received.chunk)};
            },
            [](const CommEvent& event) {
                return ThreadMessage{WM_COMM_EVENT, 0, reinterpret_cast<LPARAM>(&event.event)};
            },
            [](const CommWritten& written) {
                return ThreadMessage{WM_COMM_WRITTEN, written.ticket, 0};
            },
        },
        report);
}

std::optional<EngineReport> Unpack(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMM_ABORTED:
            return CommAborted{};
        case WM_COMM_STATUS:
            return CommStatus{reinterpret_cast<const comm::COMSTAT*>(wParam),
                              reinterpret_cast<const char*>(lParam)};
        case WM_COMM_RECEIVED:
            // CommReceived and CommEvent hold references, so a zero lParam has to be turned away
            // before it is dereferenced. CommStatus holds pointers, and there null is a valid
            // value that means none.
            if (lParam == 0) return std::nullopt;
            return CommReceived{*reinterpret_cast<const ReceivedChunk*>(lParam)};
        case WM_COMM_EVENT:
            if (lParam == 0) return std::nullopt;
            return CommEvent{*reinterpret_cast<const TimelineEvent*>(lParam)};
        case WM_COMM_WRITTEN:
            return CommWritten{wParam};
        default:
            return std::nullopt;
    }
}

}  // namespace

bool PostCommand(ThreadId engine, EngineCommand command) {
    const PackedCommand packed = Pack(command);
    // On failure the command still owns its request, and both are destroyed on return.
    if (!PostThreadMessageA(engine, WM_COMM_COMMAND, packed.code, packed.argument)) return false;
    // The queue holds the request now; the engine releases it.
    if (auto* write = std::get_if<WriteCommand>(&command))
        static_cast<void>(write->request.release());
    return true;
}

std::optional<EngineCommand> TakeCommand(ThreadMessageQueue& queue) {
    ThreadMessage message;
    // A message that unpacks to nothing must not end the loop, or the valid commands queued behind
    // it would look like an empty queue.
    while (queue.PeekMessageA(message, WM_COMM_COMMAND, WM_COMM_COMMAND)) {
        if (auto command = Unpack(message)) return command;
    }
    return std::nullopt;
}

void ReleaseCommand(const ThreadMessage& message) {
    // The returned command is a temporary that dies at the end of this statement, and a write
    // request it took over is freed with it.
    Unpack(message);
}

LRESULT SendReport(MessageTarget& window, const EngineReport& report) {
    // The packed message may point into the report or at what it refers to, so both must stay
    // alive until the send returns.
    const ThreadMessage packed = Pack(report);
    return window.SendMessageA(packed.message, packed.wParam, packed.lParam);
}

LRESULT ReportTarget::SendMessageA(UINT message, WPARAM wParam, LPARAM lParam) {
    const std::optional<EngineReport> report = Unpack(message, wParam, lParam);
    return report ? Receive(*report) : 0;
}

}  // namespace tarvik
