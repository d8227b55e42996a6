#pragma once

// The receive log: every chunk received since monitoring last started, in order
// of arrival. The bytes are kept once, packed into large blocks, so that a log of
// hundreds of megabytes neither doubles on growth nor wastes a header per chunk.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace tarvik {

class ReceiveLog {
  public:
    ReceiveLog() = default;
    ReceiveLog(const ReceiveLog&) = delete;
    ReceiveLog& operator=(const ReceiveLog&) = delete;

    // Appends one entry holding a copy of `chunk`; an empty chunk adds an empty entry.
    void Append(std::span<const std::uint8_t> chunk);
    // Empties the log and releases the memory of every entry.
    void Clear();

    std::size_t EntryCount() const { return entries_.size(); }
    std::size_t ByteCount() const { return static_cast<std::size_t>(bytes_); }
    std::span<const std::uint8_t> Entry(std::size_t index) const;

    // Position of the entry's first byte in the byte stream of the whole log.
    std::uint64_t EntryStart(std::size_t index) const { return entries_[index].start; }
    // Index of the non-empty entry holding the byte at `position`, or EntryCount()
    // when `position` is at or past the end of the log.
    std::size_t EntryAt(std::uint64_t position) const;

  private:
    struct EntryRef {
        const std::uint8_t* data;
        std::uint64_t start;
    };

    std::uint8_t* Reserve(std::size_t size);

    std::deque<EntryRef> entries_;
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
    std::uint8_t* free_ = nullptr;
    std::size_t freeSize_ = 0;
    std::uint64_t bytes_ = 0;
};

}  // namespace tarvik
