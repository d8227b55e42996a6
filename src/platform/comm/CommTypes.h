#pragma once

// The records of the serial-port layer. Their members and bit orders are the
// Win32 driver model's, so the engine reads like the driver calls it makes and
// the Win32 backend converts member by member. This header defines no name
// that <windows.h> defines as a macro, so the Win32 backend can include both.

#include <cstdint>
#include <memory>
#include <string>

namespace tarvik::comm {

using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using BYTE = std::uint8_t;

// Device control block: the driver's whole line configuration.
struct DCB {
    DWORD DCBlength = sizeof(DCB);
    DWORD BaudRate = 0;
    DWORD fBinary : 1 = 1;
    DWORD fParity : 1 = 0;  // parity is checked on reception
    DWORD fOutxCtsFlow : 1 = 0;
    DWORD fOutxDsrFlow : 1 = 0;
    DWORD fDtrControl : 2 = 0;
    DWORD fDsrSensitivity : 1 = 0;
    DWORD fTXContinueOnXoff : 1 = 0;
    DWORD fOutX : 1 = 0;  // XON/XOFF on output
    DWORD fInX : 1 = 0;   // XON/XOFF on input
    DWORD fErrorChar : 1 = 0;
    DWORD fNull : 1 = 0;
    DWORD fRtsControl : 2 = 0;
    DWORD fAbortOnError : 1 = 0;
    DWORD fDummy2 : 17 = 0;
    WORD wReserved = 0;
    WORD XonLim = 0;
    WORD XoffLim = 0;
    BYTE ByteSize = 8;
    BYTE Parity = 0;
    BYTE StopBits = 0;
    char XonChar = 0x11;
    char XoffChar = 0x13;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
    WORD wReserved1 = 0;
};

// Line status as ClearCommError reports it. The five hold flags are bits 0 to
// 4 of the first word, in this order.
struct COMSTAT {
    DWORD fCtsHold : 1 = 0;
    DWORD fDsrHold : 1 = 0;
    DWORD fRlsdHold : 1 = 0;
    DWORD fXoffHold : 1 = 0;
    DWORD fXoffSent : 1 = 0;
    DWORD fEof : 1 = 0;
    DWORD fTxim : 1 = 0;
    DWORD fReserved : 25 = 0;
    DWORD cbInQue = 0;
    DWORD cbOutQue = 0;
};
static_assert(sizeof(COMSTAT) == 12);

// The first word of a COMSTAT as a plain bit mask (bit 0 fCtsHold ... bit 4 fXoffSent).
DWORD HoldFlags(const COMSTAT& stat);

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout = 0;
    DWORD ReadTotalTimeoutMultiplier = 0;
    DWORD ReadTotalTimeoutConstant = 0;
    DWORD WriteTotalTimeoutMultiplier = 0;
    DWORD WriteTotalTimeoutConstant = 0;
};

// A manual-reset event that starts unsignalled: what CreateEventA(nullptr,
// TRUE, FALSE, nullptr) gives the engine for each of its three records.
class Event {
  public:
    Event();
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // Waits until the event is set or the time (milliseconds, or forever when
    // negative) has passed; tells whether it is set.
    bool Wait(long long milliseconds = -1) const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The record of one overlapped operation. The engine owns it and keeps it
// alive until the operation has completed; the backend that started the
// operation keeps its own progress in `backend` and signals `hEvent` when the
// operation completes.
struct OVERLAPPED {
    std::shared_ptr<Event> hEvent;
    std::shared_ptr<void> backend;
};

}  // namespace tarvik::comm
