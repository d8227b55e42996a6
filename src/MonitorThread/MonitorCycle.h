#pragma once

// The working state of the engine's cycle and the port calls it makes: the
// background wait for received characters, the window's commands, the line
// status, the read of what arrived, and the ending of whatever is still
// under way.

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "MonitorThread/CommMessages.h"
#include "logformat/TimelineEvent.h"
#include "platform/comm/CommPort.h"
#include "platform/messaging/Message.h"

namespace tarvik {

class MonitorCycle {
  public:
    // Creates the three records (wait, read, write) with their events.
    explicit MonitorCycle(comm::CommPort& port);
    // Ends what is still under way before anything is released.
    ~MonitorCycle();
    MonitorCycle(const MonitorCycle&) = delete;
    MonitorCycle& operator=(const MonitorCycle&) = delete;

    bool WaitPending() const { return waitPending_; }
    // Issues the wait for EV_RXCHAR; false when it could not be started (the
    // last error tells why).
    bool IssueWait();

    // Carries out one of the window's commands; takes over a write request.
    void CarryOut(EngineCommand command);
    // Releases writes that have ended and starts the next queued one.
    void AdvanceWrites();
    bool WriteInFlight() const { return writeInFlight_; }
    // Waits until the write under way has ended or `until` has come; tells
    // whether it has ended. Carries nothing out: AdvanceWrites does.
    bool AwaitWriteEnd(std::chrono::steady_clock::time_point until) const;
    // The tickets of the requests released since the last call, in the
    // order they ended.
    std::vector<WPARAM> TakeEndedTickets();

    // Fills the line status and adds the line errors to the error word;
    // false when the driver could not say (the last error tells why): the
    // status is then empty, since a port that cannot tell its status holds
    // nothing that can still be read or sent. The output count includes the
    // writes queued here behind the one under way.
    bool ClearCommError();
    // The line errors gathered since the last call, which forgets them.
    comm::DWORD TakeErrors();
    const comm::COMSTAT& Status() const { return status_; }

    enum class WaitResult { Pending, Completed, Failed };
    // Looks at the wait without waiting. A wait that completed or failed is
    // no longer pending; after a failure the last error tells why.
    WaitResult CheckWait();

    // Reads exactly the cbInQue bytes of the last line status into the chunk.
    const ReceivedChunk& ReadChunk();
    // A cycle read nothing: after a burst, the memory it passed through goes
    // back to the system.
    void NothingReceived();
    std::size_t ChunkCapacity() const { return chunk_.bytes.capacity(); }

    // Notes an event for the timeline, stamped now on the port's clock.
    void Record(EventKind kind, std::string text, ByteBuffer bytes = {});
    // The events noted since the last call, oldest first.
    std::vector<TimelineEvent> TakeEvents();

    // Cancels the wait and the write under way and waits until both have
    // ended; write requests not yet sent are released unsent.
    void EndPendingIo();

  private:
    void Carry(WriteCommand write);
    void Carry(EscapeCommand escape);
    void Carry(PurgeCommand purge);
    void StartWrite();
    void RecordCommand(bool done, const std::string& name);
    void RecordWriteEnd(bool sent, comm::DWORD transferred, std::size_t requested);
    void ReleaseFrontWrite();
    void NoteEnded(const WriteRequest& request);
    void DropQueuedWrites();
    comm::DWORD QueuedWriteBytes() const;

    comm::CommPort& port_;
    bool waitPending_ = false;
    comm::DWORD eventMask_ = 0;
    comm::OVERLAPPED waitRecord_;
    comm::OVERLAPPED readRecord_;
    comm::OVERLAPPED writeRecord_;
    // The front request is the write under way while writeInFlight_ is set;
    // the ones behind it wait their turn in posting order.
    std::deque<std::unique_ptr<WriteRequest>> writes_;
    bool writeInFlight_ = false;
    std::vector<WPARAM> endedTickets_;
    ReceivedChunk chunk_;
    std::uint64_t receivedSinceQuiet_ = 0;
    comm::DWORD errors_ = 0;
    comm::COMSTAT status_;
    comm::DWORD holdFlags_ = 0;  // as the last line status showed them
    std::vector<TimelineEvent> events_;
};

}  // namespace tarvik
