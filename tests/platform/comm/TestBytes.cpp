/*
 * Builds repeatable test data from a counter whose low byte wraps after 255 and from a 32-bit
 * generator whose top byte is kept, so equal arguments give equal bytes.
 */
#include "TestBytes.h"

namespace tarvik::comm::testing {

std::vector<std::uint8_t> EveryByteValue(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

std::vector<std::uint8_t> Pattern(std::size_t count, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(count);
    std::uint32_t state = seed;
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

}  // namespace tarvik::comm::testing
