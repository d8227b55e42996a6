// The I/O thread of a tty port: it blocks in poll() on the tty and a wake-up
// eventfd, drains the tty into the input queue and feeds the pending writes
// to it. It polls with a time limit only while output flow control that the
// backend carries out (CTS or DSR) holds pending output, since no event
// tells when those lines come back. XON/XOFF is carried out here too: a
// received XOFF holds output, the queue filling up sends XOFF.

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/comm/CommConstants.h"
#include "platform/comm/posix/Operation.h"
#include "platform/comm/posix/PosixError.h"
#include "platform/comm/posix/TtyPort.h"

namespace tarvik::comm::posix {

namespace {
constexpr std::size_t kReadChunk = 64 * 1024;
// Bytes read in one go before the thread looks at its other work.
constexpr std::size_t kReceiveBudget = 1024 * 1024;
// While CTS or DSR may hold output, the tty gets small pieces, so a hold
// stops the line within about this many bytes plus the kernel's buffer.
constexpr std::size_t kHeldPiece = 256;
constexpr int kLineRecheckMs = 10;
}  // namespace

void TtyPort::IoThreadMain() {
    std::vector<std::uint8_t> chunk(kReadChunk);
    Lock lock(mutex_);
    while (!stopping_) {
        int timeoutMs = -1;
        const short events = PollEvents(timeoutMs);
        lock.unlock();

        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd_, events, 0}};
        const nfds_t count = events != 0 ? 2 : 1;
        const int ready = poll(fds, count, timeoutMs);
        const int pollError = ready < 0 ? errno : 0;
        if ((fds[0].revents & POLLIN) != 0) {
            std::uint64_t wakeups = 0;
            [[maybe_unused]] const auto drained = read(wakeFd_, &wakeups, sizeof wakeups);
        }
        const bool hungUp = (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        if ((fds[1].revents & POLLIN) != 0 || hungUp) Receive(chunk);

        lock.lock();
        if (pollError != 0 && pollError != EINTR) MarkLost(pollError);
        // A hung-up tty reads as ended; one that still polls so is gone too.
        if (hungUp) MarkLost(EIO);
        if (lostError_ == 0 && !writes_.empty()) Transmit();
    }
}

// What to wait for on the tty, under the lock: input while there is room
// for it, output room while writes are pending and no line holds them.
short TtyPort::PollEvents(int& timeoutMs) {
    timeoutMs = -1;
    if (lostError_ != 0) return 0;
    short events = 0;
    if (ReceiveLimit() > 0) events |= POLLIN;
    if (!writes_.empty() && !xoffHold_) {
        if (OutputHeldByLines()) {
            timeoutMs = kLineRecheckMs;
        } else {
            events |= POLLOUT;
        }
    }
    return events;
}

// How much the thread may read now. Under the kernel's RTS handshake it
// reads only what fits and stops while the queue is nearly full, so the
// kernel's buffer fills and the kernel drops RTS; otherwise it always
// drains the tty, and what does not fit is lost as an input overflow.
std::size_t TtyPort::ReceiveLimit() const {
    if (lostError_ != 0 || stopping_) return 0;
    if (modes_.rts != LineControl::KernelHandshake) return kReadChunk;
    if (inputStopped_) return 0;
    return std::min(kReadChunk, input_.Room());
}

// Reads what the tty holds (without the lock) and delivers it piece by
// piece (with it).
void TtyPort::Receive(std::span<std::uint8_t> chunk) {
    std::size_t received = 0;
    while (received < kReceiveBudget) {
        std::size_t limit = 0;
        {
            Lock lock(mutex_);
            limit = std::min(ReceiveLimit(), chunk.size());
        }
        if (limit == 0) return;
        const ssize_t count = read(fd_, chunk.data(), limit);
        const TimeStamp arrived = Now();
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        Lock lock(mutex_);
        if (count <= 0) {
            // A raw tty reads 0 bytes only once it has been hung up.
            MarkLost(count == 0 ? EIO : errno);
            return;
        }
        const auto size = static_cast<std::size_t>(count);
        Deliver(chunk.first(size), arrived);
        received += size;
    }
}

// Puts received bytes into the input queue, under the lock. Arrivals end a
// pending wait for EV_RXCHAR or are remembered for the next wait.
void TtyPort::Deliver(std::span<const std::uint8_t> bytes, TimeStamp arrived) {
    if (modes_.outX) {
        TakeFlowControlCharacters(bytes, received_);
        bytes = received_;
    }
    const std::size_t accepted = input_.Append(bytes);
    if (accepted < bytes.size()) pendingErrors_ |= CE_RXOVER;
    if (accepted == 0) return;
    arrivals_.Add(accepted, arrived);
    UpdateInputHandshake();
    if ((eventMask_ & EV_RXCHAR) == 0) return;
    if (wait_) {
        *wait_->eventMask = EV_RXCHAR;
        Complete(*wait_);
        wait_.reset();
    } else {
        rxEventSeen_ = true;
    }
}

