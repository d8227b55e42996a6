#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "logformat/ReceiveLog.h"
#include "logformat/ReceiveLogSnapshot.h"
#include "logsearch/ByteMatcher.h"
#include "logsearch/LogSearch.h"
#include "logsearch/MatchIndex.h"
#include "logsearch/SearchPattern.h"
#include "support/WaitUntil.h"

namespace tarvik {
namespace {

using namespace std::string_view_literals;
using Positions = std::vector<std::uint64_t>;

std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A log with small blocks, most of them in its file, so that the cases cross
// block boundaries and read from the file as a long capture does.
std::unique_ptr<ReceiveLog> LogOf(const std::vector<std::string_view>& chunks,
                                  std::size_t blockSize) {
    auto log = std::make_unique<ReceiveLog>(
        ReceiveLog::Options{.blockSize = blockSize, .memoryBudget = blockSize});
    for (const std::string_view chunk : chunks) log->Append(AsBytes(chunk));
    return log;
}

// Collects a search's reports; waits (with one generous deadline) for one that
// has searched the given number of bytes.
class Reports {
  public:
    LogSearch::Report Sink() {
        return [this](SearchUpdate update) {
            std::lock_guard lock(mutex_);
            updates_.push_back(std::move(update));
            changed_.notify_all();
        };
    }

    SearchUpdate WaitForSearched(std::uint64_t bytes) {
        std::unique_lock lock(mutex_);
        const bool arrived = changed_.wait_for(lock, testsupport::kPatience, [&] {
            return !updates_.empty() && updates_.back().Done() && updates_.back().searched == bytes;
        });
        if (!arrived) throw std::runtime_error("no report of " + std::to_string(bytes) + " bytes");
        return updates_.back();
    }

