#pragma once

// Test support: the bytes the far end sends in the tests.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvik::comm::testing {

// `count` bytes that run through all 256 values again and again.
std::vector<std::uint8_t> EveryByteValue(std::size_t count);
// `count` bytes of a fixed pseudo-random pattern.
std::vector<std::uint8_t> Pattern(std::size_t count, std::uint32_t seed);

}  // namespace tarvik::comm::testing
