#pragma once

// A first-in first-out byte queue with a limit: the backend's input queue. It
// holds its bytes in blocks of equal size, taken as bytes arrive and given
// back as they are read, so an idle port holds no memory, a burst never copies
// what is already queued, and the limit can be large.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>

namespace tarvik::comm::posix {

class ByteQueue {
  public:
    static constexpr std::size_t kBlockSize = std::size_t{64} << 10;

    explicit ByteQueue(std::size_t limit);

    std::size_t Size() const { return size_; }
    std::size_t Limit() const { return limit_; }
    std::size_t Room() const { return limit_ - size_; }
    // Memory the blocks take.
    std::size_t Allocated() const { return blocks_.size() * kBlockSize; }

    // Appends as many of `bytes` as fit under the limit; gives how many.
    std::size_t Append(std::span<const std::uint8_t> bytes);
    // Moves up to `out.size()` bytes from the front into `out`; gives how many.
    std::size_t Take(std::span<std::uint8_t> out);
    void Clear();

  private:
    using Block = std::unique_ptr<std::uint8_t[]>;

    std::deque<Block> blocks_;
    std::size_t head_ = 0;  // offset of the first byte in the first block
    std::size_t size_ = 0;
    std::size_t limit_;
};

}  // namespace tarvik::comm::posix
