#include "platform/comm/posix/TtyPort.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <utility>
#include <variant>

#include "platform/comm/CommConstants.h"
#include "platform/comm/SystemError.h"
#include "platform/comm/posix/Operation.h"
#include "platform/comm/posix/PortMessages.h"
#include "platform/comm/posix/PosixError.h"

namespace tarvik::comm::posix {

namespace {

// Kernel line-error counters and the error bits their growth stands for.
constexpr std::array<std::pair<std::uint32_t ErrorCounters::*, DWORD>, 5> kCounterErrors{{
    {&ErrorCounters::frame, CE_FRAME},
    {&ErrorCounters::parity, CE_RXPARITY},
    {&ErrorCounters::overrun, CE_OVERRUN},
    {&ErrorCounters::brk, CE_BREAK},
    {&ErrorCounters::bufOverrun, CE_RXOVER},
}};

bool HandshakeOwns(LineControl control) {
    return control == LineControl::Handshake || control == LineControl::KernelHandshake ||
           control == LineControl::Toggle;
}

}  // namespace

TtyPort::TtyPort(int fd, int wakeFd, bool clearExclusiveOnClose,
                 std::unique_ptr<SerialDriver> driver, const TtyAttributes& attributes,
                 std::size_t inputQueueLimit, UucpLock lock)
    : fd_(fd),
      wakeFd_(wakeFd),
      lock_(std::move(lock)),
      clearExclusiveOnClose_(clearExclusiveOnClose),
      driver_(std::move(driver)),
      input_(inputQueueLimit) {
    unsigned lines = 0;
    hasModemLines_ = driver_->GetModemLines(lines) == 0;
    hasCounters_ = driver_->GetErrorCounters(counterBase_) == 0;
    modes_ = ModesOfOpenedTty(attributes, hasModemLines_ ? std::optional(lines) : std::nullopt);
    ioThread_ = std::thread(&TtyPort::IoThreadMain, this);
}

// Closing ends every operation still pending as aborted, as closing a
// Windows handle does.
TtyPort::~TtyPort() {
    {
        Lock lock(mutex_);
        stopping_ = true;
    }
    Wake();
    ioThread_.join();
    {
        Lock lock(mutex_);
        const SystemError aborted = CodeError(ERROR_OPERATION_ABORTED);
        AbortWrites(aborted);
        EndWait(aborted);
    }
    driver_.reset();
    // The next program finds the tty sending.
    if (xoffHold_) tcflow(fd_, TCOON);
    if (clearExclusiveOnClose_) ioctl(fd_, TIOCNXCL);
    close(fd_);
    close(wakeFd_);
    lock_ = UucpLock();
}

bool TtyPort::GetCommState(DCB& dcb) {
    if (!CheckPresent()) return false;
    TtyAttributes tty;
    if (const int error = ReadTtyAttributes(fd_, tty)) return FailWithErrno(error);
    Lock lock(mutex_);
    dcb = DescribeLine(tty, modes_);
    return true;
}

bool TtyPort::SetCommState(const DCB& dcb) {
    if (!CheckPresent()) return false;
    TtyAttributes current;
    if (const int error = ReadTtyAttributes(fd_, current)) return FailWithErrno(error);
    const auto planned = PlanLine(dcb, current);
    if (const auto* refused = std::get_if<RefusedSetting>(&planned)) {
        return refused->kind == ErrorKind::Unsupported ? FailUnsupported(refused->reason)
                                                       : FailInvalid(refused->reason);
    }
    return ApplyPlan(std::get<LinePlan>(planned), current);
}

// Writes the settings, reads them back and puts the previous ones back when
// the tty refused or silently dropped one, so a refused call changes nothing.
bool TtyPort::ApplyPlan(const LinePlan& plan, const TtyAttributes& previous) {
    if (const int error = WriteTtyAttributes(fd_, plan.attributes)) return FailWithErrno(error);
    TtyAttributes kept;
    if (const int error = ReadTtyAttributes(fd_, kept)) return FailWithErrno(error);
    if (const auto dropped = FindDroppedSetting(plan.attributes, kept)) {
        FailUnsupported(*dropped);
        return RestoreAttributes(previous);
    }
    if (!ApplyLineControl(plan.modes)) return RestoreAttributes(previous);
    return true;
}

// Puts the previous settings back after a refused change; the refusal stays
// the last error. When the tty will not take them back either, its text says
// so too, since the port then holds settings nobody chose. Returns false.
bool TtyPort::RestoreAttributes(const TtyAttributes& previous) {
    const int error = WriteTtyAttributes(fd_, previous);
    if (error == 0) return false;
    SystemError refusal = LastError();
    refusal.text += ProgramText(messages::kCannotRestoreBefore) + ErrnoText(error) +
                    ProgramText(messages::kCannotRestoreAfter);
    SetLastError(std::move(refusal));
    return false;
}

// Puts RTS and DTR where the modes want them. A tty without modem-control
// lines has nothing to drive and takes every mode as done.
bool TtyPort::ApplyLineControl(const LineModes& modes) {
    Lock lock(mutex_);
    if (hasModemLines_) {
        const bool toggle = modes.rts == LineControl::Toggle;
        if (toggle || modes_.rts == LineControl::Toggle) {
            if (const int error = driver_->SetRtsToggle(toggle)) {
                if (!toggle) return FailWithErrno(error);
                return FailUnsupported(messages::kNoRtsToggle);
            }
        }
        const std::array<std::pair<unsigned, LineControl>, 2> lines{
            {{kLineRts, modes.rts}, {kLineDtr, modes.dtr}}};
        for (const auto& [line, control] : lines) {
            if (control == LineControl::Toggle) continue;
            const bool on = control != LineControl::Off;
            if (const int error = driver_->SetModemLines(line, on)) return FailWithErrno(error);
        }
    }
    // A hold ends when XON/XOFF on output is switched off.
    if (modes_.outX && !modes.outX && xoffHold_) {
        if (const int error = HoldOutput(false)) return FailWithErrno(error);
    }
    modes_ = modes;
    inputStopped_ = false;
    UpdateInputHandshake();
    Wake();
    return true;
}

bool TtyPort::SetCommTimeouts(const COMMTIMEOUTS& timeouts) {
    if (!CheckPresent()) return false;
    const bool readsReturnAtOnce = timeouts.ReadIntervalTimeout == MAXDWORD &&
                                   timeouts.ReadTotalTimeoutMultiplier == 0 &&
                                   timeouts.ReadTotalTimeoutConstant == 0;
    const bool writesUnlimited =
        timeouts.WriteTotalTimeoutMultiplier == 0 && timeouts.WriteTotalTimeoutConstant == 0;
    if (!readsReturnAtOnce || !writesUnlimited) {
        return FailUnsupported(messages::kOnlyImmediateTimeouts);
    }
    return true;
}

// A new mask forgets the events seen so far and ends a pending wait with no
// event, as the Windows driver does.
bool TtyPort::SetCommMask(DWORD eventMask) {
    if ((eventMask & ~EV_RXCHAR) != 0) return FailUnsupported(messages::kOnlyRxCharEvent);
    Lock lock(mutex_);
    if (lostError_) return FailWithErrno(lostError_);
    eventMask_ = eventMask;
    rxEventSeen_ = false;
    EndWait({});
    return true;
}

bool TtyPort::WaitCommEvent(DWORD& eventMask, OVERLAPPED& ov) {
    Lock lock(mutex_);
    if (eventMask_ == 0) return FailInvalid(messages::kNoEventMask);
    if (wait_) return FailInvalid(messages::kWaitPending);
    const auto op = StartOperation(ov);
    if (rxEventSeen_) {
        rxEventSeen_ = false;
        eventMask = EV_RXCHAR;
        Complete(*op);
        return true;
    }
    if (lostError_ && input_.Size() > 0) {
        // No character will arrive any more; the ones taken in before the
        // loss are announced so that a reader still collects them.
        eventMask = EV_RXCHAR;
        Complete(*op);
        return true;
    }
    if (lostError_) {
        Complete(*op, ErrnoError(lostError_));
        return FailWithErrno(lostError_);
    }
    op->eventMask = &eventMask;
    wait_ = op;
    return FailWithCode(ERROR_IO_PENDING);
}

bool TtyPort::ClearCommError(DWORD& errors, COMSTAT& stat) {
    Lock lock(mutex_);
    if (lostError_) return ReportLostPort(errors, stat);
    COMSTAT filled;
    DWORD counted = 0;
    int error = FillStatus(filled);
    if (error == 0) error = TakeLineErrors(counted);
    if (error == EIO) {
        // A tty that has been hung up answers EIO before the I/O thread
        // notices; from now on the port counts as gone.
        MarkLost(error);
        return ReportLostPort(errors, stat);
    }
    if (error != 0) return FailWithErrno(error);
    errors = pendingErrors_ | counted;
    pendingErrors_ = 0;
    stat = filled;
    return true;
}

// A port whose device is gone still hands over what it took in before: its
// status counts those bytes until they have been read, and only then fails,
// so a reader sized by the count gets the last bytes of the line.
bool TtyPort::ReportLostPort(DWORD& errors, COMSTAT& stat) {
    if (input_.Size() == 0) return FailWithErrno(lostError_);
    errors = pendingErrors_;
    pendingErrors_ = 0;
    stat = COMSTAT{};
    stat.cbInQue = static_cast<DWORD>(input_.Size());
    return true;
}

// Errors from the growth of the kernel's counters since the last call; a
// tty without counters has none.
int TtyPort::TakeLineErrors(DWORD& errors) {
    errors = 0;
    if (!hasCounters_) return 0;
    ErrorCounters now;
    if (const int error = driver_->GetErrorCounters(now)) return error;
    for (const auto& [counter, bit] : kCounterErrors) {
        if (now.*counter != counterBase_.*counter) errors |= bit;
    }
    counterBase_ = now;
    return 0;
}

// The output count is the output queue plus the kernel's transmit buffer.
// The input count is the input queue, plus what the kernel holds while the
// backend leaves it there (RTS handshake by the kernel); otherwise bytes in
// the kernel are on their way into the queue and count once they are in, so
// that the count, the EV_RXCHAR event and what a read gives agree. The CTS
// and DSR holds count where that output flow control is on.
int TtyPort::FillStatus(COMSTAT& stat) {
    int kernelIn = 0;
    int kernelOut = 0;
    if (ioctl(fd_, TIOCOUTQ, &kernelOut) != 0) return errno;
    if (ReceiveLimit() == 0 && ioctl(fd_, TIOCINQ, &kernelIn) != 0) return errno;
    unsigned lines = 0;
    const bool linesKnown = hasModemLines_ && driver_->GetModemLines(lines) == 0;
    const bool ctsOff = linesKnown && (lines & kLineCts) == 0;
    const bool dsrOff = linesKnown && (lines & kLineDsr) == 0;
    stat.fCtsHold = modes_.ctsOutputFlow && ctsOff;
    stat.fDsrHold = modes_.dsrOutputFlow && dsrOff;
    stat.fXoffHold = xoffHold_;
    stat.cbInQue = static_cast<DWORD>(input_.Size() + static_cast<std::size_t>(kernelIn));
    stat.cbOutQue = static_cast<DWORD>(outputQueued_ + static_cast<std::size_t>(kernelOut));
    return 0;
}

// With the only timeouts the backend has, a read completes at once with
// what the input queue holds. Bytes received before the device went away
// can still be read.
bool TtyPort::ReadFile(std::uint8_t* buffer, DWORD count, DWORD& transferred, OVERLAPPED& ov) {
    Lock lock(mutex_);
    const auto op = StartOperation(ov);
    if (input_.Size() == 0 && lostError_) {
        Complete(*op, ErrnoError(lostError_));
        return FailWithErrno(lostError_);
    }
    transferred = static_cast<DWORD>(input_.Take(std::span(buffer, count)));
    arrivals_.Take(transferred, lastRead_);
    op->transferred = transferred;
    UpdateInputHandshake();
    Complete(*op);
    return true;
}

// The bytes join the output queue; the I/O thread completes the write once
// it has handed all of them to the tty, however long flow control holds it.
bool TtyPort::WriteFile(const std::uint8_t* buffer, DWORD count, DWORD& transferred,
                        OVERLAPPED& ov) {
    Lock lock(mutex_);
    if (lostError_) return FailWithErrno(lostError_);
    const auto op = StartOperation(ov);
    transferred = 0;
    if (count == 0) {
        Complete(*op);
        return true;
    }
    op->bytes.assign(buffer, buffer + count);
    writes_.push_back(op);
    outputQueued_ += count;
    Wake();
    return FailWithCode(ERROR_IO_PENDING);
}

bool TtyPort::GetOverlappedResult(OVERLAPPED& ov, DWORD& transferred, bool wait) {
    const auto op = std::static_pointer_cast<Operation>(ov.backend);
    if (!op || op->owner != this) return FailInvalid(messages::kNotThisPortsRecord);
    Lock lock(mutex_);
    if (wait) {
        completed_.wait(lock, [&] { return op->state != Operation::State::Pending; });
    } else if (op->state == Operation::State::Pending) {
        return FailWithCode(ERROR_IO_INCOMPLETE);
    }
    transferred = op->transferred;
    if (op->state == Operation::State::Done) return true;
    SetLastError(op->error);
    return false;
}

bool TtyPort::EscapeCommFunction(DWORD function) {
    Lock lock(mutex_);
    if (lostError_) return FailWithErrno(lostError_);
    switch (function) {
        case SETXOFF:
        case SETXON: {
            const int error = HoldOutput(function == SETXOFF);
            return error == 0 || FailWithErrno(error);
        }
        case SETRTS:
        case CLRRTS:
            if (HandshakeOwns(modes_.rts)) return FailInvalid(messages::kRtsOwnedBySettings);
            return SetOutputLine(kLineRts, function == SETRTS);
        case SETDTR:
        case CLRDTR:
            if (HandshakeOwns(modes_.dtr)) return FailInvalid(messages::kDtrOwnedBySettings);
            return SetOutputLine(kLineDtr, function == SETDTR);
        case SETBREAK:
            return ioctl(fd_, TIOCSBRK) == 0 || FailWithErrno(errno);
        case CLRBREAK:
            return ioctl(fd_, TIOCCBRK) == 0 || FailWithErrno(errno);
        case RESETDEV:
            // A serial port has nothing to reset; a Windows serial driver
            // takes the request and does nothing, and so do the other ports.
            return true;
        default:
            return FailInvalid(messages::UnknownEscapeFunction(function));
    }
}

// Holds or releases output as a received XOFF or XON does: the backend
// hands no more writes to the tty, and the kernel stops sending what it
// already holds. Called under the lock.
int TtyPort::HoldOutput(bool hold) {
    if (tcflow(fd_, hold ? TCOOFF : TCOON) != 0) return errno;
    xoffHold_ = hold;
    if (!hold) Wake();
    return 0;
}

// A tty without modem-control lines fails here with the kernel's ENOTTY,
// as a device without those lines does.
bool TtyPort::SetOutputLine(unsigned line, bool on) {
    const int error = driver_->SetModemLines(line, on);
    return error == 0 || FailWithErrno(error);
}

// A transmit abort ends the pending writes (they are the output queue); a
// receive clear empties the input queue. Reads never stay pending, so a
// receive abort has nothing to end. The clears also flush the kernel's
// buffers of their direction.
bool TtyPort::PurgeComm(DWORD flags) {
    constexpr DWORD kKnown = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
    if ((flags & ~kKnown) != 0) return FailInvalid(messages::kUnknownPurge);
    Lock lock(mutex_);
    if (lostError_) return FailWithErrno(lostError_);
    if ((flags & PURGE_TXABORT) != 0) {
        AbortWrites(CodeError(ERROR_OPERATION_ABORTED));
    }
    if ((flags & PURGE_RXCLEAR) != 0) {
        input_.Clear();
        arrivals_.Clear();
        UpdateInputHandshake();
    }
    const bool flushIn = (flags & PURGE_RXCLEAR) != 0;
    const bool flushOut = (flags & PURGE_TXCLEAR) != 0;
    Wake();
    if (!flushIn && !flushOut) return true;
    const int queue = flushIn && flushOut ? TCIOFLUSH : flushIn ? TCIFLUSH : TCOFLUSH;
    return tcflush(fd_, queue) == 0 || FailWithErrno(errno);
}

bool TtyPort::CancelIo() {
    Lock lock(mutex_);
    const SystemError aborted = CodeError(ERROR_OPERATION_ABORTED);
    AbortWrites(aborted);
    EndWait(aborted);
    Wake();
    return true;
}

// The stamps were taken from the arrival queue with the bytes, so they fit
// the read whatever happened since.
void TtyPort::TakeArrivalTimes(DWORD /*transferred*/, std::vector<ArrivalMark>& marks) {
    Lock lock(mutex_);
    marks = std::move(lastRead_);
    lastRead_.clear();
}

bool TtyPort::CheckPresent() const {
    Lock lock(mutex_);
    return lostError_ == 0 || FailWithErrno(lostError_);
}

// A new operation on `ov`: its event is reset, as starting an operation
// does on Windows.
std::shared_ptr<Operation> TtyPort::StartOperation(OVERLAPPED& ov) {
    auto op = std::make_shared<Operation>();
    op->owner = this;
    op->event = ov.hEvent;
    if (op->event) op->event->Reset();
    ov.backend = op;
    return op;
}

void TtyPort::Wake() const {
    const std::uint64_t one = 1;
    // Fails only when the counter is full, and then a wake-up is pending anyway.
    [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
}

}  // namespace tarvik::comm::posix
