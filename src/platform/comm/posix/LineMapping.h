#pragma once

// The one place where the device control block meets termios and the
// backend's own line handling (LineMapping.cpp holds the table, a comment per
// row). SetCommState plans with PlanLine, writes the plan, reads the tty back
// and checks it with FindDroppedSetting; GetCommState describes the tty with
// DescribeLine.

#include <optional>
#include <string>
#include <variant>

#include "platform/comm/CommTypes.h"
#include "platform/comm/SystemError.h"
#include "platform/comm/posix/TtyAttributes.h"

namespace tarvik::comm::posix {

inline constexpr char kDefaultXonChar = 0x11;
inline constexpr char kDefaultXoffChar = 0x13;

// How the backend drives RTS or DTR.
enum class LineControl {
    Off,              // held low
    On,               // held high
    Handshake,        // the backend drops it while its input queue is nearly full
    KernelHandshake,  // RTS only: the kernel's CRTSCTS, together with CTS output flow control
    Toggle,           // RTS only: the driver's RS-485 mode raises it while transmitting
};

// The part of the line settings that termios has no place for: the backend
// keeps and applies it.
struct LineModes {
    bool ctsOutputFlow = false;  // output held while CTS is off
    bool dsrOutputFlow = false;  // output held while DSR is off
    LineControl rts = LineControl::On;
    LineControl dtr = LineControl::On;
    bool outX = false;  // XON/XOFF on output: a received XOFF holds output until XON
    bool inX = false;   // XON/XOFF on input: XOFF sent when the queue is nearly full
    char xonChar = kDefaultXonChar;
    char xoffChar = kDefaultXoffChar;
    WORD xonLimit = 2048;  // input handshake resumes once the queue holds no more than this
    WORD xoffLimit = 512;  // and stops while less than this is free
    char errorChar = 0;
    char eofChar = 0;
    char evtChar = 0;
};

// Whether the backend itself holds output while CTS is off (the kernel does
// it only together with RTS handshake, as CRTSCTS).
bool BackendWatchesCts(const LineModes& modes);

struct LinePlan {
    TtyAttributes attributes;
    LineModes modes;
};

// Why a device control block is refused: a member with no meaning
// (ErrorKind::Refused) or one this device or system cannot do
// (ErrorKind::Unsupported); the reason is UTF-8 text.
struct RefusedSetting {
    ErrorKind kind = ErrorKind::Refused;
    std::string reason;
};

// The tty settings and backend modes for a device control block, starting
// from the tty's current settings; or why the block is refused.
std::variant<LinePlan, RefusedSetting> PlanLine(const DCB& dcb, const TtyAttributes& current);

// The device control block that a tty with these settings and modes stands for.
DCB DescribeLine(const TtyAttributes& attributes, const LineModes& modes);

// The modes of a tty as it is found when opened, before any SetCommState:
// CRTSCTS stands for CTS output flow control with RTS handshake; otherwise
// the lines are described as they stand (`lines` is empty for a tty without
// modem-control lines, which counts as both lines on). XON/XOFF starts off,
// as a Windows driver starts, whatever the tty's IXON and IXOFF say; its
// characters are the tty's when they are usable (set and different).
LineModes ModesOfOpenedTty(const TtyAttributes& attributes, std::optional<unsigned> lines);

// Turns the terminal processing off, so the line carries every byte as it
// is: the kernel interprets no flow-control character either.
void MakeBinary(TtyAttributes& attributes);

// The first setting of `wanted` the tty did not keep, in words (UTF-8);
// nothing when it kept them all.
std::optional<std::string> FindDroppedSetting(const TtyAttributes& wanted,
                                              const TtyAttributes& kept);

}  // namespace tarvik::comm::posix
