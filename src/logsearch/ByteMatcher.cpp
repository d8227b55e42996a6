#include "logsearch/ByteMatcher.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tarvik {
namespace {

constexpr std::uint8_t FoldAscii(std::uint8_t b) {
    return b >= 'A' && b <= 'Z' ? static_cast<std::uint8_t>(b - 'A' + 'a') : b;
}

constexpr std::uint8_t UpperAscii(std::uint8_t b) {
    return b >= 'a' && b <= 'z' ? static_cast<std::uint8_t>(b - 'a' + 'A') : b;
}

}  // namespace

ByteMatcher::ByteMatcher(SearchPattern pattern, std::uint64_t start)
    : pattern_(std::move(pattern)), fed_(start) {
    const std::size_t size = pattern_.bytes.size();
    if (size == 0) throw std::invalid_argument("empty search pattern");
    folded_.resize(size);
    std::transform(pattern_.bytes.begin(), pattern_.bytes.end(), folded_.begin(), FoldAscii);
}

void ByteMatcher::Feed(std::span<const std::uint8_t> run, const Found& found) {
    const std::size_t size = PatternSize();
    // Matches that start in the bytes kept from earlier runs and end in this one.
    if (!tail_.empty()) {
        std::vector<std::uint8_t> joint(tail_);
        joint.insert(joint.end(), run.begin(),
                     run.begin() + static_cast<std::ptrdiff_t>(std::min(run.size(), size - 1)));
        FindIn(joint, tail_.size(), fed_ - tail_.size(), found);
    }
    if (run.size() >= size) FindIn(run, run.size() - size + 1, fed_, found);
    // Keep the last size - 1 bytes of the stream.
    if (run.size() >= size - 1) {
        tail_.assign(run.end() - static_cast<std::ptrdiff_t>(size - 1), run.end());
    } else {
        tail_.insert(tail_.end(), run.begin(), run.end());
        tail_.erase(tail_.begin(),
                    tail_.end() - static_cast<std::ptrdiff_t>(std::min(tail_.size(), size - 1)));
    }
    fed_ += run.size();
}

void ByteMatcher::FindIn(std::span<const std::uint8_t> bytes, std::size_t limit, std::uint64_t base,
                         const Found& found) const {
    limit = std::min(limit, bytes.size() >= PatternSize() ? bytes.size() - PatternSize() + 1 : 0);
    if (pattern_.matchCase)
        FindExact(bytes, limit, base, found);
    else
        FindFolded(bytes, limit, base, found);
}

// memchr finds the candidates: the library's vector scan is far faster than
// a byte loop, and most bytes of a log are not the pattern's first.
void ByteMatcher::FindExact(std::span<const std::uint8_t> bytes, std::size_t limit,
                            std::uint64_t base, const Found& found) const {
    const std::uint8_t* const begin = bytes.data();
    const std::uint8_t* const pattern = pattern_.bytes.data();
    const std::size_t rest = PatternSize() - 1;
    for (std::size_t at = 0; at < limit;) {
        const void* hit = std::memchr(begin + at, pattern[0], limit - at);
        if (!hit) return;
        at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - begin);
        if (std::memcmp(begin + at + 1, pattern + 1, rest) == 0) found(base + at);
        ++at;
    }
}

// The candidates are the places of the first pattern byte in either case,
// found by memchr as in FindExact: one scan per case, each kept one hit ahead.
void ByteMatcher::FindFolded(std::span<const std::uint8_t> bytes, std::size_t limit,
                             std::uint64_t base, const Found& found) const {
    const std::uint8_t* const begin = bytes.data();
    const std::uint8_t lower = folded_[0];
    const std::uint8_t upper = UpperAscii(lower);
    const auto next = [&](std::uint8_t byte, std::size_t from) {
        const void* hit = from < limit ? std::memchr(begin + from, byte, limit - from) : nullptr;
        return hit ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - begin)
                   : limit;
    };
    std::size_t nextLower = next(lower, 0);
    std::size_t nextUpper = upper != lower ? next(upper, 0) : limit;
    while (true) {
        const std::size_t at = std::min(nextLower, nextUpper);
        if (at >= limit) return;
        if (RestMatchesFolded(begin + at)) found(base + at);
        if (at == nextLower) nextLower = next(lower, at + 1);
        if (at == nextUpper) nextUpper = next(upper, at + 1);
    }
}

bool ByteMatcher::RestMatchesFolded(const std::uint8_t* candidate) const {
    for (std::size_t i = 1; i < folded_.size(); ++i) {
        if (FoldAscii(candidate[i]) != folded_[i]) return false;
    }
    return true;
}

}  // namespace tarvik