    std::vector<SearchUpdate> All() {
        std::lock_guard lock(mutex_);
        return updates_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SearchUpdate> updates_;
};

struct FindCase {
    std::string_view name;
    std::vector<std::string_view> chunks;
    std::string_view pattern;
    bool matchCase;
    Positions expected;
};

void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.name;
}

class FindCases : public ::testing::TestWithParam<std::tuple<FindCase, std::size_t>> {};

// Every case with blocks of 3 and of 1024 bytes: the same matches whether a
// pattern spans blocks or not. The search thread finds them, and each is
// found again by its number.
TEST_P(FindCases, FindsEveryMatchAndEachAgainByItsNumber) {
    const auto& [c, blockSize] = GetParam();
    const auto log = LogOf(c.chunks, blockSize);
    const SearchPattern pattern = ParseSearchPattern(TextEncoding::Cp932, c.pattern, c.matchCase);
    Reports reports;
    SearchUpdate update;
    {
        LogSearch search(pattern, log->Snapshot(), reports.Sink());
        update = reports.WaitForSearched(log->ByteCount());
    }
    EXPECT_EQ(update.index.total, c.expected.size());
    EXPECT_TRUE(update.error.empty()) << update.error;
    Positions found;
    for (std::uint64_t n = 0; n < update.index.total; ++n) {
        const std::optional<std::uint64_t> at =
            FindMatch(pattern, update.index, log->Snapshot(), n);
        ASSERT_TRUE(at.has_value()) << n;
        found.push_back(*at);
    }
    EXPECT_EQ(found, c.expected);
    EXPECT_EQ(FindMatch(pattern, update.index, log->Snapshot(), c.expected.size()), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Logs, FindCases,
    ::testing::Combine(
        ::testing::Values(
            FindCase{"InOneChunk", {"OK\r\nNG\r\nOK\r\n"}, "NG", true, {4}},
            FindCase{"AcrossChunks", {"OK\r\nN", "G\r\n", "N", "", "G"}, "NG", true, {4, 8}},
            FindCase{"AtStartAndEnd", {"NGxxNG"}, "NG", true, {0, 4}},
            FindCase{"WholeLog", {"ab", "c"}, "abc", true, {0}},
            FindCase{"LongerThanTheLog", {"ab"}, "abc", true, {}},
            FindCase{"NoMatch", {"OK\r\nOK\r\n"}, "NG", true, {}},
            FindCase{"Overlapping", {"aaaa"}, "aa", true, {0, 1, 2}},
            FindCase{"OneByteEscape", {"\x06\x15"sv, "x\x15"sv}, "\\x15", true, {1, 3}},
            FindCase{"ZeroByte", {"a\0b"sv, "\0"sv}, "\\x00", true, {1, 3}},
            FindCase{"LineEnd", {"A\r", "\nB\r\n"}, "\\r\\n", true, {1, 4}},
            FindCase{"Backslash", {"C:\\dir\\"}, "\\\\", true, {2, 6}},
            // 表 is 0x95 0x5C: its second byte starts an escape, here "\\".
            FindCase{"Cp932TrailBackslash", {"\x95\x5C\x95\x5C\x5C"}, "表\\", true, {0, 2}},
            // ソ is 0x83 0x5C: "ソn" stands for 0x83 0x0A.
            FindCase{"Cp932Characters", {"\x83\x0A\x82", "\xA0"}, "ソn\\x82\\xa0", true, {0}},
            FindCase{"CaseMatters", {"NG ng Ng"}, "NG", true, {0}},
            FindCase{"IgnoringCase", {"NG n", "g Ng nG"}, "ng", false, {0, 3, 6, 9}},
            FindCase{"IgnoringCaseOfAsciiOnly", {"\xC1\xE1@`[{"}, "\\xe1`{", false, {}},
            FindCase{"IgnoringCaseWithEscapes", {"at\r\nAT\r\n"}, "At\\r\\n", false, {0, 4}}),
        ::testing::Values(std::size_t{3}, std::size_t{1024})));

struct BadPattern {
    std::string_view text;
    std::string_view message;
};

class BadPatterns : public ::testing::TestWithParam<BadPattern> {};

TEST_P(BadPatterns, AreRefusedWithTheParsersMessage) {
    try {
        ParseSearchPattern(TextEncoding::Cp932, GetParam().text, true);
        ADD_FAILURE() << "no failure for " << GetParam().text;
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BadPatterns,
    ::testing::Values(BadPattern{"NG\\", "invalid send format."},
                      BadPattern{"表", "invalid send format."},
                      BadPattern{"\\x4", "invalid format character"},
                      BadPattern{"€", "「€」(U+20AC) は CP932 (シフトJIS) で表せない文字です"}));

TEST(SearchPattern, TypedCharactersAreInTheChosenEncoding) {
    EXPECT_EQ(ParseSearchPattern(TextEncoding::Utf8, "温\\r", true).bytes,
              (std::vector<std::uint8_t>{0xE6, 0xB8, 0xA9, 0x0D}));
    EXPECT_EQ(ParseSearchPattern(TextEncoding::EucJp, "温\\r", true).bytes,
              (std::vector<std::uint8_t>{0xB2, 0xB9, 0x0D}));
    EXPECT_EQ(ParseSearchPattern(TextEncoding::Cp932, "温\\r", true).bytes,
              (std::vector<std::uint8_t>{0x89, 0xB7, 0x0D}));
}

// A pattern found every 100 bytes over a log of several segments: the index
// holds one count per segment, and matches across a segment's end are
// counted once and found again.
TEST(LogSearch, ManyMatchesAcrossSegmentsAreCountedAndFoundAgain) {
    ReceiveLog log(ReceiveLog::Options{.blockSize = 64 << 10, .memoryBudget = 256 << 10});
    std::string record(100, '.');
    record.replace(98, 2, "NG");  // a match every 100 bytes, from 98 on
    const std::uint64_t records = 3 * MatchIndex::kSegmentSize / 100 + 7;
    std::string chunk;
    for (std::uint64_t i = 0; i < records; ++i) {
        chunk += record;
        if (chunk.size() > 3000) {
            log.Append(AsBytes(chunk));
            chunk.clear();
        }
    }
    log.Append(AsBytes(chunk));
    const SearchPattern pattern{{'N', 'G'}, true};
    Reports reports;
    SearchUpdate update;
    {
        LogSearch search(pattern, log.Snapshot(), reports.Sink());
        update = reports.WaitForSearched(log.ByteCount());
    }
    EXPECT_EQ(update.index.total, records);
    EXPECT_EQ(update.index.segmentCounts.size(), 4u);
    // 1 MiB is 1048576: the match at 1048498 lies at the first segment's end.
    EXPECT_EQ(update.index.CountBefore(MatchIndex::kSegmentSize), 10485u);
    for (const std::uint64_t n : std::vector<std::uint64_t>{0, 10484, 10485, records - 1}) {
        EXPECT_EQ(FindMatch(pattern, update.index, log.Snapshot(), n), n * 100 + 98) << n;
    }
}

TEST(LogSearch, MatchesSpanningASegmentEndCountInTheSegmentWhereTheyStart) {
    ReceiveLog log(ReceiveLog::Options{.blockSize = 4096, .memoryBudget = 8192});
    std::string bytes(MatchIndex::kSegmentSize + 10, '.');
    bytes.replace(MatchIndex::kSegmentSize - 1, 2, "NG");
    log.Append(AsBytes(bytes));
    const SearchPattern pattern{{'N', 'G'}, true};
    Reports reports;
    LogSearch search(pattern, log.Snapshot(), reports.Sink());
    const SearchUpdate update = reports.WaitForSearched(log.ByteCount());
    EXPECT_EQ(update.index.segmentCounts, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(FindMatch(pattern, update.index, log.Snapshot(), 0), MatchIndex::kSegmentSize - 1);
}

// A capture still growing: a newer snapshot is searched on from where the
// search stopped, including a match that the new bytes complete.
TEST(LogSearch, FollowsAGrowingLog) {
    ReceiveLog log(ReceiveLog::Options{.blockSize = 8, .memoryBudget = 16});
    log.Append(AsBytes("NG..N"));
    Reports reports;
    LogSearch search({{'N', 'G'}, true}, log.Snapshot(), reports.Sink());
    EXPECT_EQ(reports.WaitForSearched(5).index.total, 1u);
    log.Append(AsBytes("G......................NG"));
    search.Extend(log.Snapshot());
    const SearchUpdate update = reports.WaitForSearched(log.ByteCount());
    EXPECT_EQ(update.index.total, 3u);
    EXPECT_EQ(update.known, log.ByteCount());
}

// The log is cleared while the search holds a snapshot: the snapshot still
// reads the bytes it was taken with, from memory and from the file.
TEST(LogSearch, ASnapshotOutlivesClearingTheLog) {
    ReceiveLog log(ReceiveLog::Options{.blockSize = 4, .memoryBudget = 4});
    log.Append(AsBytes("..NG..NG..NG"));
    ASSERT_GT(log.BytesInFile(), 0u);
    const ReceiveLogSnapshot snapshot = log.Snapshot();
    log.Clear();
    log.Append(AsBytes("xxxxxxxxxxxxxxxxxxxxxxxx"));
    Reports reports;
    LogSearch search({{'N', 'G'}, true}, snapshot, reports.Sink());
    EXPECT_EQ(reports.WaitForSearched(12).index.total, 3u);
}

// The first match is reported at once, before the rest of a long log is
// searched, so the window can show it while the search goes on.
TEST(LogSearch, ReportsTheFirstMatchBeforeTheEnd) {
    ReceiveLog log(ReceiveLog::Options{.blockSize = 4096, .memoryBudget = 1 << 20});
    log.Append(AsBytes("NG"));
    const std::string filler(64 << 10, '.');
    for (int i = 0; i < 16; ++i) log.Append(AsBytes(filler));
    Reports reports;
    {
        LogSearch search({{'N', 'G'}, true}, log.Snapshot(), reports.Sink(), std::chrono::hours(1));
        reports.WaitForSearched(log.ByteCount());
    }
    const std::vector<SearchUpdate> updates = reports.All();
    ASSERT_GE(updates.size(), 2u);
    EXPECT_EQ(updates.front().index.total, 1u);
    EXPECT_LT(updates.front().searched, log.ByteCount());
}

TEST(ByteMatcher, RunsShorterThanThePatternStillMatch) {
    ByteMatcher matcher({{'a', 'b', 'c', 'd'}, true}, 100);
    Positions found;
    for (const std::string_view run : {"xa"sv, "b"sv, ""sv, "c"sv, "dabc"sv, "d"sv})
        matcher.Feed(AsBytes(run), [&](std::uint64_t at) { found.push_back(at); });
    EXPECT_EQ(found, (Positions{101, 105}));
    EXPECT_EQ(matcher.Position(), 109u);
}

TEST(LogSearch, AnEmptyPatternIsRefused) {
    EXPECT_THROW(LogSearch({{}, true}, ReceiveLogSnapshot(), [](SearchUpdate) {}),
                 std::invalid_argument);
}

}  // namespace
}  // namespace tarvik
