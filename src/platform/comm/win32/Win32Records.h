#pragma once

// Conversions between the layer's records and the Win32 ones, member by
// member: both sides declare the same members under the same names, but the
// native DWORD is `unsigned long` and the layout is the compiler's, so the
// records are never copied as bytes.

#include <windows.h>

#include "platform/comm/CommTypes.h"

namespace tarvik::comm {

// Copies every member of a device control block except DCBlength, which each
// side sets to the size of its own record. Serves both directions.
template <class From, class To>
void CopyDcbMembers(const From& from, To& to) {
    to.BaudRate = from.BaudRate;
    to.fBinary = from.fBinary;
    to.fParity = from.fParity;
    to.fOutxCtsFlow = from.fOutxCtsFlow;
    to.fOutxDsrFlow = from.fOutxDsrFlow;
    to.fDtrControl = from.fDtrControl;
    to.fDsrSensitivity = from.fDsrSensitivity;
    to.fTXContinueOnXoff = from.fTXContinueOnXoff;
    to.fOutX = from.fOutX;
    to.fInX = from.fInX;
    to.fErrorChar = from.fErrorChar;
    to.fNull = from.fNull;
    to.fRtsControl = from.fRtsControl;
    to.fAbortOnError = from.fAbortOnError;
    to.fDummy2 = from.fDummy2;
    to.wReserved = from.wReserved;
    to.XonLim = from.XonLim;
    to.XoffLim = from.XoffLim;
    to.ByteSize = from.ByteSize;
    to.Parity = from.Parity;
    to.StopBits = from.StopBits;
    to.XonChar = from.XonChar;
    to.XoffChar = from.XoffChar;
    to.ErrorChar = from.ErrorChar;
    to.EofChar = from.EofChar;
    to.EvtChar = from.EvtChar;
    to.wReserved1 = from.wReserved1;
}

inline ::DCB ToNative(const DCB& dcb) {
    ::DCB native{};
    native.DCBlength = sizeof native;
    CopyDcbMembers(dcb, native);
    return native;
}

inline DCB FromNative(const ::DCB& native) {
    DCB dcb;
    dcb.DCBlength = sizeof dcb;
    CopyDcbMembers(native, dcb);
    return dcb;
}

inline COMSTAT FromNative(const ::COMSTAT& native) {
    COMSTAT stat;
    stat.fCtsHold = native.fCtsHold;
    stat.fDsrHold = native.fDsrHold;
    stat.fRlsdHold = native.fRlsdHold;
    stat.fXoffHold = native.fXoffHold;
    stat.fXoffSent = native.fXoffSent;
    stat.fEof = native.fEof;
    stat.fTxim = native.fTxim;
    stat.fReserved = native.fReserved;
    stat.cbInQue = native.cbInQue;
    stat.cbOutQue = native.cbOutQue;
    return stat;
}

inline ::COMMTIMEOUTS ToNative(const COMMTIMEOUTS& timeouts) {
    ::COMMTIMEOUTS native{};
    native.ReadIntervalTimeout = timeouts.ReadIntervalTimeout;
    native.ReadTotalTimeoutMultiplier = timeouts.ReadTotalTimeoutMultiplier;
    native.ReadTotalTimeoutConstant = timeouts.ReadTotalTimeoutConstant;
    native.WriteTotalTimeoutMultiplier = timeouts.WriteTotalTimeoutMultiplier;
    native.WriteTotalTimeoutConstant = timeouts.WriteTotalTimeoutConstant;
    return native;
}

}  // namespace tarvik::comm
