#pragma once

// Bytes waiting to be written to the line, oldest first.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarvik::farend {

class OutputQueue {
  public:
    std::size_t Size() const { return bytes_.size() - head_; }
    bool Empty() const { return Size() == 0; }
    std::span<const std::uint8_t> Front() const { return std::span(bytes_).subspan(head_); }

    void Append(std::span<const std::uint8_t> bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
    // Room at the end for `count` bytes, to be filled by the caller.
    std::span<std::uint8_t> Extend(std::size_t count) {
        bytes_.resize(bytes_.size() + count);
        return std::span(bytes_).last(count);
    }
    void Consume(std::size_t count) {
        head_ += count;
        // Compact only once the written part outweighs the rest, so each byte
        // is moved at most about once.
        if (head_ == bytes_.size()) {
            bytes_.clear();
            head_ = 0;
        } else if (head_ > bytes_.size() / 2) {
            bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
    }

  private:
    std::vector<std::uint8_t> bytes_;
    std::size_t head_ = 0;
};

}  // namespace tarvik::farend
