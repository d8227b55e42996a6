// The size of the timeline's time index: at most one mark per read and per
// millisecond of arrivals, so at most a tenth of the bytes for reads of 160
// bytes or more; and past its memory budget the index lives in its file.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "logformat/TimelineLog.h"
#include "support/TempFolder.h"

namespace tarvik {
namespace {

using std::chrono::microseconds;

constexpr comm::TimeStamp kT0{microseconds{1'700'000'000'000'000}};

// Arrivals of reads of the sizes given (repeated), each a chunk of its own,
// until `bytes` have arrived; `spacing` gives the time from a read to the
// next by the read's number. The reads made.
std::uint64_t Arrive(TimelineLog& timeline, const std::vector<std::size_t>& readSizes,
                     const std::function<microseconds(std::uint64_t)>& spacing,
                     std::uint64_t bytes) {
    std::uint64_t position = 0;
    comm::TimeStamp time = kT0;
    std::uint64_t reads = 0;
    for (; position < bytes; ++reads) {
        const comm::ArrivalMark mark{0, time};
        timeline.AddArrivals(position, std::span(&mark, 1));
        position += readSizes[reads % readSizes.size()];
        time += spacing(reads);
    }
    return reads;
}

std::function<microseconds(std::uint64_t)> Every(microseconds spacing) {
    return [spacing](std::uint64_t) { return spacing; };
}

TEST(TimelineIndex, StaysUnderATenthOfTheBytesForFastTraffic) {
    struct Case {
        const char* name;
        std::vector<std::size_t> readSizes;  // repeated
        microseconds readSpacing;            // between reads; 0: 1 µs every 30 reads
    };
    const std::vector<Case> cases{
        {"1-byte reads at 30 MB/s", {1}, microseconds{0}},
        {"64 KiB reads at 30 MB/s", {65536}, microseconds{2184}},
        {"mixed reads 2 ms apart", {1, 7, 4096, 65536, 300}, microseconds{2000}},
    };
    constexpr std::uint64_t kBytes = std::uint64_t{32} << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineLog timeline;
        const auto spacing = [&c](std::uint64_t read) {
            if (c.readSpacing != microseconds{0}) return c.readSpacing;
            return microseconds{read % 30 == 0 ? 1 : 0};
        };
        Arrive(timeline, c.readSizes, spacing, kBytes);
        EXPECT_LE(timeline.IndexBytes() * 10, kBytes);
    }
}

// However slow or fast the reads come, no two marks are closer than the
// resolution and none is made without a read; and the marks kept still tell
// every read's time to within the resolution.
TEST(TimelineIndex, HoldsAtMostOneMarkPerReadAndPerMillisecond) {
    struct Case {
        const char* name;
        std::vector<std::size_t> readSizes;  // repeated
        microseconds readSpacing;
    };
    const std::vector<Case> cases{
        {"1-byte reads 10 µs apart", {1}, microseconds{10}},
        {"1-byte reads 0.6 ms apart", {1}, microseconds{600}},
        {"1-byte reads 1 ms apart", {1}, microseconds{1000}},
        {"2-byte reads 7 ms apart", {2}, microseconds{7000}},
        {"mixed reads 0.3 ms apart", {1, 3, 200, 9}, microseconds{300}},
    };
    constexpr std::uint64_t kBytes = 50'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineLog timeline;
        const std::uint64_t reads = Arrive(timeline, c.readSizes, Every(c.readSpacing), kBytes);
        const auto span = static_cast<std::uint64_t>((c.readSpacing * (reads - 1)).count());
        const auto resolution = static_cast<std::uint64_t>(comm::kArrivalResolution.count());
        EXPECT_LE(timeline.MarkCount(), std::min(reads, span / resolution + 1));
        // A read after the resolution has passed always gets its own mark.
        const auto spacing = static_cast<std::uint64_t>(c.readSpacing.count());
        EXPECT_GE(timeline.MarkCount(), span / (resolution + spacing));
        std::vector<comm::ArrivalMark> marks;
        timeline.Marks(0, static_cast<std::size_t>(timeline.MarkCount()), marks);
        for (std::size_t i = 1; i < marks.size(); ++i) {
            ASSERT_GE(marks[i].time - marks[i - 1].time, comm::kArrivalResolution) << "mark " << i;
            ASSERT_GT(marks[i].offset, marks[i - 1].offset) << "mark " << i;
        }
    }
}

// A long capture's index goes to its file, so it takes no more memory than
// its budget however many marks it holds.
TEST(TimelineIndex, LivesInItsFilePastItsMemoryBudget) {
    testutil::TempFolder folder;
    ReceiveLog::Options options;
    options.blockSize = 64 * TimelineLog::kMarkSize;
    options.memoryBudget = 4 * options.blockSize;
    options.createFile = [&folder] { return CreateTempFile({folder.path()}); };
    TimelineLog timeline(options);
    Arrive(timeline, {200}, Every(microseconds{1500}), std::uint64_t{20'000} * 200);
    ASSERT_EQ(timeline.MarkCount(), 20'000u);
    EXPECT_LE(timeline.IndexBytes() - timeline.IndexBytesInFile(), options.memoryBudget);
    EXPECT_EQ(timeline.Mark(12'345).offset, std::uint64_t{12'345} * 200);
}

}  // namespace
}  // namespace tarvik
