#include "logsearch/ByteMatcher.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tarvik {
namespace {

constexpr std::uint8_t FoldAscii(std::uint8_t b) {
    return b >= 'A' && b <= 'Z' ? static_cast<std::uint8_t>(b - 'A' + 'a') : b;
}

}  // namespace

ByteMatcher::ByteMatcher(SearchPattern pattern, std::uint64_t start)
    : pattern_(std::move(pattern)), fed_(start) {
    const std::size_t size = pattern_.bytes.size();
    if (size == 0) throw std::invalid_argument("empty search pattern");
    folded_.resize(size);
    std::transform(pattern_.bytes.begin(), pattern_.bytes.end(), folded_.begin(), FoldAscii);
    shift_.fill(size);
    for (std::size_t i = 0; i + 1 < size; ++i) {
        const std::size_t distance = size - 1 - i;
        shift_[folded_[i]] = distance;
        // An upper-case byte in the text folds to the same pattern byte.
        if (folded_[i] >= 'a' && folded_[i] <= 'z')
            shift_[static_cast<std::uint8_t>(folded_[i] - 'a' + 'A')] = distance;
    }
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

// Horspool on the folded bytes: the window moves by the shift of its last byte.
void ByteMatcher::FindFolded(std::span<const std::uint8_t> bytes, std::size_t limit,
                             std::uint64_t base, const Found& found) const {
    const std::size_t size = PatternSize();
    const std::uint8_t* const begin = bytes.data();
    for (std::size_t at = 0; at < limit;) {
        const std::uint8_t last = begin[at + size - 1];
        if (FoldAscii(last) == folded_[size - 1]) {
            std::size_t i = 0;
            while (i + 1 < size && FoldAscii(begin[at + i]) == folded_[i]) ++i;
            if (i + 1 == size) found(base + at);
        }
        at += shift_[last];
    }
}

}  // namespace tarvik
