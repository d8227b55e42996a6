#pragma once

// The engine: one thread per monitoring run that alone owns the open port.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "MonitorThread/CommMessages.h"
#include "MonitorThread/LineSettings.h"
#include "platform/comm/CommPort.h"
#include "platform/messaging/Message.h"
#include "platform/messaging/MessageTarget.h"
#include "platform/messaging/ThreadMessageQueue.h"

namespace tarvik {

// What the engine takes from its surroundings. The program uses the defaults:
// real ports and a real 200 ms pause; tests inject a simulated line and a
// pause that does not wait.
struct EngineEnvironment {
    std::function<std::unique_ptr<comm::CommPort>(std::string_view deviceName)> openPort;
    std::function<void(std::chrono::milliseconds)> sleep;
};
EngineEnvironment DefaultEngineEnvironment();

class MonitorCycle;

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
    // Blocks until Execute has returned. Only for an engine that does not
    // free itself.
    void WaitFor();

    // When set, the engine deletes itself after Execute has returned.
    std::atomic<bool> FreeOnTerminate{false};

  private:
    enum class StartState { Suspended, Running, Cancelled };

    void ThreadMain() noexcept;
    bool WaitForStart();
    void Execute();
    bool ConfigurePort(comm::CommPort& port);
    void RunCycles(comm::CommPort& port);
    void RunCycle(MonitorCycle& cycle);
    void CollectCommands(MonitorCycle& cycle);
    void ReportFailure(MonitorCycle& cycle);
    void ReportSystemError();
    static bool FormatSystemError(std::string& text);
    void AppendCommErrorTexts(comm::DWORD errors);
    void SendStatus(const comm::COMSTAT* status, const char* text);
    void SendReceived(const ReceivedChunk& chunk);
    void SendAborted();

    int FPortNumber;
    LineSettings FSettings;
    WindowHandle FWindow;
    std::string FStatusText;

    EngineEnvironment FEnvironment;
    ThreadMessageQueue FQueue;
    std::atomic<bool> FTerminated{false};
    std::mutex FStartMutex;
    std::condition_variable FStartChanged;
    StartState FStartState = StartState::Suspended;
    std::thread FHandle;
};

}  // namespace tarvik
