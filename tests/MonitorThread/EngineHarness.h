#pragma once

// What the engine tests give the engine: a pause the test steps cycle by
// cycle, a window that records every report, and a simulated line.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "MonitorThread/CommMessages.h"
#include "MonitorThread/MonitorThread.h"
#include "platform/comm/sim/SimulatedLine.h"
#include "support/WaitUntil.h"

namespace tarvik::test {

// The engine's pause: each call blocks until the test grants a cycle.
class CycleStepper {
  public:
    void Sleep(std::chrono::milliseconds pause);

    // Lets the engine leave `cycles` more pauses.
    void Grant(int cycles);
    // Waits until the engine sits in the pause after the last granted cycle;
    // fails the test when it does not within the patience limit.
    void WaitParked();
    void Run(int cycles) {
        Grant(cycles);
        WaitParked();
    }
    // From now on every pause returns at once.
    void ReleaseAll();
    std::vector<std::chrono::milliseconds> Pauses() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int granted_ = 0;
    int entered_ = 0;
    bool free_ = false;
    std::vector<std::chrono::milliseconds> pauses_;
};

// One report as the window saw it during the send.
struct Report {
    UINT message = 0;
    std::optional<comm::COMSTAT> status;      // of WM_COMM_STATUS, when it has one
    std::optional<std::string> text;          // of WM_COMM_STATUS, when it has one
    std::optional<ByteBuffer> chunk;          // of WM_COMM_RECEIVED
    std::vector<comm::ArrivalMark> arrivals;  // the chunk's arrival times
    std::optional<WPARAM> ticket;             // of WM_COMM_WRITTEN
};

class RecordingWindow : public ReportTarget {
  public:
    RecordingWindow() = default;
    explicit RecordingWindow(std::function<void()> onDestroyed)
        : onDestroyed_(std::move(onDestroyed)) {}
    ~RecordingWindow() override {
        if (onDestroyed_) onDestroyed_();
    }

    // Called on the engine's thread after each report has been recorded.
    void OnReport(std::function<void(const Report&)> hook);
    std::vector<Report> Reports() const;
    // The reports since the last call.
    std::vector<Report> TakeReports();
    // The timeline events (WM_COMM_EVENT), kept apart from the reports.
    std::vector<TimelineEvent> Events() const;
    // How many reports had come before each event.
    std::vector<std::size_t> EventPlaces() const;

  protected:
    LRESULT Receive(const EngineReport& report) override;

  private:
    void Record(const Report& report);

    mutable std::mutex mutex_;
    std::vector<Report> reports_;
    std::vector<TimelineEvent> events_;
    std::vector<std::size_t> eventPlaces_;
    std::size_t taken_ = 0;
    std::function<void()> onDestroyed_;
    std::function<void(const Report&)> onReport_;
};

// An engine on a simulated line, stepped by the test.
class EngineTest : public ::testing::Test {
  protected:
    void TearDown() override;

    EngineEnvironment Environment();
    void Start(int port = 3, bool suspended = false);
    // Starts and waits until the engine sits in its first pause.
    void StartCycling();
    // Terminates, lets the engine finish and deletes it.
    void Stop();
    // Waits for an engine that ends on its own and deletes it.
    void WaitForEnd();

    // Posts a command as the raw message the window's post makes.
    bool Post(WPARAM code, LPARAM argument);
    // Posts a write request; a refused request is released here.
    bool PostWrite(ByteBuffer bytes, WPARAM ticket = 0);
    std::vector<comm::sim::JournalEntry> JournalOf(std::initializer_list<comm::sim::Call> calls);

    comm::sim::SimulatedLine line;
    CycleStepper stepper;
    std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>();
    LineSettings settings{9600, 0, 8, 0, 0, 0, 1, 1};
    std::unique_ptr<TMonitorThread> engine;
    std::vector<std::string> openedNames;  // written by the engine before its first pause
    std::shared_ptr<PortClaims> claims;    // none: every engine opens at once
};

ByteBuffer Bytes(std::string_view text);

}  // namespace tarvik::test
