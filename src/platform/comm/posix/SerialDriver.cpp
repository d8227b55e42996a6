/*
 * Carries out modem-line, RS-485 and error-counter requests as ioctls on an already open
 * descriptor and turns the kernel's answers into the backend's own types. Line bits pass through
 * one table in both directions, so a bit without an entry there is dropped. A failing ioctl's
 * errno is the return value; the thread's last error is left to the caller. Beside the descriptor,
 * the only state is whether RTS switching was turned on here, which decides what destruction
 * undoes.
 */
#include "platform/comm/posix/SerialDriver.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <array>
#include <cerrno>
#include <utility>

namespace tarvik::comm::posix {

namespace {

// Our line bits and the kernel's TIOCM_* bits.
constexpr std::array<std::pair<unsigned, int>, 4> kLineBits{{
    {kLineDtr, TIOCM_DTR},
    {kLineRts, TIOCM_RTS},
    {kLineCts, TIOCM_CTS},
    {kLineDsr, TIOCM_DSR},
}};

int ToKernelLines(unsigned lines) {
    int bits = 0;
    for (const auto& [ours, kernel] : kLineBits) {
        if ((lines & ours) != 0) bits |= kernel;
    }
    return bits;
}

unsigned FromKernelLines(int bits) {
    unsigned lines = 0;
    for (const auto& [ours, kernel] : kLineBits) {
        if ((bits & kernel) != 0) lines |= ours;
    }
    return lines;
}

// The kernel counts in signed ints; the cast wraps modulo 2^32, so -1 becomes 4294967295 and a
// changed counter still compares as different.
std::uint32_t Count(int value) {
    return static_cast<std::uint32_t>(value);
}

class KernelSerialDriver final : public SerialDriver {
  public:
    explicit KernelSerialDriver(int fd) : fd_(fd) {}
    ~KernelSerialDriver() override {
        // Needs the descriptor still open, so the driver must be destroyed before its owner closes
        // the tty.
        if (toggleTurnedOn_) SetRtsToggle(false);
    }
    KernelSerialDriver(const KernelSerialDriver&) = delete;
    KernelSerialDriver& operator=(const KernelSerialDriver&) = delete;

    int GetModemLines(unsigned& lines) override {
        int bits = 0;
        if (ioctl(fd_, TIOCMGET, &bits) != 0) return errno;
        lines = FromKernelLines(bits);
        return 0;
    }

    int SetModemLines(unsigned lines, bool on) override {
        const int bits = ToKernelLines(lines);
        // TIOCMBIS and TIOCMBIC touch only the bits passed, so changing RTS leaves DTR as it was.
        return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0 ? 0 : errno;
    }

    int SetRtsToggle(bool on) override {
        serial_rs485 mode{};
        // Starting from the current mode keeps the delays and the flags not changed below.
        if (ioctl(fd_, TIOCGRS485, &mode) != 0) return errno;
        if (on) {
            mode.flags |= SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
            mode.flags &= ~static_cast<decltype(mode.flags)>(SER_RS485_RTS_AFTER_SEND);
        } else {
            mode.flags &= ~static_cast<decltype(mode.flags)>(SER_RS485_ENABLED);
        }
        if (ioctl(fd_, TIOCSRS485, &mode) != 0) return errno;
        // Drivers adjust what they cannot do; the mode must have stuck.
        serial_rs485 kept{};
        if (ioctl(fd_, TIOCGRS485, &kept) != 0) return errno;
        const bool enabled = (kept.flags & SER_RS485_ENABLED) != 0;
        const bool rtsOnSend = (kept.flags & SER_RS485_RTS_ON_SEND) != 0;
        if (on && !(enabled && rtsOnSend)) return EINVAL;
        if (!on && enabled) return EINVAL;
        // Reached only once the read-back confirms the mode, so a refused request leaves the
        // earlier value.
        toggleTurnedOn_ = on;
        return 0;
    }

    int GetErrorCounters(ErrorCounters& counters) override {
        serial_icounter_struct kernel{};
        if (ioctl(fd_, TIOCGICOUNT, &kernel) != 0) return errno;
        counters = {Count(kernel.frame), Count(kernel.parity), Count(kernel.overrun),
                    Count(kernel.brk), Count(kernel.buf_overrun)};
        return 0;
    }

  private:
    int fd_;
    bool toggleTurnedOn_ = false;
};

}  // namespace

std::unique_ptr<SerialDriver> MakeKernelSerialDriver(int fd) {
    return std::make_unique<KernelSerialDriver>(fd);
}

}  // namespace tarvik::comm::posix
