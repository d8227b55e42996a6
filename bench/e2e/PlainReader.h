#pragma once

// The control of the benchmark: the simplest possible reader of the line, a
// loop that does nothing but read, on the same pseudo-terminal. How often
// the far end blocks with it shows what the machine and the pseudo-terminal
// alone cause.

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace tarvik::bench {

// Opens `device` as a raw terminal and reads until `bytes` arrived or
// `timeout` passed; returns the bytes read.
std::uint64_t ReadPlainly(const std::filesystem::path& device, std::uint64_t bytes,
                          std::chrono::milliseconds timeout);

}  // namespace tarvik::bench
