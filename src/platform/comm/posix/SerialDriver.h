#pragma once

// What a serial driver offers beyond a plain terminal: the modem-control
// lines, RS-485 switching of RTS around transmission and the line-error
// counters. A pseudo-terminal offers none of them and answers ENOTTY.
// The tty backend reaches them only through this interface, so a test can
// give a pseudo-terminal modem lines and counters of its own.

#include <cstdint>
#include <memory>

namespace tarvik::comm::posix {

// Modem-control lines, as bits of one word.
enum ModemLine : unsigned {
    kLineDtr = 1u << 0,
    kLineRts = 1u << 1,
    kLineCts = 1u << 2,
    kLineDsr = 1u << 3,
};

// Running totals of line errors since the device was set up.
struct ErrorCounters {
    std::uint32_t frame = 0;
    std::uint32_t parity = 0;
    std::uint32_t overrun = 0;     // the UART's receiver overran
    std::uint32_t brk = 0;         // break conditions
    std::uint32_t bufOverrun = 0;  // the kernel's buffer overflowed
};

// Every call gives 0 or an errno value (ENOTTY: the device has no such thing).
class SerialDriver {
  public:
    virtual ~SerialDriver() = default;

    virtual int GetModemLines(unsigned& lines) = 0;
    // Raises (`on`) or drops the output lines among `lines` (kLineDtr, kLineRts).
    virtual int SetModemLines(unsigned lines, bool on) = 0;
    // Lets the driver raise RTS while it transmits and drop it afterwards.
    virtual int SetRtsToggle(bool on) = 0;
    virtual int GetErrorCounters(ErrorCounters& counters) = 0;
};

// The kernel's serial driver behind an open tty (TIOCM*, TIOCSRS485,
// TIOCGICOUNT). It turns RS-485 switching off again when destroyed if it
// turned it on.
std::unique_ptr<SerialDriver> MakeKernelSerialDriver(int fd);

}  // namespace tarvik::comm::posix
