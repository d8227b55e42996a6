#pragma once

// Reads the receive log's bytes in order from any position, a run at a time
// (entry boundaries are invisible in every rendering).

#include <cstddef>
#include <cstdint>
#include <span>

#include "logformat/ReceiveLog.h"

namespace tarvik {

class LogByteStream {
  public:
    LogByteStream(const ReceiveLog& log, std::uint64_t position);

    std::uint64_t Position() const { return position_; }
    bool AtEnd() const { return run_.bytes.empty(); }
    // The byte at Position(); only when not AtEnd().
    std::uint8_t Peek() const { return run_.bytes.front(); }
    // Copies the bytes from Position() on into `out`, as many as fit and the
    // log holds; how many it copied.
    std::size_t Peek(std::span<std::uint8_t> out) const;
    // The bytes from Position() on that the log holds together.
    std::span<const std::uint8_t> Run() const { return run_.bytes; }
    // Moves on by `count` bytes, at most to the end of the log.
    void Advance(std::size_t count);

  private:
    const ReceiveLog* log_;
    std::uint64_t position_;
    ReceiveLog::Bytes run_;
};

}  // namespace tarvik
