/*
 * Asks getrusage for the process's totals and returns user and system time added up in seconds,
 * throwing when the call fails.
 */
#include "ProcessCpu.h"

#include <sys/resource.h>

#include <stdexcept>

namespace tarvik::bench {
namespace {

// A timeval splits the time into whole seconds and microseconds: 2 s and 500000 us give 2.5.
double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

double ProcessCpuSeconds() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) throw std::runtime_error("getrusage failed");
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

}  // namespace tarvik::bench
