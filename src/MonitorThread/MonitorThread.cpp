#include "MonitorThread/MonitorThread.h"

#include <stdexcept>
#include <utility>

#include "MonitorThread/ApplyLineSettings.h"
#include "MonitorThread/CommMessages.h"
#include "MonitorThread/EngineTexts.h"
#include "MonitorThread/MonitorCycle.h"
#include "MonitorThread/OverlappedComm.h"
#include "platform/comm/CommConstants.h"
#include "platform/comm/DeviceGone.h"
#include "platform/comm/SystemError.h"

namespace tarvik {

namespace {

constexpr std::chrono::milliseconds kCyclePause{200};

// Another program on the port's device is looked for every this many
// cycles (about a second): the look goes through every process.
constexpr int kCyclesPerHolderLook = 5;

// Reads return at once with what the driver holds; writes have no time limit.
constexpr comm::COMMTIMEOUTS kTimeouts{comm::MAXDWORD, 0, 0, 0, 0};

// The run's line settings, reads that return at once and the wait for
// received characters. Throws std::runtime_error with the window's text.
void SetUpPort(comm::CommPort& port, const LineSettings& settings) {
    ApplyLineSettings(port, settings);
    if (!port.SetCommTimeouts(kTimeouts)) {
        throw std::runtime_error(WithReason(Texts().setTimeoutsFailed));
    }
    if (!port.SetCommMask(comm::EV_RXCHAR)) {
        throw std::runtime_error(WithReason(Texts().setMaskFailed));
    }
}

}  // namespace

TMonitorThread::TMonitorThread(bool CreateSuspended, int port, const LineSettings& settings,
                               WindowHandle window, EngineEnvironment environment)
    : FPortNumber(port),
      FSettings(settings),
      FWindow(std::move(window)),
      FEnvironment(std::move(environment)),
      // A write request left in the queue when the engine ends is released
      // unsent.
      FQueue(ReleaseCommand) {
    Texts();  // a text without a window form shows here, not in the running engine
    FHandle = std::thread(&TMonitorThread::ThreadMain, this);
    if (!CreateSuspended) Resume();
}

TMonitorThread::~TMonitorThread() {
    // An engine deleted while it runs is stopped first; one never started
    // ends without opening its port.
    if (!FHandle.joinable()) return;
    Terminate();
    SetState(RunState::Suspended, RunState::Cancelled);
    FHandle.join();
}

void TMonitorThread::Resume() {
    SetState(RunState::Suspended, RunState::Running);
}

void TMonitorThread::SetState(RunState from, RunState to) {
    {
        std::lock_guard lock(FStateMutex);
        if (FState != from) return;
        FState = to;
    }
    FStateChanged.notify_all();
}

void TMonitorThread::Terminate() {
    FTerminated.store(true);
}

bool TMonitorThread::Terminated() const {
    return FTerminated.load();
}

ThreadId TMonitorThread::ThreadID() const {
    return FQueue.Id();
}

void TMonitorThread::WaitFor() {
    if (FHandle.joinable()) FHandle.join();
}

bool TMonitorThread::WaitFor(std::chrono::milliseconds bound) {
    std::unique_lock lock(FStateMutex);
    return FStateChanged.wait_for(lock, bound, [this] { return FState == RunState::Ended; });
}

void TMonitorThread::Abandon() {
    if (FHandle.joinable()) FHandle.detach();
}

bool TMonitorThread::WaitForStart() {
    std::unique_lock lock(FStateMutex);
    FStateChanged.wait(lock, [this] { return FState != RunState::Suspended; });
    return FState == RunState::Running;
}

void TMonitorThread::ThreadMain() noexcept {
    if (!WaitForStart()) return;
    Execute();
    FQueue.Close();
    SetState(RunState::Running, RunState::Ended);
}

void TMonitorThread::Execute() {
    const std::string portName = BuildPortName(FPortNumber);
    // Made before the port's holder, so it is given up only after the port
    // has closed.
    const PortClaims::Claim claim =
        FEnvironment.claims ? FEnvironment.claims->Acquire(portName) : PortClaims::Claim();
    OverlappedComm comm;
    try {
        if (!comm.Open(portName, FEnvironment.openPort)) {
            FStatusText = WithReason(Texts().openFailed);
            SendStatus(nullptr, FStatusText.c_str());
            SendAborted();
            return;
        }
        if (FEnvironment.identifyPort && FEnvironment.findPort && FEnvironment.reopenPort) {
            FIdentity = FEnvironment.identifyPort(portName);
        }
        if (!ConfigurePort(comm.Port())) return;
        SendEvent({comm.Port().Now(), EventKind::Status, Texts().monitoringStarted});
        // Monitoring never ends on its own: a device that goes away is
        // waited for, and the port opened again once it is back.
        while (!Terminated()) {
            if (comm.IsOpen()) {
                RunCycles(comm);
            } else {
                AwaitReturn(comm);
            }
        }
        const comm::TimeStamp stopped = comm.IsOpen() ? comm.Port().Now() : FClock.Now();
        SendEvent({stopped, EventKind::Status, Texts().monitoringStopped});
    } catch (...) {
        // Anything else (memory exhausted, a failing platform call that
        // throws) ends the engine the way a failed start does, so the window
        // stops using it. Pending I/O has been ended by the cycle's unwinding.
        SendStatus(nullptr, Texts().engineFailed.c_str());
        SendAborted();
    }
}

bool TMonitorThread::ConfigurePort(comm::CommPort& port) {
    try {
        SetUpPort(port, FSettings);
        return true;
    } catch (const std::runtime_error& e) {
        FStatusText = e.what();
        SendStatus(nullptr, FStatusText.c_str());
        SendAborted();
        return false;
    }
}

// Runs the cycles until the engine is stopped or the device has gone; a
// port whose device has gone is closed once its cycle has ended what was
// under way on it, so the device can come back under the same name.
void TMonitorThread::RunCycles(OverlappedComm& comm) {
    {
        MonitorCycle cycle(comm.Port());
        while (!Terminated() && !FDeviceGone) {
            Pause(cycle);
            RunCycle(cycle);
            SendEvents(cycle);
        }
        cycle.EndPendingIo();
        SendEvents(cycle);
        SendWritesEnded(cycle);
    }
    if (FDeviceGone) comm.Close();
}

// One cycle without a port: the window's commands are taken (line controls
// remembered for the return, writes released unsent), and the device is
// looked for once.
void TMonitorThread::AwaitReturn(OverlappedComm& comm) {
    PauseWhileAway();
    TakeCommandsWhileAway();
    if (Terminated()) return;
    const comm::PortSearch search = FEnvironment.findPort(*FIdentity);
    switch (search.presence) {
        case comm::PortPresence::Absent:
            return SendAwayStatus(WithDetail(Texts().deviceRemoved, FIdentity->text));
        case comm::PortPresence::Replaced:
            return SendAwayStatus(WithDetail(Texts().otherDevice, search.found));
        case comm::PortPresence::Present:
            if (!Reconnect(comm)) {
                // Not ready yet (the system may still be setting the new
                // device up): looked for again next cycle.
                return SendAwayStatus(WithDetail(Texts().deviceRemoved, FIdentity->text));
            }
            FDeviceGone = false;
            return SendAwayStatus(WithDetail(Texts().reconnected, search.found));
    }
}

void TMonitorThread::TakeCommandsWhileAway() {
    while (const std::optional<EngineCommand> command = TakeCommand(FQueue)) {
        FLineControls.Note(*command);
        const auto* write = std::get_if<WriteCommand>(&*command);
        if (write && write->request->ticket != 0) SendWritten(write->request->ticket);
    }
}

// Opens the device again and sets it up as the run's start did, with the
// line controls the user has set since.
bool TMonitorThread::Reconnect(OverlappedComm& comm) {
    if (!comm.Reopen(*FIdentity, FEnvironment.reopenPort)) return false;
    try {
        SetUpPort(comm.Port(), FSettings);
    } catch (const std::runtime_error&) {
        comm.Close();
        return false;
    }
    FLineControls.Restore(comm.Port());
    return true;
}

void TMonitorThread::SendAwayStatus(const std::string& text) {
    // Each new text is one row on the timeline, not one per cycle.
    if (text != FStatusText) SendEvent({FClock.Now(), EventKind::Status, text});
    FStatusText = text;
    const comm::COMSTAT empty{};
    SendStatus(&empty, FStatusText.c_str());
}

// The window's commands and the end of a write are taken during the pause
// as they come; the line status and the received bytes keep the cycle's pace.
void TMonitorThread::Pause(MonitorCycle& cycle) {
    if (FEnvironment.sleep) return FEnvironment.sleep(kCyclePause);
    const auto until = std::chrono::steady_clock::now() + kCyclePause;
    while (!Terminated() && AwaitWork(cycle, until)) CollectCommands(cycle);
}

void TMonitorThread::PauseWhileAway() {
    if (FEnvironment.sleep) return FEnvironment.sleep(kCyclePause);
    std::this_thread::sleep_for(kCyclePause);
}

// While a write is under way only its end is awaited: a sender that waits
// for it posts nothing before, and other commands keep the cycle's pace
// meanwhile, as they did before a write could be taken early.
bool TMonitorThread::AwaitWork(MonitorCycle& cycle, std::chrono::steady_clock::time_point until) {
    if (cycle.WriteInFlight()) return cycle.AwaitWriteEnd(until);
    return FQueue.WaitMessage(WM_COMM_COMMAND, WM_COMM_COMMAND, until);
}

void TMonitorThread::RunCycle(MonitorCycle& cycle) {
    if (!cycle.WaitPending() && !cycle.IssueWait()) return ReportFailure(cycle);
    CollectCommands(cycle);
    // Without a line status this cycle does not read: a read sized from a
    // stale count could take bytes the driver no longer holds.
    if (!cycle.ClearCommError()) return ReportFailure(cycle);
    AppendCommErrorTexts(cycle, cycle.TakeErrors());
    FLastFailure.clear();
    const bool holderWarned = !FHolderWarning.empty();
    LookForOtherHolder();
    FStatusText += FHolderWarning;
    // The warning about another program stays until that program has let
    // go; then it is taken away. Other texts stay until the next one.
    const bool clearWarning = holderWarned && FHolderWarning.empty();
    SendStatus(&cycle.Status(),
               FStatusText.empty() && !clearWarning ? nullptr : FStatusText.c_str());
    switch (cycle.CheckWait()) {
        case MonitorCycle::WaitResult::Pending:
            // With a wait under way the driver holds characters only when
            // they completed an earlier wait after that cycle's line status
            // had counted the queue. No event is left to announce them, so
            // they are read now instead of when a further character arrives.
            if (cycle.Status().cbInQue > 0) {
                SendReceived(cycle.ReadChunk());
            } else {
                cycle.NothingReceived();
            }
            return;
        case MonitorCycle::WaitResult::Failed:
            // Reported, and the wait is issued again next cycle, so reception
            // does not stop for the rest of the run.
            ReportSystemError();
            return RecordFailure(cycle);
        case MonitorCycle::WaitResult::Completed:
            SendReceived(cycle.ReadChunk());
            return;
    }
}

void TMonitorThread::CollectCommands(MonitorCycle& cycle) {
    while (std::optional<EngineCommand> command = TakeCommand(FQueue)) {
        FLineControls.Note(*command);
        cycle.CarryOut(std::move(*command));
    }
    cycle.AdvanceWrites();
    SendWritesEnded(cycle);
}

void TMonitorThread::SendWritesEnded(MonitorCycle& cycle) {
    for (const WPARAM ticket : cycle.TakeEndedTickets()) SendWritten(ticket);
}

// A failed cycle shows its error with the queue counts as they are now, so
// the panels do not keep counts of bytes that have been read since (a lost
// port reports empty queues). The line errors taken meanwhile are reported
// by the next cycle that gets that far. The status is read before the text
// is made, since reading it may replace the last error.
void TMonitorThread::ReportFailure(MonitorCycle& cycle) {
    const comm::SystemError failure = comm::LastError();
    cycle.ClearCommError();
    if (NoticeDeviceGone(failure)) {
        return SendAwayStatus(WithDetail(Texts().deviceRemoved, FIdentity->text));
    }
    comm::SetLastError(failure);
    FormatSystemError(FStatusText);
    SendStatus(&cycle.Status(), FStatusText.c_str());
    RecordFailure(cycle);
}

// A failure that repeats cycle after cycle is one row on the timeline, until
// a cycle succeeds again.
void TMonitorThread::RecordFailure(MonitorCycle& cycle) {
    if (FStatusText.empty() || FStatusText == FLastFailure) return;
    FLastFailure = FStatusText;
    cycle.Record(EventKind::Error, FStatusText);
}

// A device that has gone, once everything it sent before has been read
// (the port counts those bytes until then), ends the cycles on its port when
// it can be looked for again.
bool TMonitorThread::NoticeDeviceGone(const comm::SystemError& failure) {
    if (!FIdentity || !comm::IsDeviceGone(failure)) return false;
    FDeviceGone = true;
    FHolderWarning.clear();
    return true;
}

void TMonitorThread::ReportSystemError() {
    FormatSystemError(FStatusText);
    SendStatus(nullptr, FStatusText.c_str());
}

bool TMonitorThread::FormatSystemError(std::string& text) {
    auto message = comm::LastErrorText();
    if (!message) return false;
    text = std::move(*message);
    return true;
}

void TMonitorThread::LookForOtherHolder() {
    if (!FIdentity || !FEnvironment.otherHolder || FCyclesToHolderLook-- > 0) return;
    FCyclesToHolderLook = kCyclesPerHolderLook - 1;
    const auto holder = FEnvironment.otherHolder(*FIdentity);
    FHolderWarning = holder ? OtherHolderText(FIdentity->text, *holder) : std::string();
}

void TMonitorThread::AppendCommErrorTexts(MonitorCycle& cycle, comm::DWORD errors) {
    FStatusText.clear();
    for (const LineErrorText& entry : Texts().lineErrors) {
        if ((errors & entry.bit) == 0) continue;
        FStatusText += entry.text;
        cycle.Record(EventKind::Error, entry.text);
    }
}

void TMonitorThread::SendStatus(const comm::COMSTAT* status, const char* text) {
    if (!FWindow) return;
    SendReport(*FWindow, CommStatus{status, text});
}

void TMonitorThread::SendReceived(const ReceivedChunk& chunk) {
    if (!FWindow) return;
    SendReport(*FWindow, CommReceived{chunk});
}

void TMonitorThread::SendWritten(WPARAM ticket) {
    if (!FWindow) return;
    SendReport(*FWindow, CommWritten{ticket});
}

void TMonitorThread::SendEvents(MonitorCycle& cycle) {
    for (const TimelineEvent& event : cycle.TakeEvents()) SendEvent(event);
}

void TMonitorThread::SendEvent(const TimelineEvent& event) {
    if (!FWindow) return;
    SendReport(*FWindow, CommEvent{event});
}

void TMonitorThread::SendAborted() {
    if (!FWindow) return;
    SendReport(*FWindow, CommAborted{});
}

}  // namespace tarvik
