// Device control block <-> termios and the backend's own line handling.
// Every member of the block has its row here: set by the kernel through
// termios, carried out by the backend (LineModes), or refused by
// SetCommState with a reason.

#include "platform/comm/posix/LineMapping.h"

#include <termios.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/comm/CommConstants.h"
#include "platform/comm/LineSettingNames.h"
#include "platform/comm/posix/PortMessages.h"
#include "platform/comm/posix/SerialDriver.h"

namespace tarvik::comm::posix {

static_assert(VSTOP < kControlCharCount && VSTART < kControlCharCount && VMIN < kControlCharCount);

namespace {

using Flags = std::uint32_t;

// One code of a DCB member and its bits in a termios flag word. The code's
// name (LineSettingNames.h) is used in the reason SetCommState gives when the
// tty does not keep them.
struct CodeBits {
    BYTE code;
    Flags bits;
};

// ByteSize <-> CSIZE (kernel). Four data bits exist on no tty: refused below.
constexpr std::array<CodeBits, 4> kByteSizes{{
    {5, CS5},
    {6, CS6},
    {7, CS7},
    {8, CS8},
}};

// Parity <-> PARENB, PARODD, CMSPAR (kernel).
constexpr Flags kParityBits = PARENB | PARODD | CMSPAR;
constexpr std::array<CodeBits, 5> kParities{{
    {NOPARITY, 0},
    {ODDPARITY, PARENB | PARODD},
    {EVENPARITY, PARENB},
    {MARKPARITY, PARENB | CMSPAR | PARODD},  // "stick" parity, bit always 1
    {SPACEPARITY, PARENB | CMSPAR},          // "stick" parity, bit always 0
}};

// StopBits <-> CSTOPB (kernel). The UART sends 1.5 stop bits for CSTOPB with
// five data bits and 2 with six to eight, so each code goes with its sizes
// only (the other pairings are refused below).
constexpr std::array<CodeBits, 3> kStopBits{{
    {ONESTOPBIT, 0},
    {ONE5STOPBITS, CSTOPB},  // five data bits only
    {TWOSTOPBITS, CSTOPB},   // six to eight data bits only
}};

// fParity: received characters are checked for parity (INPCK, kernel,
// inherited: SetCommState writes back what GetCommState read).

// fOutX, fInX: XON/XOFF, carried out by the backend, never by the kernel:
//   IXON, IXOFF and IXANY are always off, so the line discipline swallows no
//   0x11/0x13. fOutX: a received XoffChar holds output (tcflow TCOOFF stops
//   the kernel's buffer too) until XonChar; both are taken out of the data,
//   as a Windows driver does. fInX: XoffChar is sent when less than XoffLim
//   bytes of the input queue are free, XonChar once it holds no more than
//   XonLim (tcflow TCIOFF/TCION: the kernel sends them ahead of queued
//   output). Both start off when a tty is opened.
// XonChar, XoffChar: kept by the backend, and in c_cc[VSTART]/c_cc[VSTOP]
//   for tcflow to send. Inherited from the tty when usable; 0x11/0x13 when
//   the tty's are equal or zero.

// RtsControl and DtrControl <-> how the backend drives the line, one row per
// mode. Planning takes the first row with the member's code (and, for RTS,
// the matching fOutxCtsFlow); describing takes the first row with the mode.
enum class CtsFlow { Any, On, Off };
struct LineControlRow {
    DWORD code;
    CtsFlow ctsFlow;
    LineControl control;
};

constexpr std::array<LineControlRow, 5> kRtsControls{{
    // Dropped by TIOCMBIC when set (kernel call).
    {RTS_CONTROL_DISABLE, CtsFlow::Any, LineControl::Off},
    // Raised by TIOCMBIS when set (kernel call).
    {RTS_CONTROL_ENABLE, CtsFlow::Any, LineControl::On},
    // With fOutxCtsFlow: CRTSCTS, the kernel holds output while CTS is off and
    // drops RTS while its buffer is full (the backend stops draining the tty
    // when its own queue is nearly full, so that happens).
    {RTS_CONTROL_HANDSHAKE, CtsFlow::On, LineControl::KernelHandshake},
    // Alone: the backend drops RTS while its input queue is nearly full
    // (Linux ties RTS handshake to CTS).
    {RTS_CONTROL_HANDSHAKE, CtsFlow::Off, LineControl::Handshake},
    // The driver's RS-485 mode raises RTS while sending; SetCommState refuses
    // it when the driver has none.
    {RTS_CONTROL_TOGGLE, CtsFlow::Any, LineControl::Toggle},
}};

// Code 3 is no DTR control code: refused below.
constexpr std::array<LineControlRow, 3> kDtrControls{{
    // TIOCMBIC when set (kernel call).
    {DTR_CONTROL_DISABLE, CtsFlow::Any, LineControl::Off},
    // TIOCMBIS when set (kernel call).
    {DTR_CONTROL_ENABLE, CtsFlow::Any, LineControl::On},
    // The backend drops DTR while its input queue is nearly full (Linux has
    // no DTR handshake).
    {DTR_CONTROL_HANDSHAKE, CtsFlow::Any, LineControl::Handshake},
}};

// fOutxCtsFlow: CRTSCTS with RTS handshake (kernel, see above), otherwise the
//   backend holds output while TIOCMGET shows CTS off.
// fOutxDsrFlow: the backend holds output while TIOCMGET shows DSR off (Linux
//   has no DSR flow control). A held output stops within the bytes already
//   handed to the kernel (it is fed in small pieces while a line may hold it).
// XonLim, XoffLim: the thresholds of the backend's RTS/DTR handshake, of
//   its XON/XOFF on input and of its draining under CRTSCTS.
// ErrorChar, EofChar, EvtChar: kept by the backend and given back; they have
//   no effect (fErrorChar, non-binary mode and EV_RXFLAG are refused).
// DCBlength, wReserved, wReserved1, fDummy2: ignored.

// Members that are refused: SetCommState fails with the kind and the reason.
struct Refusal {
    bool (*applies)(const DCB&);
    ErrorKind kind;
    std::string_view reason;  // UTF-8
};
constexpr ErrorKind kRefused = ErrorKind::Refused;
constexpr ErrorKind kUnsupported = ErrorKind::Unsupported;
constexpr std::array<Refusal, 15> kRefusals{{
    {[](const DCB& d) { return d.BaudRate == 0; }, kRefused, messages::kZeroSpeed},
    {[](const DCB& d) { return d.ByteSize == 4; }, kUnsupported, messages::kFourDataBits},
    {[](const DCB& d) { return d.ByteSize < 4 || d.ByteSize > 8; }, kRefused,
     messages::kDataBitsRange},
    {[](const DCB& d) { return d.Parity > SPACEPARITY; }, kRefused, messages::kUnknownParity},
    {[](const DCB& d) { return d.StopBits > TWOSTOPBITS; }, kRefused, messages::kUnknownStopBits},
    {[](const DCB& d) { return d.StopBits == ONE5STOPBITS && d.ByteSize != 5; }, kUnsupported,
     messages::kOneAndAHalfStopBits},
    {[](const DCB& d) { return d.StopBits == TWOSTOPBITS && d.ByteSize == 5; }, kUnsupported,
     messages::kTwoStopBitsWithFive},
    {[](const DCB& d) { return d.fDtrControl > DTR_CONTROL_HANDSHAKE; }, kRefused,
     messages::kUnknownDtrControl},
    {[](const DCB& d) { return !d.fBinary; }, kUnsupported, messages::kBinaryOnly},
    {[](const DCB& d) { return d.fDsrSensitivity != 0; }, kUnsupported,
     messages::kNoDsrSensitivity},
    {[](const DCB& d) { return d.fInX && !d.fTXContinueOnXoff; }, kUnsupported,
     messages::kNoStopAfterXoff},
    {[](const DCB& d) { return d.fErrorChar != 0 || d.fNull != 0; }, kUnsupported,
     messages::kNoErrorCharOrNull},
    {[](const DCB& d) { return d.fAbortOnError != 0; }, kUnsupported, messages::kNoAbortOnError},
    // Equal characters are harmless while XON/XOFF is off: a tty left so by
    // another program can still be monitored.
    {[](const DCB& d) { return (d.fOutX || d.fInX) && d.XonChar == d.XoffChar; }, kRefused,
     messages::kSameXonXoff},
    // The kernel sends no flow-control character that is 0.
    {[](const DCB& d) { return d.fInX && (d.XonChar == 0 || d.XoffChar == 0); }, kUnsupported,
     messages::kZeroXonXoff},
}};

Flags BitsOf(const auto& table, BYTE code) {
    for (const CodeBits& row : table) {
        if (row.code == code) return row.bits;
    }
    return 0;
}

BYTE CodeOf(const auto& table, Flags bits, BYTE fallback) {
    for (const CodeBits& row : table) {
        if (row.bits == bits) return row.code;
    }
    return fallback;
}

LineControl LineControlOf(const auto& table, DWORD code, bool ctsFlow) {
    for (const LineControlRow& row : table) {
        const bool flowMatches =
            row.ctsFlow == CtsFlow::Any || (row.ctsFlow == CtsFlow::On) == ctsFlow;
        if (row.code == code && flowMatches) return row.control;
    }
    return table.back().control;
}

DWORD LineControlCode(const auto& table, LineControl control) {
    for (const LineControlRow& row : table) {
        if (row.control == control) return row.code;
    }
    return table.front().code;
}

char AsChar(std::uint8_t byte) {
    return static_cast<char>(byte);
}
std::uint8_t AsByte(char c) {
    return static_cast<std::uint8_t>(c);
}

}  // namespace

bool BackendWatchesCts(const LineModes& modes) {
    return modes.ctsOutputFlow && modes.rts != LineControl::KernelHandshake;
}

std::variant<LinePlan, RefusedSetting> PlanLine(const DCB& dcb, const TtyAttributes& current) {
    for (const Refusal& refusal : kRefusals) {
        if (refusal.applies(dcb)) return RefusedSetting{refusal.kind, std::string(refusal.reason)};
    }
    LinePlan plan{current, {}};
    TtyAttributes& tty = plan.attributes;
    tty.inputSpeed = dcb.BaudRate;
    tty.outputSpeed = dcb.BaudRate;

    LineModes& modes = plan.modes;
    modes.ctsOutputFlow = dcb.fOutxCtsFlow != 0;
    modes.dsrOutputFlow = dcb.fOutxDsrFlow != 0;
    modes.rts = LineControlOf(kRtsControls, dcb.fRtsControl, dcb.fOutxCtsFlow != 0);
    modes.dtr = LineControlOf(kDtrControls, dcb.fDtrControl, false);
    modes.outX = dcb.fOutX != 0;
    modes.inX = dcb.fInX != 0;
    modes.xonChar = dcb.XonChar;
    modes.xoffChar = dcb.XoffChar;
    modes.xonLimit = dcb.XonLim;
    modes.xoffLimit = dcb.XoffLim;
    modes.errorChar = dcb.ErrorChar;
    modes.eofChar = dcb.EofChar;
    modes.evtChar = dcb.EvtChar;

    tty.controlFlags &= ~(CSIZE | kParityBits | CSTOPB | CRTSCTS);
    tty.controlFlags |= BitsOf(kByteSizes, dcb.ByteSize) | BitsOf(kParities, dcb.Parity) |
                        BitsOf(kStopBits, dcb.StopBits);
    if (modes.rts == LineControl::KernelHandshake) tty.controlFlags |= CRTSCTS;
    tty.inputFlags &= ~Flags{IXON | IXOFF | IXANY};
    tty.inputFlags = dcb.fParity ? (tty.inputFlags | INPCK) : (tty.inputFlags & ~Flags{INPCK});
    tty.controlChars[VSTART] = AsByte(dcb.XonChar);
    tty.controlChars[VSTOP] = AsByte(dcb.XoffChar);
    return plan;
}

DCB DescribeLine(const TtyAttributes& tty, const LineModes& modes) {
    DCB dcb;
    dcb.BaudRate = tty.outputSpeed;
    dcb.ByteSize = CodeOf(kByteSizes, tty.controlFlags & CSIZE, 8);
    dcb.Parity = CodeOf(kParities, tty.controlFlags & kParityBits, NOPARITY);
    const bool stopBit = (tty.controlFlags & CSTOPB) != 0;
    dcb.StopBits = !stopBit ? ONESTOPBIT : dcb.ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS;
    dcb.fBinary = 1;
    dcb.fTXContinueOnXoff = 1;
    dcb.fParity = (tty.inputFlags & INPCK) != 0;
    dcb.fOutX = modes.outX;
    dcb.fInX = modes.inX;
    dcb.XonChar = modes.xonChar;
    dcb.XoffChar = modes.xoffChar;
    dcb.fOutxCtsFlow = modes.ctsOutputFlow;
    dcb.fOutxDsrFlow = modes.dsrOutputFlow;
    dcb.fRtsControl = LineControlCode(kRtsControls, modes.rts) & 3u;
    dcb.fDtrControl = LineControlCode(kDtrControls, modes.dtr) & 3u;
    dcb.XonLim = modes.xonLimit;
    dcb.XoffLim = modes.xoffLimit;
    dcb.ErrorChar = modes.errorChar;
    dcb.EofChar = modes.eofChar;
    dcb.EvtChar = modes.evtChar;
    return dcb;
}

LineModes ModesOfOpenedTty(const TtyAttributes& tty, std::optional<unsigned> lines) {
    LineModes modes;
    const bool kernelHandshake = (tty.controlFlags & CRTSCTS) != 0;
    modes.ctsOutputFlow = kernelHandshake;
    if (kernelHandshake) {
        modes.rts = LineControl::KernelHandshake;
    } else if (lines) {
        modes.rts = (*lines & kLineRts) != 0 ? LineControl::On : LineControl::Off;
    }
    if (lines) modes.dtr = (*lines & kLineDtr) != 0 ? LineControl::On : LineControl::Off;
    const char xon = AsChar(tty.controlChars[VSTART]);
    const char xoff = AsChar(tty.controlChars[VSTOP]);
    if (xon != 0 && xoff != 0 && xon != xoff) {
        modes.xonChar = xon;
        modes.xoffChar = xoff;
    }
    return modes;
}

void MakeBinary(TtyAttributes& tty) {
    // Input: no break signals or marks, no stripping, no CR/LF translation,
    // no flow-control characters taken out of the data.
    tty.inputFlags &= ~Flags{IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC |
                             IMAXBEL | IXON | IXOFF | IXANY};
    // Output: bytes go out as written.
    tty.outputFlags &= ~Flags{OPOST};
    // No echo, no lines, no signal or editing characters.
    tty.localFlags &= ~Flags{ECHO | ECHONL | ICANON | ISIG | IEXTEN};
    // The receiver on, the carrier line ignored (the line is never hung up on it).
    tty.controlFlags |= CREAD | CLOCAL;
    // A read takes whatever has arrived.
    tty.controlChars[VMIN] = 1;
    tty.controlChars[VTIME] = 0;
}

namespace {

// The flag bits PlanLine sets that a driver may not keep, each with the
// reason SetCommState gives when it did not keep them.
struct KeptBits {
    Flags TtyAttributes::*word;
    Flags mask;
    std::string (*reason)(const DCB& asked);
};
constexpr std::array<KeptBits, 5> kKeptBits{{
    {&TtyAttributes::controlFlags, CSIZE,
     [](const DCB& d) { return messages::DataBitsNotKept(NameOf(kByteSizeNames, d.ByteSize)); }},
    {&TtyAttributes::controlFlags, kParityBits,
     [](const DCB& d) { return messages::ParityNotKept(NameOf(kParityNames, d.Parity)); }},
    {&TtyAttributes::controlFlags, CSTOPB,
     [](const DCB& d) { return messages::StopBitsNotKept(NameOf(kStopBitsNames, d.StopBits)); }},
    {&TtyAttributes::controlFlags, CRTSCTS,
     [](const DCB&) { return std::string(messages::kCtsRtsNotKept); }},
    {&TtyAttributes::inputFlags, INPCK,
     [](const DCB&) { return std::string(messages::kParityCheckNotKept); }},
}};

}  // namespace

std::optional<std::string> FindDroppedSetting(const TtyAttributes& wanted,
                                              const TtyAttributes& kept) {
    const DCB asked = DescribeLine(wanted, {});
    for (const KeptBits& field : kKeptBits) {
        if ((wanted.*field.word & field.mask) != (kept.*field.word & field.mask)) {
            return field.reason(asked);
        }
    }
    if (wanted.controlChars[VSTART] != kept.controlChars[VSTART] ||
        wanted.controlChars[VSTOP] != kept.controlChars[VSTOP]) {
        return std::string(messages::kXonXoffCharsNotKept);
    }
    // Drivers may round a speed to what their clock divides to; a UART
    // frame tolerates about 2 %.
    const auto off = [](std::uint32_t want, std::uint32_t got) {
        const long long diff = std::llabs(static_cast<long long>(want) - got);
        return diff * 50 > static_cast<long long>(want);
    };
    if (off(wanted.outputSpeed, kept.outputSpeed) || off(wanted.inputSpeed, kept.inputSpeed)) {
        return messages::SpeedNotKept(wanted.outputSpeed, kept.outputSpeed);
    }
    return std::nullopt;
}

}  // namespace tarvik::comm::posix
