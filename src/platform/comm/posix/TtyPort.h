#pragma once

// The Linux tty backend of the port interface. It gives a tty the Win32
// driver model: opened exclusively, an I/O thread per port that drains the
// tty into the port's own input queue and feeds pending writes from its
// output queue, event waits with the driver's event history, line errors
// from the kernel's counters, and the escape functions and purges.
//
// Principles of operation
//
// Threads. Two threads use a port: the caller's (the engine), which makes
// the interface's calls, and the port's own I/O thread, started when the
// port opens and joined when it closes. The I/O thread blocks in poll() on
// the tty and on an eventfd; a call that gives it work (a write, a purge, a
// change of flow control, room freed in the input queue) writes the eventfd
// to wake it.
//
// The mutex guards every member declared after it: the queues, the pending
// operations, the event mask and history, the line modes, the error bits and
// the lost state. The I/O thread never holds it while it blocks in poll() or
// reads the tty; it takes it to deliver what it read, to hand writes to the
// tty and to complete operations. A caller holds it for the length of a call;
// GetOverlappedResult that waits releases it while it waits on `completed_`.
//
// A received byte: the tty's kernel buffer -> poll() reports POLLIN -> the
// I/O thread read()s up to 64 KiB without the lock -> under the lock it joins
// the input queue (what does not fit is lost and raises CE_RXOVER) and
// completes a pending EV_RXCHAR wait, or is remembered for the next wait ->
// ClearCommError counts it in cbInQue (with what the kernel still holds) ->
// ReadFile takes it from the input queue at once; no call reads the tty.
// A written byte goes the other way: WriteFile puts it in the output queue,
// the I/O thread hands it to the tty when poll() reports room (in small
// pieces while CTS or DSR may hold output), and the write completes once all
// its bytes are in the kernel.
//
// When the device goes away (poll() reports a hang-up or error, a read gives
// 0 or fails), the port is marked lost with the errno: the pending wait and
// writes end with the system's text, the I/O thread stops polling the tty and
// blocks on the eventfd alone, and every later call that needs the device
// fails with that error. Bytes already in the input queue can still be read.
// Closing stops and joins the I/O thread, ends what is still pending as
// aborted, lets go of the tty's exclusive mode and closes it.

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
    void TakeArrivalTimes(DWORD transferred, std::vector<ArrivalMark>& marks) override;

  private:
    using Lock = std::unique_lock<std::mutex>;

    // TtyPort.cpp: the calls.
    bool ApplyPlan(const LinePlan& plan, const TtyAttributes& previous);
    bool RestoreAttributes(const TtyAttributes& previous);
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
    void Deliver(std::span<const std::uint8_t> bytes, TimeStamp arrived);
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
    ArrivalQueue arrivals_;              // when the bytes of input_ were read
    std::vector<ArrivalMark> lastRead_;  // the stamps of what the last ReadFile took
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
