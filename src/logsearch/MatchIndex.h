#pragma once

// Where the matches of a search are, kept small whatever their number: the
// count of matches that start in each segment of the log (a fixed number of
// bytes), not their positions. The n-th match is found again on demand by
// searching the one segment that holds it.

#include <cstdint>
#include <optional>
#include <vector>

#include "logformat/ReceiveLogSnapshot.h"
#include "logsearch/ByteMatcher.h"

namespace tarvik {

struct MatchIndex {
    static constexpr std::uint64_t kSegmentSize = std::uint64_t{1} << 20;

    // Matches that start in segment i, that is from i * kSegmentSize on.
    std::vector<std::uint32_t> segmentCounts;
    std::uint64_t total = 0;

    void Add(std::uint64_t position);
    // The number of matches that start before `position`.
    std::uint64_t CountBefore(std::uint64_t position) const;
};

// Feeds the log's bytes [from, to) to the matcher, which must be at `from`.
void FeedLog(ByteMatcher& matcher, const ReceiveLogSnapshot& log, std::uint64_t to,
             const ByteMatcher::Found& found);

// The position of match `n` (from 0) of `index`, searched again in `log`;
// nothing when the log has no such match.
std::optional<std::uint64_t> FindMatch(const SearchPattern& pattern, const MatchIndex& index,
                                       const ReceiveLogSnapshot& log, std::uint64_t n);

}  // namespace tarvik
