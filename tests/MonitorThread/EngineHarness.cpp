/*
 * Lets a test drive an engine thread step by step and read back what it did. The environment's
 * functions open the simulated line and block in the stepper, so a test can arrange the line or
 * post commands while the engine is held in a pause, then let whole cycles run. Reports are copied
 * on the engine's thread into the recording window, and the test gets copies of them under the
 * window's mutex.
 */
#include "EngineHarness.h"

#include <algorithm>

#include "platform/messaging/ThreadMessageQueue.h"

namespace tarvik::test {

void CycleStepper::Sleep(std::chrono::milliseconds pause) {
    std::unique_lock lock(mutex_);
    pauses_.push_back(pause);
    // entered_ counts pauses begun, granted_ pauses that may be left. The first pause makes
    // entered_ 1 against granted_ 0 and blocks; Grant(2) then lets pauses 1 and 2 go and holds the
    // engine in pause 3, the granted_ + 1 that WaitParked looks for.
    ++entered_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return free_ || entered_ <= granted_; });
}

void CycleStepper::Grant(int cycles) {
    {
        std::lock_guard lock(mutex_);
        granted_ += cycles;
    }
    changed_.notify_all();
}

void CycleStepper::WaitParked() {
    std::unique_lock lock(mutex_);
    const bool parked =
        changed_.wait_for(lock, testsupport::kPatience, [&] { return entered_ == granted_ + 1; });
    EXPECT_TRUE(parked) << "the engine did not reach its pause after cycle " << granted_;
}

void CycleStepper::ReleaseAll() {
    {
        std::lock_guard lock(mutex_);
        free_ = true;
    }
    changed_.notify_all();
}

std::vector<std::chrono::milliseconds> CycleStepper::Pauses() const {
    std::lock_guard lock(mutex_);
    return pauses_;
}

LRESULT RecordingWindow::Receive(const EngineReport& report) {
    if (const auto* event = std::get_if<CommEvent>(&report)) {
        std::lock_guard lock(mutex_);
        events_.push_back(event->event);
        // Taken under the same lock as the event itself, so an event between the second and the
        // third report gets 2.
        eventPlaces_.push_back(reports_.size());
        return 0;
    }
    Report seen;
    std::visit(Overloaded{
                   [&](const CommAborted&) { seen.message = WM_COMM_ABORTED; },
                   [&](const CommStatus& status) {
                       seen.message = WM_COMM_STATUS;
                       // The pointers are followed during the send and what they point to is
                       // copied; a null one leaves the member empty, which tells a missing text
                       // from an empty one.
                       if (status.status) seen.status = *status.status;
                       if (status.text) seen.text = status.text;
                   },
                   [&](const CommReceived& received) {
                       seen.message = WM_COMM_RECEIVED;
                       seen.chunk = received.chunk.bytes;
                       seen.arrivals = received.chunk.arrivals;
                   },
                   [](const CommEvent&) {},  // kept apart above
                   [&](const CommWritten& written) {
                       seen.message = WM_COMM_WRITTEN;
                       seen.ticket = written.ticket;
                   },
               },
               report);
    Record(seen);
    return 0;
}

void RecordingWindow::Record(const Report& report) {
    std::function<void(const Report&)> hook;
    {
        std::lock_guard lock(mutex_);
        reports_.push_back(report);
        // The hook is copied here and called after the lock is gone, so it may read the reports or
        // replace itself without locking the mutex twice.
        hook = onReport_;
    }
    if (hook) hook(report);
}

void RecordingWindow::OnReport(std::function<void(const Report&)> hook) {
    std::lock_guard lock(mutex_);
    onReport_ = std::move(hook);
}

std::vector<Report> RecordingWindow::Reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
}

std::vector<TimelineEvent> RecordingWindow::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::size_t> RecordingWindow::EventPlaces() const {
    std::lock_guard lock(mutex_);
    return eventPlaces_;
}

std::vector<Report> RecordingWindow::TakeReports() {
    std::lock_guard lock(mutex_);
    std::vector<Report> fresh(reports_.begin() + static_cast<std::ptrdiff_t>(taken_),
                              reports_.end());
    taken_ = reports_.size();
    return fresh;
}

void EngineTest::TearDown() {
    if (engine) Stop();
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(line.PendingAtClose(), 0u);
}

EngineEnvironment EngineTest::Environment() {
    return {
        [this](std::string_view name) {
            openedNames.emplace_back(name);
            return line.Open();
        },
        [this](std::chrono::milliseconds pause) { stepper.Sleep(pause); },
        claims,
    };
}

void EngineTest::Start(int port, bool suspended) {
    engine = std::make_unique<TMonitorThread>(suspended, port, settings, window, Environment());
}

void EngineTest::StartCycling() {
    Start();
    stepper.WaitParked();
}

void EngineTest::Stop() {
    engine->Terminate();
    // Terminate has to come first: with the pauses released earlier, the engine could run further
    // cycles before it saw the end.
    stepper.ReleaseAll();
    WaitForEnd();
}

void EngineTest::WaitForEnd() {
    engine->WaitFor();
    engine.reset();
}

bool EngineTest::Post(WPARAM code, LPARAM argument) {
    return PostThreadMessageA(engine->ThreadID(), WM_COMM_COMMAND, code, argument);
}

bool EngineTest::PostWrite(ByteBuffer bytes, WPARAM ticket) {
    return PostCommand(
        engine->ThreadID(),
        WriteCommand{std::make_unique<WriteRequest>(WriteRequest{std::move(bytes), ticket})});
}

std::vector<comm::sim::JournalEntry> EngineTest::JournalOf(
    std::initializer_list<comm::sim::Call> calls) {
    std::vector<comm::sim::JournalEntry> picked;
    for (auto& entry : line.Journal()) {
        if (std::find(calls.begin(), calls.end(), entry.call) != calls.end()) {
            picked.push_back(std::move(entry));
        }
    }
    return picked;
}

ByteBuffer Bytes(std::string_view text) {
    // A literal passed as text ends at its first zero byte, so tests that need zero bytes list
    // them in braces.
    return ByteBuffer(text.begin(), text.end());
}

}  // namespace tarvik::test
