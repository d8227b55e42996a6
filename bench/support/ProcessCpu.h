#pragma once

// The CPU time the kernel counts for this process, which the benchmarks take
// before and after what they measure.

namespace tarvik::bench {

// User plus system seconds of every thread of the process, ended ones included.
double ProcessCpuSeconds();

}  // namespace tarvik::bench
