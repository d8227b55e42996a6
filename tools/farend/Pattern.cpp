/*
 * Produces an endless byte stream by making one block at a time and copying from it. Fill hands
 * out what is left of the current block and calls NextBlock when it is used up, so the size of the
 * requests has no effect on the stream. The random state and the block number carry over from
 * block to block.
 */
#include "farend/Pattern.h"

#include <algorithm>
#include <array>
#include <utility>

#include "farend/CP932SampleText.h"

namespace tarvik::farend {
namespace {

constexpr std::array<std::pair<std::string_view, PatternKind>, 4> kNames = {{
    {"bytes", PatternKind::Bytes},
    {"text", PatternKind::Text},
    {"nul", PatternKind::Nul},
    {"random", PatternKind::Random},
}};

// Must stay a multiple of 8, since RandomBytes writes eight bytes per step without checking the
// end.
constexpr std::size_t kRandomBlockSize = 4096;
constexpr std::size_t kLongNulRun = 256;
constexpr std::size_t kLongestShortNulRun = 16;

// SplitMix64: small, fast and well mixed, which is all a line test needs.
std::uint64_t NextRandom(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::vector<std::uint8_t> EveryByteValue() {
    std::vector<std::uint8_t> block(256);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i);
    return block;
}

// "A" then one 0x00, "B" then two, ... "P" then sixteen, then a long run and CR LF.
std::vector<std::uint8_t> NulRuns() {
    std::vector<std::uint8_t> block;
    for (std::size_t run = 1; run <= kLongestShortNulRun; ++run) {
        block.push_back(static_cast<std::uint8_t>('A' + run - 1));
        block.insert(block.end(), run, 0x00);
    }
    // Follows the sixteen zeros after "P" directly, so 272 stand in a row. The block has 16
    // letters, 136 + 256 zeros and CR LF, 410 bytes in all.
    block.insert(block.end(), kLongNulRun, 0x00);
    block.push_back('\r');
    block.push_back('\n');
    return block;
}

std::vector<std::uint8_t> RandomBytes(std::uint64_t& state) {
    std::vector<std::uint8_t> block(kRandomBlockSize);
    for (std::size_t i = 0; i < block.size(); i += 8) {
        std::uint64_t value = NextRandom(state);
        for (std::size_t b = 0; b < 8; ++b) {
            // Takes the lowest byte first by shifting, so a seed gives the same stream whatever
            // the machine's byte order.
            block[i + b] = static_cast<std::uint8_t>(value >> (8 * b));
        }
    }
    return block;
}

}  // namespace

std::optional<PatternKind> PatternKindFromName(std::string_view name) {
    for (const auto& [text, kind] : kNames) {
        if (text == name) return kind;
    }
    return std::nullopt;
}

std::string_view PatternKindName(PatternKind kind) {
    for (const auto& [text, k] : kNames) {
        if (k == kind) return text;
    }
    // Reached only for a value without an entry in kNames.
    return "?";
}

PatternGenerator::PatternGenerator(PatternKind kind, std::uint64_t seed)
    : kind_(kind), randomState_(seed) {}

void PatternGenerator::Fill(std::span<std::uint8_t> out) {
    while (!out.empty()) {
        // Both are 0 at the start, so the first call makes the first block. A block must never be
        // empty, or this loop would not end. Asking for 300 bytes of the "bytes" pattern copies
        // 256, then 44 of the next block, and the next call goes on with the value 44.
        if (offset_ == block_.size()) NextBlock();
        std::size_t n = std::min(out.size(), block_.size() - offset_);
        std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(offset_), n, out.begin());
        offset_ += n;
        out = out.subspan(n);
    }
}

void PatternGenerator::NextBlock() {
    // Counted up before use, so the first text block is number 1.
    ++blockNumber_;
    offset_ = 0;
    switch (kind_) {
        case PatternKind::Bytes:
            block_ = EveryByteValue();
            break;
        case PatternKind::Text: {
            std::string text = CP932SampleBlock(blockNumber_);
            block_.assign(text.begin(), text.end());
            break;
        }
        case PatternKind::Nul:
            block_ = NulRuns();
            break;
        case PatternKind::Random:
            block_ = RandomBytes(randomState_);
            break;
    }
}

}  // namespace tarvik::farend
