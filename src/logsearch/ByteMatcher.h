#pragma once

// Finds a pattern in a stream of bytes handed over in runs (the receive log's
// blocks): a match that spans runs is found as well as one inside a run.
// Matches may overlap: "aa" is found at 0, 1 and 2 in "aaaa".

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "logsearch/SearchPattern.h"

namespace tarvik {

class ByteMatcher {
  public:
    using Found = std::function<void(std::uint64_t position)>;

    // The pattern must not be empty; the first run fed starts at `start`.
    explicit ByteMatcher(SearchPattern pattern, std::uint64_t start = 0);

    // Takes the next run of the stream and calls found with the stream
    // position of each match that the run completes, in order.
    void Feed(std::span<const std::uint8_t> run, const Found& found);

    // Where the next run starts in the stream.
    std::uint64_t Position() const { return fed_; }
    std::size_t PatternSize() const { return pattern_.bytes.size(); }

  private:
    // Calls found(base + i) for every match that starts at i < limit in bytes.
    void FindIn(std::span<const std::uint8_t> bytes, std::size_t limit, std::uint64_t base,
                const Found& found) const;
    void FindExact(std::span<const std::uint8_t> bytes, std::size_t limit, std::uint64_t base,
                   const Found& found) const;
    void FindFolded(std::span<const std::uint8_t> bytes, std::size_t limit, std::uint64_t base,
                    const Found& found) const;
    // The pattern's bytes after the first match those after `candidate`, ASCII
    // letters in either case.
    bool RestMatchesFolded(const std::uint8_t* candidate) const;

    SearchPattern pattern_;
    // The pattern with ASCII letters in lower case.
    std::vector<std::uint8_t> folded_;
    std::uint64_t fed_ = 0;
    // The last bytes fed, fewer than the pattern: the start of a match the
    // next run may complete.
    std::vector<std::uint8_t> tail_;
};

}  // namespace tarvik
