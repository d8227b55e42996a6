// Figures of tarvik-run's runner on a pseudo-terminal (nothing is asserted):
//  1. expect latency: the far end (a thread on the master) answers each
//     request after a pause of 2 to 20 ms; the time from its write of the
//     last byte to the report of the expect's pass, median and max;
//  2. soak: a repeat of 64-byte send + expect pairs (2 steps each) against
//     an echo at 115200 8N1: wall time, CPU seconds of the process (the echo
//     thread included), bytes lost.
// A pseudo-terminal ignores the speed, so the soak shows the runner's own
// cost, not the time of the bits on a wire.
//
// Usage: tarvik_run_bench [latency rounds (100)] [soak steps (10000)]

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/comm/posix/TtyPort.h"
#include "pty/PseudoTerminal.h"
#include "run/Runner.h"
#include "run/SequenceParser.h"
#include "support/ProcessCpu.h"

namespace {

using namespace tarvik;
using namespace tarvik::run;

using Pty = PseudoTerminal;

// Reads what the master has, waiting up to 50 ms; empty when nothing came.
std::string ReadMaster(int master) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) return {};
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

void WriteMaster(int master, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += static_cast<std::size_t>(n);
    }
}

RunnerOptions Options(const Pty& pty) {
    RunnerOptions options;
    options.open = [path = pty.SlavePath()](std::string_view) -> std::unique_ptr<comm::CommPort> {
        return comm::posix::OpenTtyPort(path);
    };
    return options;
}

void Latency(int rounds) {
    Pty pty{SlaveMode::Raw};
    std::vector<Clock::time_point> answered;
    std::vector<Clock::time_point> passed;
    std::atomic<bool> done{false};
    std::thread farEnd([&] {
        std::mt19937 random(1);
        while (!done) {
            if (ReadMaster(pty.Master()).find('?') == std::string::npos) continue;
            std::this_thread::sleep_for(std::chrono::milliseconds(2 + random() % 19));
            answered.push_back(Clock::now());
            WriteMaster(pty.Master(), "OK\r\n");
        }
    });
    const Sequence sequence = ParseSequence(
        "repeat " + std::to_string(rounds) + "\nsend ?\nexpect OK\\r\\n within 5s\nend\n",
        BuiltInDefaults());
    RunnerOptions options = Options(pty);
    options.report = [&](const StepReport& report) {
        if (report.step && std::holds_alternative<ExpectStep>(report.step->action)) {
            passed.push_back(Clock::now());
        }
    };
    const RunResult result = RunSequence(sequence, options);
    done = true;
    farEnd.join();
    if (result.ExitCode() != 0 || passed.size() != answered.size()) {
        std::printf("latency run failed (exit %d)\n", result.ExitCode());
        return;
    }
    std::vector<double> ms;
    for (std::size_t i = 0; i < passed.size(); ++i) {
        ms.push_back(std::chrono::duration<double, std::milli>(passed[i] - answered[i]).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("expect latency over %zu answers: median %.3f ms, max %.3f ms\n", ms.size(),
                ms[ms.size() / 2], ms.back());
}

void Soak(int steps) {
    Pty pty{SlaveMode::Raw};
    std::atomic<bool> done{false};
    std::thread echo([&] {
        while (!done) {
            const std::string bytes = ReadMaster(pty.Master());
            if (!bytes.empty()) WriteMaster(pty.Master(), bytes);
        }
    });
    std::string block;
    for (int i = 0; i < 62; ++i) block += static_cast<char>('a' + i % 26);
    const int pairs = steps / 2;
    const Sequence sequence =
        ParseSequence("line 115200 8N1\nrepeat " + std::to_string(pairs) + "\nsend " + block +
                          "\\r\\n\nexpect " + block + "\\r\\n within 5s\nend\n",
                      BuiltInDefaults());
    std::size_t received = 0;
    RunnerOptions options = Options(pty);
    options.received = [&](std::span<const std::uint8_t> bytes) { received += bytes.size(); };
    const double cpuBefore = bench::ProcessCpuSeconds();
    const auto began = Clock::now();
    const RunResult result = RunSequence(sequence, options);
    const double wall = std::chrono::duration<double>(Clock::now() - began).count();
    const double cpu = bench::ProcessCpuSeconds() - cpuBefore;
    done = true;
    echo.join();
    const std::size_t sent = static_cast<std::size_t>(pairs) * 64;
    std::printf(
        "soak of %d steps (%d x 64 bytes echoed, 115200 8N1 on a pty): exit %d, wall %.3f s, "
        "CPU %.3f s, bytes lost %lld\n",
        pairs * 2, pairs, result.ExitCode(), wall, cpu,
        static_cast<long long>(sent) - static_cast<long long>(received));
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 100;
    const int steps = argc > 2 ? std::atoi(argv[2]) : 10000;
    Latency(rounds);
    Soak(steps);
}
