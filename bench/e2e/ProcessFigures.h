#pragma once

// What the kernel counts for this process: CPU time of the whole process and
// of each thread, resident memory, and the machine's load.

#include <cstdint>
#include <string>
#include <vector>

#include "support/ProcessCpu.h"

namespace tarvik::bench {

// Resident memory now (VmRSS) and at its highest (VmHWM), in bytes.
std::uint64_t ResidentBytes();
std::uint64_t PeakResidentBytes();

struct ThreadCpu {
    int tid = 0;
    std::string name;
    double seconds = 0;  // user plus system
};
// The threads alive now.
std::vector<ThreadCpu> ThreadCpuTimes();

// The 1, 5 and 15 minute load averages, as the kernel prints them.
std::string LoadAverage();

}  // namespace tarvik::bench
