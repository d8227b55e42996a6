#pragma once

// The serial-port layer on Windows: each operation is the one Win32
// communications call of the same name on a handle opened for overlapped I/O,
// with the layer's records converted member by member.
//
// Under Wine an overlapped ReadFile on an empty input queue stays pending
// even with the "return at once" timeouts; the engine reads only the count
// ClearCommError gave in cbInQue, so that never happens to it.

#include <windows.h>

#include <memory>

#include "platform/comm/CommPort.h"
#include "platform/comm/win32/NativeOverlapped.h"

namespace tarvik::comm {

class Win32CommPort final : public CommPort {
  public:
    explicit Win32CommPort(HANDLE handle) : handle_(handle) {}
    ~Win32CommPort() override;
    Win32CommPort(const Win32CommPort&) = delete;
    Win32CommPort& operator=(const Win32CommPort&) = delete;

    bool GetCommState(DCB& dcb) override;
    bool SetCommState(const DCB& dcb) override;
    bool SetCommTimeouts(const COMMTIMEOUTS& timeouts) override;
    bool SetCommMask(DWORD eventMask) override;
    bool WaitCommEvent(DWORD& eventMask, OVERLAPPED& ov) override;
    bool ClearCommError(DWORD& errors, COMSTAT& stat) override;
    bool ReadFile(std::uint8_t* buffer, DWORD count, DWORD& transferred, OVERLAPPED& ov) override;
    bool WriteFile(const std::uint8_t* buffer, DWORD count, DWORD& transferred,
                   OVERLAPPED& ov) override;
    bool GetOverlappedResult(OVERLAPPED& ov, DWORD& transferred, bool wait) override;
    bool EscapeCommFunction(DWORD function) override;
    bool PurgeComm(DWORD flags) override;
    // Clears the event mask first (which ends a pending WaitCommEvent, also
    // under Wine, where CancelIo alone does not), then cancels the rest. The
    // event mask stays clear: SetCommMask again before the next wait.
    bool CancelIo() override;
    // A read's bytes carry the time the event wait it answers completed: the
    // driver tells when the first of them came, not when each came.
    void TakeArrivalTimes(DWORD transferred, std::vector<ArrivalMark>& marks) override;

  private:
    HANDLE handle_;
    std::weak_ptr<NativeOverlapped> eventWait_;  // the record of the latest WaitCommEvent
};

}  // namespace tarvik::comm