// XON/XOFF on output: XoffChar holds output and XonChar releases it; both
// are taken out of the data, as a Windows driver takes them. The other
// bytes go to `data`.
void TtyPort::TakeFlowControlCharacters(std::span<const std::uint8_t> bytes,
                                        std::vector<std::uint8_t>& data) {
    const auto xon = static_cast<std::uint8_t>(modes_.xonChar);
    const auto xoff = static_cast<std::uint8_t>(modes_.xoffChar);
    data.clear();
    for (const std::uint8_t byte : bytes) {
        if (byte != xon && byte != xoff) {
            data.push_back(byte);
        } else if (const int error = HoldOutput(byte == xoff)) {
            MarkLost(error);
        }
    }
}

// Hands pending writes to the tty, under the lock, until the tty takes no
// more or a line holds output. A write completes once all its bytes are in.
void TtyPort::Transmit() {
    const bool inPieces = BackendWatchesCts(modes_) || modes_.dsrOutputFlow;
    while (!writes_.empty()) {
        if (xoffHold_ || OutputHeldByLines()) return;
        Operation& op = *writes_.front();
        std::size_t piece = op.bytes.size() - op.handed;
        if (inPieces) piece = std::min(piece, kHeldPiece);
        const ssize_t count = write(fd_, op.bytes.data() + op.handed, piece);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            MarkLost(errno);
            return;
        }
        if (count <= 0) return;
        const auto size = static_cast<std::size_t>(count);
        op.handed += size;
        op.transferred = static_cast<DWORD>(op.handed);
        outputQueued_ -= size;
        if (op.handed == op.bytes.size()) {
            Complete(op);
            writes_.pop_front();
        }
        if (inPieces) return;
    }
}

// Whether CTS or DSR output flow control carried out by the backend holds
// output now. A tty without modem-control lines is never held.
bool TtyPort::OutputHeldByLines() {
    const bool watchCts = BackendWatchesCts(modes_);
    const bool watchDsr = modes_.dsrOutputFlow;
    if (!hasModemLines_ || (!watchCts && !watchDsr)) return false;
    unsigned lines = 0;
    if (const int error = driver_->GetModemLines(lines)) {
        MarkLost(error);
        return true;
    }
    return (watchCts && (lines & kLineCts) == 0) || (watchDsr && (lines & kLineDsr) == 0);
}

// Input handshake: the RTS/DTR lines drop (or, under CRTSCTS, reading
// stops) and XON/XOFF on input sends XoffChar when less than XoffLim bytes
// of the input queue are free; the lines come back and XonChar is sent once
// it holds no more than XonLim.
void TtyPort::UpdateInputHandshake() {
    const bool handshake = modes_.rts == LineControl::Handshake ||
                           modes_.rts == LineControl::KernelHandshake ||
                           modes_.dtr == LineControl::Handshake || modes_.inX;
    if (!handshake) return;
    if (!inputStopped_ && input_.Room() < modes_.xoffLimit) {
        inputStopped_ = true;
        SetHandshakeLines(false);
        SendFlowControlCharacter(true);
    } else if (inputStopped_ && input_.Size() <= modes_.xonLimit) {
        inputStopped_ = false;
        SetHandshakeLines(true);
        SendFlowControlCharacter(false);
        Wake();
    }
}

// The kernel sends c_cc[VSTOP] or c_cc[VSTART] (set to XoffChar and
// XonChar) ahead of the output it holds, also while output is stopped.
void TtyPort::SendFlowControlCharacter(bool xoff) {
    if (!modes_.inX) return;
    if (tcflow(fd_, xoff ? TCIOFF : TCION) != 0) MarkLost(errno);
}

void TtyPort::SetHandshakeLines(bool on) {
    unsigned lines = 0;
    if (modes_.rts == LineControl::Handshake) lines |= kLineRts;
    if (modes_.dtr == LineControl::Handshake) lines |= kLineDtr;
    if (!hasModemLines_ || lines == 0) return;
    if (const int error = driver_->SetModemLines(lines, on)) MarkLost(error);
}

// The device has gone (hung up, unplugged): pending operations fail with the
// system's text and every later call that needs the device fails the same way.
void TtyPort::MarkLost(int error) {
    if (lostError_ != 0) return;
    lostError_ = error;
    const SystemError lost = ErrnoError(error);
    AbortWrites(lost);
    EndWait(lost);
}

void TtyPort::Complete(Operation& op, SystemError error) {
    op.state = error.code == ERROR_SUCCESS ? Operation::State::Done : Operation::State::Failed;
    op.error = std::move(error);
    if (op.event) op.event->Set();
    completed_.notify_all();
}

void TtyPort::AbortWrites(const SystemError& error) {
    for (const auto& op : writes_) Complete(*op, error);
    writes_.clear();
    outputQueued_ = 0;
}

// Ends a pending wait: with no event when `error` is ERROR_SUCCESS (a new
// mask), else failed with `error`.
void TtyPort::EndWait(const SystemError& error) {
    if (!wait_) return;
    if (error.code == ERROR_SUCCESS) *wait_->eventMask = 0;
    Complete(*wait_, error);
    wait_.reset();
}

}  // namespace tarvik::comm::posix
