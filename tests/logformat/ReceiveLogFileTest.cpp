/*
 * Drives a receive log whose blocks beyond a small memory budget go to a temporary file, and
 * checks that bytes, entries and faults come out right on both sides of that border.
 * WatchedOptions gives the log a factory that wraps a real temporary file in a WatchedFile, which
 * counts calls in the test's FileWatch and refuses writes beyond its room. The FileWatch is
 * declared before the log, because the file still refers to it when the log is destroyed. The last
 * test fills a real small file system instead.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

#include "logformat/ReceiveLog.h"
#include "support/SmallFileSystem.h"

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes RandomBytes(std::size_t size, std::mt19937& random) {
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// Every byte of the log, read run by run as the views and the writer read it.
Bytes AllBytes(const ReceiveLog& log) {
    Bytes all;
    for (std::uint64_t at = 0; at < log.ByteCount();) {
        const auto run = log.BytesAt(at).bytes;
        // An empty run before the end would loop forever; leaving early makes the comparison in
        // the calling test fail instead.
        if (run.empty()) break;
        all.insert(all.end(), run.begin(), run.end());
        at += run.size();
    }
    return all;
}

// A real temporary file that the test watches and can make refuse bytes once
// `room` bytes were written, as a full disk does.
struct FileWatch {
    // `created` only grows, while `open` falls again as files are destroyed, so together they tell
    // a reused file from a new one.
    int created = 0;
    int open = 0;
    int writes = 0;
    // All bits set is the largest 64-bit value, so by default no write is refused.
    std::uint64_t room = ~std::uint64_t{0};
    TempFileFault refusal = TempFileFault::DiskFull;
};

class WatchedFile final : public TempFile {
  public:
    WatchedFile(FileWatch& watch, std::unique_ptr<TempFile> file)
        : watch_(watch), file_(std::move(file)) {
        ++watch_.created;
        ++watch_.open;
    }
    ~WatchedFile() override { --watch_.open; }

    TempFileFault Write(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
        // Counted before the room is checked, so refused attempts count as well.
        ++watch_.writes;
        // A write that does not fit is refused whole. With room 202, a block of 64 at offset 192
        // would end at 256, so none of it reaches the file.
        if (offset + bytes.size() > watch_.room) return watch_.refusal;
        return file_->Write(offset, bytes);
    }
    bool Read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return file_->Read(offset, out);
    }

  private:
    FileWatch& watch_;
    std::unique_ptr<TempFile> file_;
};

// The budget is four blocks, 256 bytes by default, so a few hundred bytes are enough to bring the
// file into use.
ReceiveLog::Options WatchedOptions(FileWatch& watch, std::size_t blockSize = 64) {
    ReceiveLog::Options options;
    options.blockSize = blockSize;
    options.memoryBudget = 4 * blockSize;
    // The log calls this when it wants a file, possibly more than once; the watch is captured by
    // reference so that counts add up across files.
    options.createFile = [&watch] {
        return std::make_unique<WatchedFile>(
            watch, CreateTempFile({std::filesystem::temp_directory_path()}));
    };
    return options;
}

TEST(ReceiveLogOverFile, KeepsEveryEntryAndByteAcrossMemoryAndFile) {
    FileWatch watch;
    ReceiveLog log(WatchedOptions(watch));
    std::mt19937 random(4);
    std::vector<Bytes> chunks;
    Bytes all;
    for (int i = 0; i < 300; ++i) {
        // Sizes from 0 to 150 give empty chunks, chunks that share a 64-byte block and chunks
        // longer than one.
        chunks.push_back(
            RandomBytes(std::uniform_int_distribution<std::size_t>(0, 150)(random), random));
        all.insert(all.end(), chunks.back().begin(), chunks.back().end());
        log.Append(chunks.back());
    }
    // Only the budget and the block being filled stay in memory.
    EXPECT_EQ(watch.created, 1);
    // Four blocks of budget and the one being filled make 5 * 64 = 320 bytes, the most that may be
    // missing from the file.
    EXPECT_GE(log.BytesInFile() + 5 * 64, log.ByteCount());
    EXPECT_EQ(log.Fault(), TempFileFault::None);
    ASSERT_EQ(log.EntryCount(), chunks.size());
    for (std::size_t i = 0; i < chunks.size(); ++i) EXPECT_EQ(log.Entry(i), chunks[i]) << i;
    EXPECT_EQ(AllBytes(log), all);
    for (int i = 0; i < 200; ++i) {
        const auto position = random() % all.size();
        const auto run = log.BytesAt(position).bytes;
        ASSERT_FALSE(run.empty());
        EXPECT_EQ(run.front(), all[position]) << position;
    }
    // The position just past the last byte is a valid question with an empty answer.
    EXPECT_TRUE(log.BytesAt(all.size()).bytes.empty());
}

// A reader keeps the bytes it was given while the log appends, moves that
// block to the file, reads others back and is cleared.
TEST(ReceiveLogOverFile, BytesStayValidWhateverTheLogDoesAfterwards) {
    FileWatch watch;
    ReceiveLog log(WatchedOptions(watch));
    std::mt19937 random(5);
    const Bytes first = RandomBytes(40, random);
    log.Append(first);
    // The whole returned object is kept, not just its span, while the log goes on changing.
    const auto held = log.BytesAt(0);
    log.Append(RandomBytes(2000, random));
    ASSERT_GT(log.BytesInFile(), 0u);
    // Steps of one block size touch the blocks one after another, so those in the file have to be
    // read back while `held` is still in use.
    for (std::uint64_t at = 0; at < log.ByteCount(); at += 64) log.BytesAt(at);
    log.Clear();
    EXPECT_EQ(Bytes(held.bytes.begin(), held.bytes.end()), first);
}

TEST(ReceiveLogOverFile, ClearClosesTheFileAndALaterLogMakesANewOne) {
    FileWatch watch;
    ReceiveLog log(WatchedOptions(watch));
    std::mt19937 random(6);
    log.Append(RandomBytes(1000, random));
    ASSERT_EQ(watch.open, 1);
    log.Clear();
    // Clear must destroy the file at once, not leave it open for the next bytes.
    EXPECT_EQ(watch.open, 0);
    EXPECT_EQ(log.BytesInFile(), 0u);
    const Bytes again = RandomBytes(1000, random);
    log.Append(again);
    EXPECT_EQ(watch.created, 2);
    EXPECT_EQ(AllBytes(log), again);
}

// A file that cannot be made or cannot grow leaves the bytes in memory: none is
// lost, the fault says why, and the log does not try again until cleared.
TEST(ReceiveLogOverFile, AFileThatCannotGrowKeepsTheRestInMemory) {
    // `inFile` is the sum of the blocks that fit whole: room 3 * 64 + 10 = 202 takes three, 192
    // bytes, and the ten bytes left over stay unused. Room 64 takes exactly one.
    const struct {
        const char* name;
        bool noFile;
        std::uint64_t room;
        TempFileFault refusal;
        std::uint64_t inFile;
    } cases[] = {
        {"no folder takes a file", true, 0, TempFileFault::None, 0},
        {"full disk at once", false, 0, TempFileFault::DiskFull, 0},
        {"full disk after three blocks", false, 3 * 64 + 10, TempFileFault::DiskFull, 3 * 64},
        {"write error", false, 64, TempFileFault::WriteFailed, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileWatch watch;
        watch.room = c.room;
        watch.refusal = c.refusal;
        ReceiveLog::Options options = WatchedOptions(watch);
        // A factory that returns null stands for no folder taking a file; the log then reports
        // NoFolder, so the `refusal` of that case is not used.
        if (c.noFile) options.createFile = [] { return std::unique_ptr<TempFile>(); };
        ReceiveLog log(std::move(options));
        std::mt19937 random(7);
        Bytes all;
        for (int i = 0; i < 40; ++i) {
            const Bytes chunk = RandomBytes(100, random);
            all.insert(all.end(), chunk.begin(), chunk.end());
            log.Append(chunk);
        }
        EXPECT_EQ(log.Fault(), c.noFile ? TempFileFault::NoFolder : c.refusal);
        EXPECT_EQ(log.BytesInFile(), c.inFile);
        EXPECT_EQ(AllBytes(log), all);
        // At most three writes succeed and one is refused. The 4000 bytes appended fill over sixty
        // blocks, so a log that tried again for each would go far beyond four.
        EXPECT_LE(watch.writes, 4);
        log.Clear();
        EXPECT_EQ(log.Fault(), TempFileFault::None);
    }
}

TEST(ReceiveLogOverFile, AFullFileSystemLosesNoByte) {
    testutil::SmallFileSystem small;
    if (!small.Mounted())
        GTEST_SKIP() << "mounting a 1 MiB tmpfs needs root (CAP_SYS_ADMIN): " << small.Error();
    ReceiveLog::Options options;
    options.blockSize = 64 << 10;
    options.memoryBudget = 256 << 10;
    const auto folder = small.Folder();
    options.createFile = [folder] { return CreateTempFile({folder}); };
    ReceiveLog log(std::move(options));
    std::mt19937 random(8);
    Bytes all;
    // 100 chunks of 30000 bytes are 3000000, more than the 1 MiB file system and the 256 KiB
    // budget hold together, so the disk must fill up.
    for (int i = 0; i < 100; ++i) {
        const Bytes chunk = RandomBytes(30000, random);
        all.insert(all.end(), chunk.begin(), chunk.end());
        log.Append(chunk);
    }
    EXPECT_EQ(log.Fault(), TempFileFault::DiskFull);
    EXPECT_GT(log.BytesInFile(), 0u);
    EXPECT_LE(log.BytesInFile(), 1u << 20);
    EXPECT_EQ(AllBytes(log), all);
    log.Clear();
    // The full 1 MiB is available again only if clearing gave back the file's space.
    EXPECT_EQ(std::filesystem::space(small.Folder()).available, std::uintmax_t{1} << 20);
}

}  // namespace
}  // namespace tarvik
