#pragma once

// Reads the receive log's bytes in order from any position, across the
// boundaries of its entries (which are invisible in every rendering).

#include <cstddef>
#include <cstdint>
#include <span>

#include "logformat/ReceiveLog.h"

namespace tarvik {

class LogByteStream {
  public:
    LogByteStream(const ReceiveLog& log, std::uint64_t position);

    std::uint64_t Position() const { return position_; }
    bool AtEnd() const { return cur_ == end_; }
    // The byte at Position(); only when not AtEnd().
    std::uint8_t Peek() const { return *cur_; }
    // The byte after Peek(), or -1 when the log ends before it.
    int PeekSecond() const;
    // The bytes from Position() to the end of their entry.
    std::span<const std::uint8_t> Run() const { return {cur_, end_}; }
    // Moves on by `count` bytes, at most to the end of the log.
    void Advance(std::size_t count);

  private:
    void SettleOnByte();

    const ReceiveLog* log_;
    std::size_t entry_;
    const std::uint8_t* cur_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    std::uint64_t position_;
};

}  // namespace tarvik
