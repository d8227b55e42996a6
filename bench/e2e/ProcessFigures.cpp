/*
 * Parses the kernel's text files under /proc afresh at each call. Memory figures come from the
 * status line with the given key, thread times from the stat file of each entry in
 * /proc/self/task. A missing memory key throws, while a thread whose stat cannot be read is left
 * out.
 */
#include "ProcessFigures.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarvik::bench {
namespace {

std::uint64_t StatusKilobytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon keeps a longer key with the same start from matching; stoull skips the blanks
        // and stops before the unit.
        if (line.rfind(key + ":", 0) == 0) return std::stoull(line.substr(key.size() + 1));
    }
    throw std::runtime_error("/proc/self/status has no " + key);
}

// /proc/<pid>/task/<tid>/stat: the name is in parentheses and may hold spaces;
// user and system ticks are the 14th and 15th fields.
ThreadCpu ReadThreadStat(const std::filesystem::path& task) {
    std::ifstream in(task / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    // A thread may end between the listing and this read; the empty text then gives tid 0, which
    // ThreadCpuTimes drops.
    if (open == std::string::npos || close == std::string::npos) return {};
    ThreadCpu thread;
    thread.tid = std::stoi(stat.substr(0, open));
    thread.name = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    unsigned long long userTicks = 0;
    unsigned long long systemTicks = 0;
    // The text after the parenthesis and its blank starts with the third field, hence the count
    // from 3.
    for (int number = 3; rest >> field; ++number) {
        if (number == 14) userTicks = std::stoull(field);
        if (number == 15) {
            systemTicks = std::stoull(field);
            break;
        }
    }
    const auto ticksPerSecond = static_cast<double>(::sysconf(_SC_CLK_TCK));
    // At 100 ticks per second, 150 user and 50 system ticks give 2.0 s.
    thread.seconds = static_cast<double>(userTicks + systemTicks) / ticksPerSecond;
    return thread;
}

}  // namespace

std::uint64_t ResidentBytes() {
    return StatusKilobytes("VmRSS") * 1024;
}

std::uint64_t PeakResidentBytes() {
    return StatusKilobytes("VmHWM") * 1024;
}

std::vector<ThreadCpu> ThreadCpuTimes() {
    std::vector<ThreadCpu> threads;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        ThreadCpu thread = ReadThreadStat(task.path());
        if (thread.tid != 0) threads.push_back(std::move(thread));
    }
    return threads;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace tarvik::bench
