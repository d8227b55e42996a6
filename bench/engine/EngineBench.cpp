// Figures of the engine with its real 200 ms cycle, a pseudo-terminal's
// master side as the far end:
//   1. receive throughput from the far end to the window (MB/s), the far end
//      writing as fast as it can while keeping less than the backend's input
//      queue unread, so nothing overflows;
//   2. CPU time of the whole process while an engine idles for 10 s;
//   3. how long stopping a monitoring engine and waiting for its end takes
//      (what closing the window while monitoring waits), the stop landing at
//      random points of the cycle.
//
// Usage: tarvik_engine_bench [MiB to receive, default 64] [idle seconds, default 10]
//                            [stop rounds, default 40]

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "MonitorThread/CommMessages.h"
#include "MonitorThread/EngineOwner.h"
#include "MonitorThread/MonitorThread.h"
#include "platform/comm/posix/TtyPort.h"
#include "pty/PseudoTerminal.h"
#include "support/ProcessCpu.h"

namespace {

using namespace tarvik;
using Clock = std::chrono::steady_clock;

// Takes the window's place and counts the engine's reports by kind. The counters are atomic
// because the measuring thread polls them while the engine is reporting.
class CountingWindow : public ReportTarget {
  public:
    std::atomic<std::size_t> bytes{0};
    std::atomic<std::size_t> chunks{0};
    std::atomic<std::size_t> statuses{0};
    std::atomic<std::size_t> errorTexts{0};
    std::atomic<bool> aborted{false};

