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
#include "platform/comm/posix/SerialDriver.h"

namespace tarvik::comm::posix {

static_assert(VSTOP < kControlCharCount && VSTART < kControlCharCount && VMIN < kControlCharCount);

namespace {

using Flags = std::uint32_t;

// One code of a DCB member, its bits in a termios flag word and its name in
// the reason SetCommState gives when the tty does not keep them.
struct CodeBits {
    BYTE code;
    Flags bits;
    const char* name;
};

// ByteSize <-> CSIZE (kernel). Four data bits exist on no tty: refused below.
constexpr std::array<CodeBits, 4> kByteSizes{{
    {5, CS5, "5 data bits"},
    {6, CS6, "6 data bits"},
    {7, CS7, "7 data bits"},
    {8, CS8, "8 data bits"},
}};

// Parity <-> PARENB, PARODD, CMSPAR (kernel).
constexpr Flags kParityBits = PARENB | PARODD | CMSPAR;
constexpr std::array<CodeBits, 5> kParities{{
    {NOPARITY, 0, "no parity"},
    {ODDPARITY, PARENB | PARODD, "odd parity"},
    {EVENPARITY, PARENB, "even parity"},
    {MARKPARITY, PARENB | CMSPAR | PARODD, "mark parity"},  // "stick" parity, bit always 1
    {SPACEPARITY, PARENB | CMSPAR, "space parity"},         // "stick" parity, bit always 0
}};

// StopBits <-> CSTOPB (kernel). The UART sends 1.5 stop bits for CSTOPB with
// five data bits and 2 with six to eight, so each code goes with its sizes
// only (the other pairings are refused below).
constexpr std::array<CodeBits, 3> kStopBits{{
    {ONESTOPBIT, 0, "1 stop bit"},
    {ONE5STOPBITS, CSTOPB, "1.5 stop bits"},  // five data bits only
    {TWOSTOPBITS, CSTOPB, "2 stop bits"},     // six to eight data bits only
}};

// One-bit members kept by the kernel's line discipline in the input flags.
// The engine inherits them: SetCommState writes back what GetCommState read.
struct InputFlagRow {
    DWORD (*get)(const DCB&);
    void (*set)(DCB&, bool);
    Flags bit;
};
constexpr std::array<InputFlagRow, 3> kInputFlagMembers{{
    // fOutX: XON/XOFF on output, the kernel stops sending on XOFF (IXON).
    {[](const DCB& d) -> DWORD { return d.fOutX; }, [](DCB& d, bool on) { d.fOutX = on; }, IXON},
    // fInX: XON/XOFF on input, the kernel sends XOFF when its buffer fills (IXOFF).
    {[](const DCB& d) -> DWORD { return d.fInX; }, [](DCB& d, bool on) { d.fInX = on; }, IXOFF},
    // fParity: received characters are checked for parity (INPCK).
    {[](const DCB& d) -> DWORD { return d.fParity; }, [](DCB& d, bool on) { d.fParity = on; },
     INPCK},
}};

// XonChar <-> c_cc[VSTART], XoffChar <-> c_cc[VSTOP] (kernel, inherited).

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
// XonLim, XoffLim: the thresholds of the backend's RTS/DTR handshake and of
//   its draining under CRTSCTS; the kernel's own XON/XOFF on input keeps its
//   fixed thresholds.
// ErrorChar, EofChar, EvtChar: kept by the backend and given back; they have
//   no effect (fErrorChar, non-binary mode and EV_RXFLAG are refused).
// DCBlength, wReserved, wReserved1, fDummy2: ignored.

// Members a tty cannot honour: SetCommState fails with the reason.
struct Refusal {
    bool (*applies)(const DCB&);
    const char* reason;
};
constexpr std::array<Refusal, 14> kRefusals{{
    {[](const DCB& d) { return d.BaudRate == 0; }, "a speed of 0 bit/s would hang the line up"},
    {[](const DCB& d) { return d.ByteSize == 4; }, "a tty has no 4-bit characters (5 to 8 bits)"},
    {[](const DCB& d) { return d.ByteSize < 4 || d.ByteSize > 8; },
     "the number of data bits must be 5 to 8"},
    {[](const DCB& d) { return d.Parity > SPACEPARITY; }, "unknown parity code"},
    {[](const DCB& d) { return d.StopBits > TWOSTOPBITS; }, "unknown stop-bit code"},
    {[](const DCB& d) { return d.StopBits == ONE5STOPBITS && d.ByteSize != 5; },
     "1.5 stop bits exist only with 5 data bits"},
    {[](const DCB& d) { return d.StopBits == TWOSTOPBITS && d.ByteSize == 5; },
     "with 5 data bits the UART sends 1.5 stop bits, not 2"},
    {[](const DCB& d) { return d.fDtrControl > DTR_CONTROL_HANDSHAKE; },
     "unknown DTR control code"},
    {[](const DCB& d) { return !d.fBinary; }, "a tty has only binary mode"},
    {[](const DCB& d) { return d.fDsrSensitivity != 0; },
     "Linux cannot ignore input while DSR is off"},
    {[](const DCB& d) { return d.fInX && !d.fTXContinueOnXoff; },
     "Linux goes on sending after it has sent XOFF"},
    {[](const DCB& d) { return d.fErrorChar != 0 || d.fNull != 0; },
     "Linux cannot replace characters with parity errors nor drop null bytes"},
    {[](const DCB& d) { return d.fAbortOnError != 0; },
     "Linux does not stop reads and writes on a line error"},
    {[](const DCB& d) { return d.XonChar == d.XoffChar; },
     "the XON and XOFF characters must differ"},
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

const char* NameOf(const auto& table, BYTE code) {
    for (const CodeBits& row : table) {
        if (row.code == code) return row.name;
    }
    return "this setting";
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

std::variant<LinePlan, std::string> PlanLine(const DCB& dcb, const TtyAttributes& current) {
    for (const Refusal& refusal : kRefusals) {
        if (refusal.applies(dcb)) return std::string(refusal.reason);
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
    modes.xonLimit = dcb.XonLim;
    modes.xoffLimit = dcb.XoffLim;
    modes.errorChar = dcb.ErrorChar;
    modes.eofChar = dcb.EofChar;
    modes.evtChar = dcb.EvtChar;

    tty.controlFlags &= ~(CSIZE | kParityBits | CSTOPB | CRTSCTS);
    tty.controlFlags |= BitsOf(kByteSizes, dcb.ByteSize) | BitsOf(kParities, dcb.Parity) |
                        BitsOf(kStopBits, dcb.StopBits);
    if (modes.rts == LineControl::KernelHandshake) tty.controlFlags |= CRTSCTS;
    for (const InputFlagRow& row : kInputFlagMembers) {
        tty.inputFlags = row.get(dcb) ? (tty.inputFlags | row.bit) : (tty.inputFlags & ~row.bit);
    }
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
    for (const InputFlagRow& row : kInputFlagMembers) row.set(dcb, (tty.inputFlags & row.bit) != 0);
    dcb.XonChar = AsChar(tty.controlChars[VSTART]);
    dcb.XoffChar = AsChar(tty.controlChars[VSTOP]);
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
    return modes;
}

void MakeBinary(TtyAttributes& tty) {
    // Input: no break signals or marks, no stripping, no CR/LF translation.
    tty.inputFlags &=
        ~Flags{IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IMAXBEL};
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

constexpr Flags InputFlagBits() {
    Flags bits = 0;
    for (const InputFlagRow& row : kInputFlagMembers) bits |= row.bit;
    return bits;
}

// The flag bits PlanLine sets that a driver may not keep, each with what the
// reason says it does not do ("the device does not ...").
struct KeptBits {
    Flags TtyAttributes::*word;
    Flags mask;
    std::string (*what)(const DCB& asked);
};
constexpr std::array<KeptBits, 5> kKeptBits{{
    {&TtyAttributes::controlFlags, CSIZE,
     [](const DCB& d) { return std::string("take ") + NameOf(kByteSizes, d.ByteSize); }},
    {&TtyAttributes::controlFlags, kParityBits,
     [](const DCB& d) { return std::string("take ") + NameOf(kParities, d.Parity); }},
    {&TtyAttributes::controlFlags, CSTOPB,
     [](const DCB& d) { return std::string("take ") + NameOf(kStopBits, d.StopBits); }},
    {&TtyAttributes::controlFlags, CRTSCTS,
     [](const DCB&) { return std::string("take CTS/RTS flow control"); }},
    {&TtyAttributes::inputFlags, InputFlagBits(),
     [](const DCB&) { return std::string("keep XON/XOFF or parity checking"); }},
}};

}  // namespace

std::optional<std::string> FindDroppedSetting(const TtyAttributes& wanted,
                                              const TtyAttributes& kept) {
    const DCB asked = DescribeLine(wanted, {});
    for (const KeptBits& field : kKeptBits) {
        if ((wanted.*field.word & field.mask) != (kept.*field.word & field.mask)) {
            return "the device does not " + field.what(asked);
        }
    }
    if (wanted.controlChars[VSTART] != kept.controlChars[VSTART] ||
        wanted.controlChars[VSTOP] != kept.controlChars[VSTOP]) {
        return std::string("the device does not keep the XON/XOFF characters");
    }
    // Drivers may round a speed to what their clock divides to; a UART
    // frame tolerates about 2 %.
    const auto off = [](std::uint32_t want, std::uint32_t got) {
        const long long diff = std::llabs(static_cast<long long>(want) - got);
        return diff * 50 > static_cast<long long>(want);
    };
    if (off(wanted.outputSpeed, kept.outputSpeed) || off(wanted.inputSpeed, kept.inputSpeed)) {
        return "the device does not take " + std::to_string(wanted.outputSpeed) +
               " bit/s (it set " + std::to_string(kept.outputSpeed) + ")";
    }
    return std::nullopt;
}

}  // namespace tarvik::comm::posix
