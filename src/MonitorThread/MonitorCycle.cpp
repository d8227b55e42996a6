/*
 * Drives one port with overlapped calls: a standing wait for characters, writes sent one at a time
 * from a queue, and reads sized by the last line status, so ClearCommError has to come before
 * ReadChunk. Timeline events, ended tickets and line errors gather in members until the Take calls
 * hand them over and empty them. EndPendingIo must finish before the records and buffers go, since
 * the port may use them until then; the destructor calls it.
 */
#include "MonitorThread/MonitorCycle.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "MonitorThread/EngineEvents.h"
#include "MonitorThread/EngineTexts.h"
#include "platform/comm/CommConstants.h"
#include "platform/comm/SystemError.h"
#include "platform/memory/FreeMemory.h"

namespace tarvik {

using comm::DWORD;

MonitorCycle::MonitorCycle(comm::CommPort& port) : port_(port) {
    // Each record has its own event, so AwaitWriteEnd is not woken by the end of a wait or a read.
    waitRecord_.hEvent = std::make_shared<comm::Event>();
    readRecord_.hEvent = std::make_shared<comm::Event>();
    writeRecord_.hEvent = std::make_shared<comm::Event>();
}

MonitorCycle::~MonitorCycle() {
    EndPendingIo();
}

bool MonitorCycle::IssueWait() {
    // A wait that completes at once is also marked pending; CheckWait then collects its result
    // like that of a later one.
    if (port_.WaitCommEvent(eventMask_, waitRecord_) ||
        comm::GetLastError() == comm::ERROR_IO_PENDING) {
        waitPending_ = true;
    }
    return waitPending_;
}

void MonitorCycle::CarryOut(EngineCommand command) {
    std::visit([this](auto&& kind) { Carry(std::move(kind)); }, std::move(command));
}

void MonitorCycle::Carry(WriteCommand write) {
    writes_.push_back(std::move(write.request));
    AdvanceWrites();
}

void MonitorCycle::Carry(EscapeCommand escape) {
    // Acts at once, ahead of writes still queued.
    const bool done = port_.EscapeCommFunction(escape.function);
    RecordCommand(done, EscapeText(escape.function));
}

void MonitorCycle::Carry(PurgeCommand purge) {
    const bool done = port_.PurgeComm(purge.flags);
    RecordCommand(done, PurgeText(purge.flags));
    // The writes queued behind the one under way count as issued: a transmit
    // abort ends them too, unsent.
    if ((purge.flags & comm::PURGE_TXABORT) != 0) DropQueuedWrites();
}

void MonitorCycle::AdvanceWrites() {
    // Goes on until the queue is empty or the front write is still under way, so one call can
    // finish a write and start the next. A refused write is removed by StartWrite, which keeps the
    // loop from trying it forever.
    while (!writes_.empty()) {
        if (!writeInFlight_) {
            StartWrite();
            continue;
        }
        DWORD transferred = 0;
        const bool sent = port_.GetOverlappedResult(writeRecord_, transferred, false);
        if (!sent && comm::GetLastError() == comm::ERROR_IO_INCOMPLETE) return;
        // Sent, aborted or failed: the write has ended and its bytes are free.
        RecordWriteEnd(sent, transferred, writes_.front()->bytes.size());
        writeInFlight_ = false;
        ReleaseFrontWrite();
    }
}

bool MonitorCycle::AwaitWriteEnd(std::chrono::steady_clock::time_point until) const {
    // Rounded up, so that 0.4 ms left waits 1 ms instead of returning before `until`. A time
    // already past gives a negative count, clamped to 0.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return writeRecord_.hEvent->Wait(std::max<long long>(left.count(), 0));
}

std::vector<WPARAM> MonitorCycle::TakeEndedTickets() {
    return std::exchange(endedTickets_, {});
}

void MonitorCycle::ReleaseFrontWrite() {
    NoteEnded(*writes_.front());
    writes_.pop_front();
}

void MonitorCycle::NoteEnded(const WriteRequest& request) {
    // Ticket 0 marks a request whose end is not reported.
    if (request.ticket != 0) endedTickets_.push_back(request.ticket);
}

void MonitorCycle::StartWrite() {
    // Refers into the front request, so it must not be used after ReleaseFrontWrite below.
    const ByteBuffer& bytes = writes_.front()->bytes;
    // Stamped when handed over; shown as sent only once the port took it.
    const comm::TimeStamp started = port_.Now();
    DWORD transferred = 0;
    if (port_.WriteFile(bytes.data(), static_cast<DWORD>(bytes.size()), transferred,
                        writeRecord_) ||
        comm::GetLastError() == comm::ERROR_IO_PENDING) {
        // Added directly because Record would stamp the present time instead of `started`.
        events_.push_back({started, EventKind::Sent, {}, bytes});
        writeInFlight_ = true;
    } else {
        Record(EventKind::Error, WithReason(Texts().writeRefused));
        ReleaseFrontWrite();
    }
}

// A command that failed shows with the port layer's reason.
void MonitorCycle::RecordCommand(bool done, const std::string& name) {
    if (done) return Record(EventKind::Control, name);
    Record(EventKind::Error, WithReason(name + Texts().failed));
}

// A write that sent all its bytes needs no second row; one cut short by a
// purge is a control event, one that failed an error.
void MonitorCycle::RecordWriteEnd(bool sent, DWORD transferred, std::size_t requested) {
    // A write reported as sent but short, say 40 of 100 bytes, goes on to an error row without a
    // reason, as no call failed.
    if (sent && transferred >= requested) return;
    const bool aborted = !sent && comm::GetLastError() == comm::ERROR_OPERATION_ABORTED;
    std::string text = WriteEndedText(transferred, requested);
    if (!sent && !aborted) text = WithReason(text);
    Record(aborted ? EventKind::Control : EventKind::Error, std::move(text));
}

void MonitorCycle::Record(EventKind kind, std::string text, ByteBuffer bytes) {
    events_.push_back({port_.Now(), kind, std::move(text), std::move(bytes)});
}

std::vector<TimelineEvent> MonitorCycle::TakeEvents() {
    return std::exchange(events_, {});
}

void MonitorCycle::DropQueuedWrites() {
    // The write under way stays at the front, since the port may still be reading its bytes;
    // AdvanceWrites releases it once it has ended.
    const auto keep = writeInFlight_ ? 1 : 0;
    if (writes_.size() > static_cast<std::size_t>(keep)) {
        Record(EventKind::Control, QueuedDroppedText(QueuedWriteBytes()));
    }
    for (auto it = writes_.begin() + keep; it != writes_.end(); ++it) NoteEnded(**it);
    writes_.erase(writes_.begin() + keep, writes_.end());
}

bool MonitorCycle::ClearCommError() {
    DWORD errors = 0;
    comm::COMSTAT status;
    if (!port_.ClearCommError(errors, status)) {
        // The gathered errors and holdFlags_ are left alone, so the next good status reports hold
        // changes against the last good one.
        status_ = comm::COMSTAT{};
        return false;
    }
    // Added to the earlier bits, so errors from several calls survive until TakeErrors.
    errors_ |= errors;
    status_ = status;
    const DWORD holds = comm::HoldFlags(status);
    for (std::string& text : HoldChangeTexts(holdFlags_, holds)) {
        Record(EventKind::Status, std::move(text));
    }
    holdFlags_ = holds;
    const DWORD queued = QueuedWriteBytes();
    // Capped before the addition so the sum cannot wrap: with 10 bytes queued here, the driver's
    // count is cut to MAXDWORD - 10 at most.
    status_.cbOutQue = std::min<DWORD>(status_.cbOutQue, comm::MAXDWORD - queued) + queued;
    return true;
}

DWORD MonitorCycle::TakeErrors() {
    return std::exchange(errors_, 0);
}

DWORD MonitorCycle::QueuedWriteBytes() const {
    std::uint64_t total = 0;
    for (auto it = writes_.begin() + (writeInFlight_ ? 1 : 0); it != writes_.end(); ++it) {
        total += (*it)->bytes.size();
    }
    return static_cast<DWORD>(std::min<std::uint64_t>(total, comm::MAXDWORD));
}

MonitorCycle::WaitResult MonitorCycle::CheckWait() {
    DWORD transferred = 0;
    if (port_.GetOverlappedResult(waitRecord_, transferred, false)) {
        waitPending_ = false;
        return WaitResult::Completed;
    }
    if (comm::GetLastError() == comm::ERROR_IO_INCOMPLETE) return WaitResult::Pending;
    waitPending_ = false;
    return WaitResult::Failed;
}

const ReceivedChunk& MonitorCycle::ReadChunk() {
    const DWORD count = status_.cbInQue;
    // A buffer far larger than this chunk is given back first.
    constexpr std::size_t kKeptCapacity = std::size_t{1} << 20;
    // For a count of 1000 the limit is 1 MiB; for 1 MiB it is 4 MiB. Swapping with an empty vector
    // frees the storage, which resize alone would not do.
    if (chunk_.bytes.capacity() > std::max<std::size_t>(kKeptCapacity, 4 * std::size_t{count}))
        std::vector<std::uint8_t>().swap(chunk_.bytes);
    chunk_.bytes.resize(count);
    DWORD transferred = 0;
    if (port_.ReadFile(chunk_.bytes.data(), count, transferred, readRecord_) ||
        comm::GetLastError() == comm::ERROR_IO_PENDING) {
        // Waits for the read to end, because the buffer must not be resized while the port may
        // still fill it.
        port_.GetOverlappedResult(readRecord_, transferred, true);
    }
    // Cut to what really came, so the arrival times are asked for exactly these bytes.
    chunk_.bytes.resize(std::min(transferred, count));
    port_.TakeArrivalTimes(static_cast<DWORD>(chunk_.bytes.size()), chunk_.arrivals);
    receivedSinceQuiet_ += chunk_.bytes.size();
    // The next call overwrites this chunk, so the caller has to be done with it by then.
    return chunk_;
}

// Once the line is quiet after a burst, the burst's buffer and the pages the
// heap kept of it and of the input queue's blocks go back to the system;
// while bytes keep coming they are reused. A buffer a steady line needs is
// kept.
void MonitorCycle::NothingReceived() {
    constexpr std::size_t kKeptCapacity = std::size_t{1} << 20;
    constexpr std::uint64_t kBurst = std::uint64_t{4} << 20;
    // Each quiet cycle starts the count again: 3 MiB, a pause and 3 MiB more is no burst of 4 MiB.
    if (receivedSinceQuiet_ < kBurst) {
        receivedSinceQuiet_ = 0;
        return;
    }
    receivedSinceQuiet_ = 0;
    if (chunk_.bytes.capacity() > kKeptCapacity) std::vector<std::uint8_t>().swap(chunk_.bytes);
    ReturnFreedMemoryToSystem();
}

void MonitorCycle::EndPendingIo() {
    if (waitPending_ || writeInFlight_) {
        // Cancelling only asks; the two waiting calls below make sure the port has let go of the
        // records and the write's bytes. Their results are dropped, so a write cut off here gets
        // no row of its own.
        port_.CancelIo();
        DWORD transferred = 0;
        if (waitPending_) port_.GetOverlappedResult(waitRecord_, transferred, true);
        if (writeInFlight_) port_.GetOverlappedResult(writeRecord_, transferred, true);
        waitPending_ = false;
        writeInFlight_ = false;
    }
    // Includes the write that was under way. The tickets must be fetched with TakeEndedTickets
    // afterwards; those noted from the destructor are lost.
    for (const auto& request : writes_) NoteEnded(*request);
    writes_.clear();
}

}  // namespace tarvik
