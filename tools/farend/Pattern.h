#pragma once

// The endless test patterns the far end sends.
//   bytes   every byte value 0x00..0xFF, repeating
//   text    numbered blocks of Japanese CP932 text, lines ending in CR LF
//   nul     letters followed by runs of 0x00 of growing length, then a long run
//   random  pseudo-random bytes from a seed (the same seed gives the same stream)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tarvik::farend {

enum class PatternKind { Bytes, Text, Nul, Random };

std::optional<PatternKind> PatternKindFromName(std::string_view name);
std::string_view PatternKindName(PatternKind kind);

class PatternGenerator {
  public:
    PatternGenerator(PatternKind kind, std::uint64_t seed);

    // Fills `out` with the next bytes of the pattern; successive calls
    // continue the same stream wherever the previous one stopped.
    void Fill(std::span<std::uint8_t> out);

  private:
    void NextBlock();

    PatternKind kind_;
    std::uint64_t randomState_;
    std::uint64_t blockNumber_ = 0;
    std::vector<std::uint8_t> block_;
    std::size_t offset_ = 0;
};

}  // namespace tarvik::farend
