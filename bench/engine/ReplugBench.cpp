// Figures of reconnecting, with the engine's real 200 ms cycle and the real
// port layer; a pseudo-terminal behind a dosdevices link plays the adapter:
//   1. the time from the device's return (a new pseudo-terminal under the
//      link) to the first byte in the window, the far end sending a byte
//      every millisecond from its return on (median and longest of N);
//   2. CPU time of the whole process per minute while the engine monitors a
//      quiet line (its look for another program on the device included);
//   3. CPU time of the whole process per minute while the engine waits for a
//      device that does not come back.
//
// Usage: tarvik_replug_bench [returns, default 20] [seconds per CPU figure, default 60]

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "MonitorThread/CommMessages.h"
#include "MonitorThread/MonitorThread.h"
#include "pty/PseudoTerminal.h"
#include "support/ProcessCpu.h"

namespace {

using namespace tarvik;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class CountingWindow : public ReportTarget {
  public:
    std::atomic<std::size_t> bytes{0};
    std::atomic<std::size_t> statuses{0};

  protected:
    LRESULT Receive(const EngineReport& report) override {
        if (std::holds_alternative<CommReceived>(report)) bytes.fetch_add(1);
        if (std::holds_alternative<CommStatus>(report)) statuses.fetch_add(1);
        return 0;
    }
};

// A pseudo-terminal plays the adapter.
std::unique_ptr<PseudoTerminal> PlugIn() {
    return std::make_unique<PseudoTerminal>(SlaveMode::Raw);
}

void Link(const fs::path& folder, const std::string& device) {
    const fs::path fresh = folder / "dosdevices" / "com7.new";
    fs::create_symlink(device, fresh);
    fs::rename(fresh, folder / "dosdevices" / "com7");
}

template <typename Done>
void WaitUntil(Done done) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "gave up waiting\n");
            std::exit(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The process's CPU time over `seconds` of this thread sleeping, per minute.
double CpuPerMinute(int seconds) {
    const double before = bench::ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return (bench::ProcessCpuSeconds() - before) * 60.0 / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int returns = argc > 1 ? std::atoi(argv[1]) : 20;
    const int waitSeconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const fs::path folder =
        fs::temp_directory_path() / ("tarvik-replug-bench-" + std::to_string(getpid()));
    fs::create_directories(folder / "dosdevices");
    auto adapter = PlugIn();
    Link(folder, adapter->SlavePath());

    auto window = std::make_shared<CountingWindow>();
    constexpr LineSettings kSettings{9600, 0, 8, 0, 0, 0, 1, 1};
    TMonitorThread engine(false, 7, kSettings, window, DefaultEngineEnvironment(folder));
    WaitUntil([&] { return window->statuses.load() > 0; });

    std::vector<double> delays;
    for (int round = 0; round < returns; ++round) {
        adapter.reset();  // pulled out
        // A few cycles without the device, as a real replug takes.
        const std::size_t statuses = window->statuses.load();
        WaitUntil([&] { return window->statuses.load() >= statuses + 3; });
        adapter = PlugIn();
        const std::size_t before = window->bytes.load();
        const auto back = Clock::now();
        Link(folder, adapter->SlavePath());
        const std::uint8_t byte = 'x';
        while (window->bytes.load() == before) {
            adapter->Send(std::span(&byte, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        delays.push_back(std::chrono::duration<double, std::milli>(Clock::now() - back).count());
    }
    std::sort(delays.begin(), delays.end());
    std::printf("return to first logged byte over %d returns: median %.0f ms, longest %.0f ms\n",
                returns, delays[delays.size() / 2], delays.back());

    const double quiet = CpuPerMinute(waitSeconds);
    std::printf("monitoring a quiet line for %d s: %.3f CPU s per minute\n", waitSeconds, quiet);
    adapter.reset();
    fs::remove(folder / "dosdevices" / "com7");
    const double waiting = CpuPerMinute(waitSeconds);
    std::printf("waiting %d s for a device that does not come back: %.3f CPU s per minute\n",
                waitSeconds, waiting);
    engine.Terminate();
    engine.WaitFor();
    fs::remove_all(folder);
    return 0;
}
