#pragma once

// The engine: one thread per monitoring run that alone owns the open port.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "MonitorThread/CommMessages.h"
#include "MonitorThread/LineControlMemory.h"
#include "MonitorThread/LineSettings.h"
#include "MonitorThread/PortClaims.h"
#include "logformat/TimelineEvent.h"
#include "platform/comm/CommPort.h"
#include "platform/comm/SystemError.h"
#include "platform/messaging/Message.h"
#include "platform/messaging/MessageTarget.h"
#include "platform/messaging/ThreadMessageQueue.h"

namespace tarvik {

// How long an engine is waited for once it has been stopped: closing the
// window waits for its engines, a new run for the port an earlier one still
// holds. A stopped engine ends within one cycle (its 200 ms pause and that
// cycle's work) and then closes its port; the bound only cuts short an engine
// caught in a driver call that does not return.
inline constexpr std::chrono::milliseconds kEngineEndBound{2000};

// What the engine takes from its surroundings. The program uses the defaults:
// real ports, a real 200 ms pause and port claims shared by every engine made
// with the same environment; tests inject a simulated line and a pause that
// does not wait.
struct EngineEnvironment {
    std::function<std::unique_ptr<comm::CommPort>(std::string_view deviceName)> openPort;
    // The pause that begins each cycle. Without one (the program's) the engine
    // waits its 200 ms on its own queue, and a command the window posts, or
    // the end of the write under way, cuts the wait short: it is carried out
    // or reported at once and the wait goes on to the end of the 200 ms, so
    // a write is not kept waiting for the next cycle. Tests that step the
    // engine cycle by cycle give a pause of their own, which nothing cuts short.
    std::function<void(std::chrono::milliseconds)> sleep = nullptr;
    // Without claims an engine opens its port at once, whoever holds it.
    std::shared_ptr<PortClaims> claims;
    // Finding the port again once its device has gone (CommPort.h): its
    // identity recorded at open, one look per cycle while it is away, and
    // the open of the device once it is back. Without them a port whose
    // device has gone stays open and its failure is reported each cycle.
    std::function<std::optional<comm::PortIdentity>(std::string_view deviceName)> identifyPort =
        nullptr;
    std::function<comm::PortSearch(const comm::PortIdentity&)> findPort = nullptr;
    std::function<std::unique_ptr<comm::CommPort>(const comm::PortIdentity&)> reopenPort = nullptr;
    // Another program that has the port's device open too, asked every few
    // cycles while the port is open; without it nobody is looked for.
    std::function<std::optional<std::string>(const comm::PortIdentity&)> otherHolder = nullptr;
};
// Real ports, a dosdevices/comn link looked for in `linkFolder`.
EngineEnvironment DefaultEngineEnvironment(const std::filesystem::path& linkFolder);
// The same with the settings folder of the running program as link folder.
EngineEnvironment DefaultEngineEnvironment();

class MonitorCycle;
class OverlappedComm;

class TMonitorThread {
  public:
    // Starts the thread at once unless `CreateSuspended` (then Resume starts it).
    // Throws std::system_error when the thread cannot be created.
    TMonitorThread(bool CreateSuspended, int port, const LineSettings& settings,
                   WindowHandle window, EngineEnvironment environment = DefaultEngineEnvironment());
    ~TMonitorThread();
    TMonitorThread(const TMonitorThread&) = delete;
    TMonitorThread& operator=(const TMonitorThread&) = delete;

    void Resume();
    void Terminate();
    bool Terminated() const;
    // The id the window posts WM_COMM_COMMAND to.
    ThreadId ThreadID() const;
    // Blocks until the thread has ended.
    void WaitFor();
    // Waits at most `bound` for Execute to return (the port is closed by
    // then); tells whether it has.
    bool WaitFor(std::chrono::milliseconds bound);
    // Lets the thread run on without anyone joining it: for an engine that
    // did not end in time and is kept, never freed, until the process ends.
    void Abandon();

  private:
    enum class RunState { Suspended, Running, Cancelled, Ended };

    void SetState(RunState from, RunState to);
    void ThreadMain() noexcept;
    bool WaitForStart();
    void Execute();
    bool ConfigurePort(comm::CommPort& port);
    void RunCycles(OverlappedComm& comm);
    void Pause(MonitorCycle& cycle);
    void PauseWhileAway();
    bool AwaitWork(MonitorCycle& cycle, std::chrono::steady_clock::time_point until);
    void RunCycle(MonitorCycle& cycle);
    void CollectCommands(MonitorCycle& cycle);
    void SendWritesEnded(MonitorCycle& cycle);
    void ReportFailure(MonitorCycle& cycle);
    bool NoticeDeviceGone(const comm::SystemError& failure);
    void AwaitReturn(OverlappedComm& comm);
    void TakeCommandsWhileAway();
    bool Reconnect(OverlappedComm& comm);
    void SendAwayStatus(const std::string& text);
    void LookForOtherHolder();
    void ReportSystemError();
    static bool FormatSystemError(std::string& text);
    void RecordFailure(MonitorCycle& cycle);
    void AppendCommErrorTexts(MonitorCycle& cycle, comm::DWORD errors);
    void SendStatus(const comm::COMSTAT* status, const char* text);
    void SendReceived(const ReceivedChunk& chunk);
    void SendEvents(MonitorCycle& cycle);
    void SendEvent(const TimelineEvent& event);
    void SendWritten(WPARAM ticket);
    void SendAborted();

    int FPortNumber;
    LineSettings FSettings;
    WindowHandle FWindow;
    std::string FStatusText;
    std::optional<comm::PortIdentity> FIdentity;  // what was opened, when it can be found again
    bool FDeviceGone = false;
    int FCyclesToHolderLook = 0;
    std::string FHolderWarning;  // while another program has the device open too
    LineControlMemory FLineControls;
    std::string FLastFailure;  // the failure text last put on the timeline
    // Stamps what happens while no port is open (its own clock is gone).
    comm::ArrivalClock FClock;

    EngineEnvironment FEnvironment;
    ThreadMessageQueue FQueue;
    std::atomic<bool> FTerminated{false};
    std::mutex FStateMutex;
    std::condition_variable FStateChanged;
    RunState FState = RunState::Suspended;
    std::thread FHandle;
};

}  // namespace tarvik
