#pragma once

// The Linux tty backend of the port interface. It gives a tty the Win32
// driver model: opened exclusively, an I/O thread per port that drains the
// tty into the port's own input queue and feeds pending writes from its
// output queue, event waits with the driver's event history, line errors
// from the kernel's counters, and the escape functions and purges.

#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/comm/CommPort.h"
#include "platform/comm/posix/ByteQueue.h"
#include "platform/comm/posix/DeviceHolders.h"
#include "platform/comm/posix/LineMapping.h"
#include "platform/comm/posix/SerialDriver.h"

namespace tarvik::comm::posix {

// Room for several seconds of the fastest pseudo-terminal (a few tens of MB/s),
// so a cycle the window stretches never overflows it; the queue only takes the
// memory of the bytes it holds.
inline constexpr std::size_t kDefaultInputQueueLimit = std::size_t{256} << 20;

struct TtyPortOptions {
    std::size_t inputQueueLimit = kDefaultInputQueueLimit;
    // Makes the driver object for the open tty; the kernel's by default.
    std::function<std::unique_ptr<SerialDriver>(int fd)> makeDriver = MakeKernelSerialDriver;
    // Where the UUCP lock files of serial programs are looked for and ours is written.
    std::vector<std::filesystem::path> lockFolders = DefaultLockFolders();
    // Where the processes that hold a device open are looked for.
    std::filesystem::path proc = "/proc";
};

struct Operation;

class TtyPort final : public CommPort {
  public:
    // Use OpenTtyPort.
    TtyPort(int fd, int wakeFd, bool clearExclusiveOnClose, std::unique_ptr<SerialDriver> driver,
            const TtyAttributes& attributes, std::size_t inputQueueLimit, UucpLock lock = {});
    ~TtyPort() override;
    TtyPort(const TtyPort&) = delete;
    TtyPort& operator=(const TtyPort&) = delete;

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
    bool CancelIo() override;

    // CPU time the port's I/O thread has used so far.
    std::chrono::nanoseconds IoThreadCpuTime() const;

  private:
    using Lock = std::unique_lock<std::mutex>;

    // TtyPort.cpp: the calls.
    bool ApplyPlan(const LinePlan& plan, const TtyAttributes& previous);
    bool ApplyLineControl(const LineModes& modes);
    bool SetOutputLine(unsigned line, bool on);
    int HoldOutput(bool hold);
    bool CheckPresent() const;
    std::shared_ptr<Operation> StartOperation(OVERLAPPED& ov);
    int TakeLineErrors(DWORD& errors);
    bool ReportLostPort(DWORD& errors, COMSTAT& stat);
    int FillStatus(COMSTAT& stat);
    void Wake() const;

    // TtyIoThread.cpp: the I/O thread and the queue bookkeeping both sides use.
    void IoThreadMain();
    short PollEvents(int& timeoutMs);
    std::size_t ReceiveLimit() const;
    void Receive(std::span<std::uint8_t> chunk);
    void Deliver(std::span<const std::uint8_t> bytes);
    void TakeFlowControlCharacters(std::span<const std::uint8_t> bytes,
                                   std::vector<std::uint8_t>& data);
    void Transmit();
    bool OutputHeldByLines();
    void UpdateInputHandshake();
    void SetHandshakeLines(bool on);
    void SendFlowControlCharacter(bool xoff);
    void MarkLost(int error);
    // Without an error the operation has succeeded.
    void Complete(Operation& op, SystemError error = {});
    void AbortWrites(const SystemError& error);
    // A new mask ends a wait with no event: nothing in `error`.
    void EndWait(const SystemError& error);

    const int fd_;
    const int wakeFd_;
    UucpLock lock_;  // removed after the tty is closed
    const bool clearExclusiveOnClose_;

    mutable std::mutex mutex_;
    std::condition_variable completed_;
    std::unique_ptr<SerialDriver> driver_;
    bool hasModemLines_ = false;  // false for a tty whose TIOCM* ioctls answer ENOTTY
    ErrorCounters counterBase_;
    bool hasCounters_ = false;
    LineModes modes_;
    ByteQueue input_;
    DWORD pendingErrors_ = 0;
    bool inputStopped_ = false;  // input handshake holds the far end
    DWORD eventMask_ = 0;
    bool rxEventSeen_ = false;  // a character arrived since the mask was set or a wait ended
    std::shared_ptr<Operation> wait_;
    std::deque<std::shared_ptr<Operation>> writes_;
    std::size_t outputQueued_ = 0;
    bool xoffHold_ = false;               // output held by a received XOFF or SETXOFF
    std::vector<std::uint8_t> received_;  // the data of a delivery without XON/XOFF
    int lostError_ = 0;                   // errno once the device has gone
    bool stopping_ = false;
    std::thread ioThread_;
    clockid_t ioThreadClock_{};
};

// Opens a tty exclusively (O_NOCTTY, TIOCEXCL, an flock that other programs
// honour and a UUCP lock file when the lock folder lets us write one) and
// switches its terminal processing off. A device another process already
// has open, or that a live lock file names, is refused as busy (EBUSY), as
// a Windows port in use is. Nothing when it cannot be opened; the last
// error tells why, naming the device.
std::unique_ptr<TtyPort> OpenTtyPort(const std::filesystem::path& device,
                                     TtyPortOptions options = {});

}  // namespace tarvik::comm::posix
