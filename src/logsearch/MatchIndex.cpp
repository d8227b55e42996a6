/*
 * Counts matches by the segment they start in and finds the n-th again from those counts.
 * FindMatch skips whole segments by their counts, then has FeedLog run a fresh matcher over the
 * one that holds the match. This works because matches may overlap: whether one starts at a byte
 * does not depend on those before it.
 */
#include "logsearch/MatchIndex.h"

#include <algorithm>

namespace tarvik {

void MatchIndex::Add(std::uint64_t position) {
    const auto segment = static_cast<std::size_t>(position / kSegmentSize);
    // Segments without matches on the way get 0: a first match at 3 * kSegmentSize makes four
    // entries, 0, 0, 0 and then 1.
    if (segment >= segmentCounts.size()) segmentCounts.resize(segment + 1, 0);
    ++segmentCounts[segment];
    ++total;
}

std::uint64_t MatchIndex::CountBefore(std::uint64_t position) const {
    const auto segment = static_cast<std::size_t>(position / kSegmentSize);
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < std::min(segment, segmentCounts.size()); ++i)
        count += segmentCounts[i];
    return count;
}

void FeedLog(ByteMatcher& matcher, const ReceiveLogSnapshot& log, std::uint64_t to,
             const ByteMatcher::Found& found) {
    to = std::min(to, log.ByteCount());
    while (matcher.Position() < to) {
        // `bytes` keeps the run's block alive while it is searched.
        const ReceiveLog::Bytes bytes = log.BytesAt(matcher.Position());
        const auto size = std::min<std::uint64_t>(bytes.bytes.size(), to - matcher.Position());
        matcher.Feed(bytes.bytes.first(static_cast<std::size_t>(size)), found);
    }
}

std::optional<std::uint64_t> FindMatch(const SearchPattern& pattern, const MatchIndex& index,
                                       const ReceiveLogSnapshot& log, std::uint64_t n) {
    std::uint64_t before = 0;
    for (std::size_t segment = 0; segment < index.segmentCounts.size(); ++segment) {
        const std::uint32_t count = index.segmentCounts[segment];
        // With counts 2, 0, 3 and n = 3, the first two segments are passed with before = 2, and
        // the third holds the match as its second.
        if (n >= before + count) {
            before += count;
            continue;
        }
        // The segment and the bytes a match that starts at its end reaches into.
        const std::uint64_t start = segment * MatchIndex::kSegmentSize;
        const std::uint64_t end = start + MatchIndex::kSegmentSize;
        ByteMatcher matcher(pattern, start);
        std::optional<std::uint64_t> position;
        // A match that starts at end - 1 has its last byte at end + size - 2, so the range, which
        // excludes its end, stops one further.
        FeedLog(matcher, log, end + pattern.bytes.size() - 1, [&](std::uint64_t at) {
            if (at < end && before++ == n) position = at;
        });
        return position;
    }
    return std::nullopt;
}

}  // namespace tarvik
