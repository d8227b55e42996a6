#pragma once

// A serial line in memory for tests: the near end is a CommPort with the
// overlapped behaviour of a real driver, the far end is driven by the test.
// The test feeds characters, raises line errors, sets hold flags and queue
// counts, holds writes pending, makes calls fail, and reads back one journal
// of every call the near end made and the bytes that left the line.
//
// Every member may be called from any thread; the near end typically runs on
// the engine's thread while the test drives the far end from its own.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/comm/CommPort.h"
#include "platform/comm/CommTypes.h"

namespace tarvik::comm::sim {

enum class Call {
    Open,
    GetCommState,
    SetCommState,
    SetCommTimeouts,
    SetCommMask,
    WaitCommEvent,
    ClearCommError,
    ReadFile,
    WriteFile,
    GetOverlappedResult,
    EscapeCommFunction,
    PurgeComm,
    CancelIo,
    Close,
};

// One call of the near end, in the order the calls were made.
struct JournalEntry {
    Call call = Call::Open;
    // The mask of SetCommMask, the function of EscapeCommFunction, the flags
    // of PurgeComm, the count of ReadFile, 1 for a GetOverlappedResult that waits.
    DWORD value = 0;
    std::vector<std::uint8_t> bytes;  // a write's bytes as handed to WriteFile
    DWORD error = 0;                  // the last error the call set, 0 when it succeeded
};

class SimulatedLine {
  public:
    SimulatedLine();
    ~SimulatedLine();
    SimulatedLine(const SimulatedLine&) = delete;
    SimulatedLine& operator=(const SimulatedLine&) = delete;

    // The near end. Exclusive: while one port is open a second open fails.
    // Nothing when the open fails (the last error tells why).
    std::unique_ptr<CommPort> Open();
    bool IsOpen() const;

    // From now on the line's clock shows `time`: the near end's Now() and
    // the arrival time of what is fed.
    void SetTime(TimeStamp time);
    // Characters arrive from the far end, at the line's time.
    void Feed(std::span<const std::uint8_t> bytes);
    // Line errors (CE_*) that the next ClearCommError reports once.
    void RaiseErrors(DWORD errors);
    // The five hold flags as a word (bit 0 fCtsHold ... bit 4 fXoffSent).
    void SetHoldFlags(DWORD holdFlags);
    // Counts that ClearCommError reports instead of the real ones; nothing
    // restores the real count.
    void SetQueueCounts(std::optional<DWORD> inQue, std::optional<DWORD> outQue);
    // While held, every write stays pending; releasing sends the pending
    // writes in the order they were made, reading their bytes only then.
    void HoldWrites(bool hold);
    // The device control block GetCommState gives (and SetCommState changes).
    void SetDeviceControlBlock(const DCB& dcb);

    // From now on every `call` fails with this error, until cleared. `text`
    // is the system's message as Windows gives it: CP932 bytes.
    void FailCall(Call call, DWORD code, std::string text);
    void ClearFailure(Call call);
    // From now on every `call` throws this exception, until cleared.
    void ThrowOnCall(Call call, std::exception_ptr exception);
    // Completes the wait under way with a failure; `text` as for FailCall.
    bool FailPendingWait(DWORD code, std::string text);

    DCB DeviceControlBlock() const;
    COMMTIMEOUTS Timeouts() const;
    DWORD EventMask() const;
    // The bytes that left the line, in order.
    std::vector<std::uint8_t> Transmitted() const;
    std::vector<JournalEntry> Journal() const;
    std::size_t PendingWrites() const;
    bool WaitPending() const;
    std::size_t InputQueued() const;
    // Operations that were still under way when the port was closed.
    std::size_t PendingAtClose() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace tarvik::comm::sim
