#pragma once

// One open serial port, driven the way the Win32 communications functions
// drive a port opened for overlapped I/O. Every call that fails returns false
// and sets the thread's last error (SystemError.h); an overlapped call that
// is under way returns false with ERROR_IO_PENDING.
//
// Three backends implement it: a POSIX tty, the Win32 API and a simulated
// line for tests.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/comm/ArrivalTimes.h"
#include "platform/comm/CommTypes.h"
#include "platform/comm/PortIdentity.h"

namespace tarvik::comm {

class CommPort {
  public:
    virtual ~CommPort() = default;  // closes the port (CloseHandle)

    virtual bool GetCommState(DCB& dcb) = 0;
    virtual bool SetCommState(const DCB& dcb) = 0;
    virtual bool SetCommTimeouts(const COMMTIMEOUTS& timeouts) = 0;
    virtual bool SetCommMask(DWORD eventMask) = 0;

    // Starts a wait for one of the events of the mask. True when an event is
    // already there (eventMask filled); false with ERROR_IO_PENDING while it
    // waits; `ov` and `eventMask` must then stay alive until it completes.
    virtual bool WaitCommEvent(DWORD& eventMask, OVERLAPPED& ov) = 0;

    // Takes the line errors that occurred since the last call (and clears
    // them) and fills the line status.
    virtual bool ClearCommError(DWORD& errors, COMSTAT& stat) = 0;

    // Overlapped read and write. With the engine's timeouts a read takes what
    // the input queue holds and returns at once; a write has no time limit.
    // The buffer must stay alive until the operation has completed.
    virtual bool ReadFile(std::uint8_t* buffer, DWORD count, DWORD& transferred,
                          OVERLAPPED& ov) = 0;
    virtual bool WriteFile(const std::uint8_t* buffer, DWORD count, DWORD& transferred,
                           OVERLAPPED& ov) = 0;

    // The result of the operation `ov` carries. Without waiting, an operation
    // still under way gives false with ERROR_IO_INCOMPLETE; an aborted one
    // gives false with ERROR_OPERATION_ABORTED.
    virtual bool GetOverlappedResult(OVERLAPPED& ov, DWORD& transferred, bool wait) = 0;

    virtual bool EscapeCommFunction(DWORD function) = 0;
    virtual bool PurgeComm(DWORD flags) = 0;

    // Ends every overlapped operation of this port that is still under way
    // (the event wait included); each completes as aborted.
    virtual bool CancelIo() = 0;

    // The port's clock, running from when the port was opened. The engine
    // stamps what it does with it, so its events order with the arrivals.
    virtual TimeStamp Now() const { return clock_.Now(); }

    // The arrival times of the `transferred` bytes the last completed
    // ReadFile took, oldest first. A backend that keeps no stamps gives the
    // whole read the time of this call.
    virtual void TakeArrivalTimes(DWORD transferred, std::vector<ArrivalMark>& marks) {
        marks.clear();
        if (transferred > 0) marks.push_back({0, Now()});
    }

  private:
    ArrivalClock clock_;
};

// Opens a port by its device name ("COM1" ... ; on Linux resolved as
// ComPortNames.h says, a dosdevices/comn link looked for in `linkFolder`)
// exclusively, for overlapped reading and writing. Nothing when it cannot be
// opened (the last error tells why).
std::unique_ptr<CommPort> OpenCommPort(std::string_view name,
                                       const std::filesystem::path& linkFolder);

// What port `name` stands for now (PortIdentity.h), read without opening it;
// nothing when the name stands for no device. Its text is what the window
// shows beside the port field.
std::optional<PortIdentity> IdentifyPort(std::string_view name,
                                         const std::filesystem::path& linkFolder);

// Looks whether the device of `identity` is there again: cheap enough to be
// asked every cycle while a lost device is awaited (a few file-status calls;
// a scan of a small folder only while another device sits under the old
// name).
PortSearch FindPort(const PortIdentity& identity);

// Opens the device of `identity` as OpenCommPort opens a name.
std::unique_ptr<CommPort> OpenIdentifiedPort(const PortIdentity& identity);

// Another program that has the device of `identity` open beside this one,
// as UTF-8 text "cat (PID 1234)" (a process seen holding it on Linux; never
// on Windows, where a port is opened exclusively). Looks through every
// process, so it is asked on a slow timer only.
std::optional<std::string> OtherHolder(const PortIdentity& identity);

// The text of the device port `name` stands for (its identity), UTF-8, or
// nothing when the name stands for no device.
std::optional<std::string> PortDevice(std::string_view name,
                                      const std::filesystem::path& linkFolder);

// The folder of the running executable; empty when it cannot be found.
std::filesystem::path ExecutableFolder();

}  // namespace tarvik::comm
