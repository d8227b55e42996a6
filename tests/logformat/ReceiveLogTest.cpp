/*
 * Checks the receive log's bookkeeping with no file factory set by the tests: entries come back as
 * they were appended, positions in the byte stream map to entries, and clearing starts afresh.
 * Append records an entry and extends the stream, while AppendToStream extends the stream alone.
 * Pattern makes chunks that differ by seed, so a mix-up between entries shows.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "logformat/ReceiveLog.h"

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    // The conversion keeps the low eight bits, so long patterns wrap: seed 250 gives 250, 1, 8.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

Bytes AsBytes(std::span<const std::uint8_t> span) {
    return {span.begin(), span.end()};
}

// Chunk sizes that exercise shared blocks, the end of a block and chunks that
// get a block of their own, with empty chunks in between.
TEST(ReceiveLog, KeepsEveryEntryExactlyAndInOrder) {
    const std::vector<std::size_t> sizes = {
        0,       1, 5 << 10,   0, 64 << 10, (64 << 10) + 1, 3, 1 << 20, (1 << 20) - 5,
        2 << 20, 0, 700 << 10, 17};
    ReceiveLog log;
    std::vector<Bytes> chunks;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        chunks.push_back(Pattern(sizes[i], static_cast<std::uint8_t>(i)));
        log.Append(chunks.back());
    }
    ASSERT_EQ(log.EntryCount(), chunks.size());
    std::uint64_t start = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(AsBytes(log.Entry(i)), chunks[i]);
        // An entry starts where the sizes before it add up to, so the empty first entry and the
        // one-byte second both start at 0, and the third at 1.
        EXPECT_EQ(log.EntryStart(i), start);
        start += chunks[i].size();
    }
    EXPECT_EQ(log.ByteCount(), start);
}

TEST(ReceiveLog, EntryIsACopyOfTheChunk) {
    ReceiveLog log;
    Bytes chunk = {0x41, 0x00, 0xFF};
    log.Append(chunk);
    // Same size as before, so the vector overwrites its buffer in place; a log that had kept only
    // a pointer would now show zeros.
    chunk.assign({0x00, 0x00, 0x00});
    EXPECT_EQ(AsBytes(log.Entry(0)), (Bytes{0x41, 0x00, 0xFF}));
}

TEST(ReceiveLog, EntryAtFindsTheNonEmptyEntryHoldingAByte) {
    ReceiveLog log;
    log.Append(Bytes{1, 2});
    log.Append(Bytes{});
    log.Append(Bytes{});
    log.Append(Bytes{3});
    log.Append(Bytes{});
    // The stream is three bytes long. Position 2 is where entries 1, 2 and 3 all start, and the
    // answer is 3, the one that holds a byte. Positions at or past the end, 3 and 100, give the
    // entry count, 5.
    const struct {
        std::uint64_t position;
        std::size_t entry;
    } cases[] = {{0, 0}, {1, 0}, {2, 3}, {3, 5}, {100, 5}};
    for (const auto& c : cases) EXPECT_EQ(log.EntryAt(c.position), c.entry) << c.position;
}

// A store of fixed-size records grows its stream without an entry per
// append, and reads its bytes back across blocks.
TEST(ReceiveLog, AppendToStreamGrowsTheStreamWithoutEntries) {
    ReceiveLog::Options options;
    // Two records of 8 bytes fill a block, so the 320 bytes spread over many blocks.
    options.blockSize = 16;
    ReceiveLog log(options);
    Bytes all;
    for (int i = 0; i < 40; ++i) {
        const Bytes record = Pattern(8, static_cast<std::uint8_t>(i));
        log.AppendToStream(record);
        all.insert(all.end(), record.begin(), record.end());
    }
    EXPECT_EQ(log.EntryCount(), 0u);
    ASSERT_EQ(log.ByteCount(), all.size());
    Bytes read;
    while (read.size() < all.size()) {
        const auto run = log.BytesAt(read.size()).bytes;
        // Stops the test on an empty run, which would otherwise keep the loop from ending.
        ASSERT_FALSE(run.empty());
        read.insert(read.end(), run.begin(), run.end());
    }
    EXPECT_EQ(read, all);
}

TEST(ReceiveLog, ClearEmptiesTheLogAndItCanGrowAgain) {
    ReceiveLog log;
    for (int i = 0; i < 300; ++i) log.Append(Pattern(5000, static_cast<std::uint8_t>(i)));
    log.Clear();
    EXPECT_EQ(log.EntryCount(), 0u);
    EXPECT_EQ(log.ByteCount(), 0u);
    // With no entries the past-the-end answer equals the entry count, 0.
    EXPECT_EQ(log.EntryAt(0), 0u);
    log.Append(Bytes{0x43, 0x44});
    ASSERT_EQ(log.EntryCount(), 1u);
    EXPECT_EQ(AsBytes(log.Entry(0)), (Bytes{0x43, 0x44}));
    EXPECT_EQ(log.ByteCount(), 2u);
}

TEST(ReceiveLog, ManyRandomChunksReadBackUnchanged) {
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(6);
    ReceiveLog log;
    Bytes all;
    for (int i = 0; i < 2000; ++i) {
        Bytes chunk(std::uniform_int_distribution<std::size_t>(0, 9000)(random));
        for (auto& b : chunk) b = static_cast<std::uint8_t>(random());
        all.insert(all.end(), chunk.begin(), chunk.end());
        log.Append(chunk);
    }
    // Joined in order, the entries must give the whole input, so a byte lost, doubled or moved at
    // a block's edge shows up.
    Bytes joined;
    for (std::size_t i = 0; i < log.EntryCount(); ++i) {
        const auto entry = log.Entry(i);
        joined.insert(joined.end(), entry.begin(), entry.end());
    }
    EXPECT_EQ(joined, all);
}

}  // namespace
}  // namespace tarvik