  protected:
    LRESULT Receive(const EngineReport& report) override {
        if (const auto* received = std::get_if<CommReceived>(&report)) {
            bytes.fetch_add(received->chunk.bytes.size());
            chunks.fetch_add(1);
        } else if (const auto* status = std::get_if<CommStatus>(&report)) {
            // A status with text counts twice: as a line-error report here and as a status below.
            if (status->text) errorTexts.fetch_add(1);
            statuses.fetch_add(1);
        } else if (std::holds_alternative<CommAborted>(report)) {
            aborted = true;
        }
        return 0;
    }
};

// Returns once the engine has sent its first status, so its start-up stays out of the
// measurements. If the engine aborts instead, the whole program ends with exit code 1.
std::unique_ptr<TMonitorThread> StartEngine(const PseudoTerminal& pty,
                                            std::shared_ptr<CountingWindow> window) {
    EngineEnvironment environment = DefaultEngineEnvironment();
    // Whatever port name the engine asks for, it gets the pseudo-terminal; the lambda keeps its
    // own copy of the path.
    environment.openPort = [path = pty.SlavePath()](std::string_view) {
        return comm::posix::OpenTtyPort(path);
    };
    const LineSettings settings{115200, 0, 8, 0, 0, 0, 1, 1};
    auto engine = std::make_unique<TMonitorThread>(false, 1, settings, window, environment);
    while (window->statuses.load() == 0 && !window->aborted.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (window->aborted.load()) {
        std::fprintf(stderr, "the engine could not start on %s\n", pty.SlavePath().c_str());
        std::exit(1);
    }
    return engine;
}

// Times from the first write until the window has counted all bytes. The five-minute limit also
// runs from the first write, but is looked at only after the last one; when it has passed, the
// rate is worked out from the bytes that did arrive.
void ReceiveThroughput(std::size_t mebibytes) {
    const PseudoTerminal pty(SlaveMode::Raw);
    auto window = std::make_shared<CountingWindow>();
    auto engine = StartEngine(pty, window);

    const std::size_t total = mebibytes << 20;
    constexpr std::size_t kUnreadLimit = 6u << 20;  // below the backend's input queue
    std::vector<std::uint8_t> block(64 * 1024);
    // The fixed seed gives the same block in each run, and that block is sent over and over.
    std::mt19937 random(1);
    for (auto& b : block) b = static_cast<std::uint8_t>(random());

    const auto start = Clock::now();
    const double cpuStart = bench::ProcessCpuSeconds();
    std::size_t written = 0;
    while (written < total) {
        // Tested before a block is sent, so the unread bytes can reach the limit plus one block of
        // 64 KiB.
        if (written - window->bytes.load() > kUnreadLimit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const std::size_t n = std::min(block.size(), total - written);
        pty.Send(std::span(block).first(n));
        written += n;
    }
    while (window->bytes.load() < total && Clock::now() - start < std::chrono::minutes(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Both figures are taken before the engine is told to stop, so its end is not part of them.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = bench::ProcessCpuSeconds() - cpuStart;
    engine->Terminate();
    engine->WaitFor();

    // MiB is 1048576 bytes and MB a million, so 64 MiB in 1 s prints as 67.1 MB/s. The chunk count
    // is raised to at least 1 to keep the mean from dividing by zero.
    std::printf(
        "receive: %zu MiB in %.2f s = %.1f MB/s (%zu chunks, mean %.0f KiB, "
        "%zu line-error reports, process CPU %.2f s)\n",
        window->bytes.load() >> 20, seconds,
        static_cast<double>(window->bytes.load()) / 1e6 / seconds, window->chunks.load(),
        static_cast<double>(window->bytes.load()) / 1024.0 /
            static_cast<double>(std::max<std::size_t>(1, window->chunks.load())),
        window->errorTexts.load(), cpu);
}

// Nothing is sent on the line, so the CPU time is what the waiting engine costs, and the statuses
// that arrive meanwhile are counted as its cycles. A use of 0.02 s over 10 s prints as 20.0 ms and
// 0.200 %.
void IdleCpu(int seconds) {
    const PseudoTerminal pty(SlaveMode::Raw);
    auto window = std::make_shared<CountingWindow>();
    auto engine = StartEngine(pty, window);
    const std::size_t statusesBefore = window->statuses.load();
    const double cpuStart = bench::ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double cpu = bench::ProcessCpuSeconds() - cpuStart;
    const std::size_t cycles = window->statuses.load() - statusesBefore;
    engine->Terminate();
    engine->WaitFor();
    std::printf("idle: %d s, %zu cycles, process CPU %.1f ms (%.3f %% of one core)\n", seconds,
                cycles, cpu * 1e3, cpu * 100.0 / seconds);
}

// Each round sets up a new terminal, window and engine, and only StopAll is timed. rounds must be
// at least 1, as the figures are read from the collected waits.
void StopWait(int rounds) {
    std::mt19937 random(3);
    // The range is longer than one 200 ms cycle, so the stop can land at any point of it.
    std::uniform_int_distribution<int> offsetMs(0, 250);
    std::vector<double> waits;
    int unended = 0;
    for (int round = 0; round < rounds; ++round) {
        const PseudoTerminal pty(SlaveMode::Raw);
        auto window = std::make_shared<CountingWindow>();
        EngineOwner owner(kEngineEndBound);
        owner.Adopt(StartEngine(pty, window));
        std::this_thread::sleep_for(std::chrono::milliseconds(offsetMs(random)));
        const auto start = Clock::now();
        // A round whose engine did not end in time is counted, and its wait still goes into the
        // figures.
        if (!owner.StopAll()) ++unended;
        waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // The order gives all three figures: of 40 rounds the median is waits[20], the 21st smallest.
    std::sort(waits.begin(), waits.end());
    std::printf(
        "stop and wait: %d rounds, median %.0f ms, max %.0f ms, min %.0f ms, %d not ended "
        "within %lld ms\n",
        rounds, waits[waits.size() / 2], waits.back(), waits.front(), unended,
        static_cast<long long>(kEngineEndBound.count()));
}

}  // namespace

// The measurements run one after another, each with engines of its own that are stopped at its
// end, because the CPU time is that of the whole process.
int main(int argc, char** argv) {
    const std::size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 10;
    const int stopRounds = argc > 3 ? std::atoi(argv[3]) : 40;
    ReceiveThroughput(mebibytes);
    IdleCpu(idleSeconds);
    StopWait(stopRounds);
    return 0;
}
