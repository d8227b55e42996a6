#pragma once

// The receive log: every chunk received since monitoring last started, in order
// of arrival. The bytes of all chunks form one stream, kept in blocks of equal
// size. Recent blocks stay in memory; once they pass the memory budget, the
// oldest go to an unnamed temporary file, so a capture may run for as long as
// the disk has room. When the file cannot be made or cannot grow, the blocks
// stay in memory and Fault() says why: no received byte is ever dropped.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/tempfile/TempFile.h"

namespace tarvik {

class ReceiveLogSnapshot;

class ReceiveLog {
  public:
    struct Options {
        std::size_t blockSize = std::size_t{1} << 20;
        // Bytes kept in memory before the oldest blocks go to the file.
        std::size_t memoryBudget = std::size_t{32} << 20;
        // Makes the file, the first time it is needed; nothing when it cannot.
        std::function<std::unique_ptr<TempFile>()> createFile = [] {
            return CreateTempFile(TempFileFolders());
        };
    };

    // A run of the log's bytes. `owner` keeps them valid whatever the log does
    // afterwards (appending, moving blocks to the file, clearing).
    struct Bytes {
        std::shared_ptr<const std::uint8_t[]> owner;
        std::span<const std::uint8_t> bytes;
    };

    ReceiveLog();
    explicit ReceiveLog(Options options);
    ~ReceiveLog();
    ReceiveLog(const ReceiveLog&) = delete;
    ReceiveLog& operator=(const ReceiveLog&) = delete;

    // Appends one entry holding a copy of `chunk`; an empty chunk adds an empty entry.
    void Append(std::span<const std::uint8_t> chunk);
    // Appends `chunk` to the byte stream without starting an entry: for a
    // store of fixed-size records found by their place in the stream, which so
    // keeps nothing in memory per append once its blocks are in the file.
    void AppendToStream(std::span<const std::uint8_t> chunk);
    // Empties the log, releasing its memory and its file.
    void Clear();

    std::size_t EntryCount() const { return starts_.size(); }
    std::uint64_t ByteCount() const { return bytes_; }
    // A copy of one entry's bytes.
    std::vector<std::uint8_t> Entry(std::size_t index) const;

    // Position of the entry's first byte in the byte stream of the whole log.
    std::uint64_t EntryStart(std::size_t index) const { return starts_[index]; }
    // Index of the non-empty entry holding the byte at `position`, or EntryCount()
    // when `position` is at or past the end of the log.
    std::size_t EntryAt(std::uint64_t position) const;

    // The bytes from `position` to the end of the block that holds it (empty at
    // or past the end of the log). Throws std::runtime_error when the file
    // cannot give back what was written to it.
    Bytes BytesAt(std::uint64_t position) const;

    // The bytes held now, for reading on another thread.
    ReceiveLogSnapshot Snapshot() const;

    // Bytes held in the file, and why the file takes no more (None while it does).
    std::uint64_t BytesInFile() const;
    TempFileFault Fault() const { return fault_; }

  private:
    using Block = std::shared_ptr<std::uint8_t[]>;

    std::uint8_t* Room();
    void MoveOldBlocksToFile();
    std::shared_ptr<const std::uint8_t[]> FileBlock(std::size_t index) const;

    Options options_;
    std::deque<std::uint64_t> starts_;
    std::uint64_t bytes_ = 0;
    // Every block of the stream; those before firstInMemory_ are in the file
    // and null here.
    std::vector<Block> blocks_;
    std::size_t firstInMemory_ = 0;
    // Shared with snapshots, which read from it while the log goes on.
    std::shared_ptr<TempFile> file_;
    TempFileFault fault_ = TempFileFault::None;

    // Blocks read back from the file, the most recently used first: a view
    // scrolling or saving reads each block once, not once per row.
    struct CachedBlock {
        std::size_t index;
        std::shared_ptr<const std::uint8_t[]> data;
    };
    static constexpr std::size_t kCachedBlocks = 4;
    mutable std::deque<CachedBlock> cache_;
};

}  // namespace tarvik
