#pragma once

// A first-in first-out byte queue with a fixed limit: the backend's input
// queue. Its memory grows with use up to the limit, so an idle port holds
// little.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarvik::comm::posix {

class ByteQueue {
  public:
    explicit ByteQueue(std::size_t limit);

    std::size_t Size() const { return size_; }
    std::size_t Limit() const { return limit_; }
    std::size_t Room() const { return limit_ - size_; }

    // Appends as many of `bytes` as fit under the limit; gives how many.
    std::size_t Append(std::span<const std::uint8_t> bytes);
    // Moves up to `out.size()` bytes from the front into `out`; gives how many.
    std::size_t Take(std::span<std::uint8_t> out);
    void Clear();

  private:
    void Reserve(std::size_t needed);

    std::vector<std::uint8_t> ring_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
    std::size_t limit_;
};

}  // namespace tarvik::comm::posix
