#pragma once

// The bytes a receive log held at one moment, readable from another thread
// while the log goes on (appending, moving blocks to its file, clearing): the
// snapshot shares the blocks that were in memory and the file that held the
// others, and reads only bytes that no longer change.

#include <cstdint>
#include <memory>
#include <vector>

#include "logformat/ReceiveLog.h"

namespace tarvik {

class ReceiveLogSnapshot {
  public:
    // An empty log.
    ReceiveLogSnapshot() = default;

    std::uint64_t ByteCount() const { return bytes_; }

    // The bytes from `position` to the end of the block that holds it, within
    // the snapshot (empty at or past its end). Throws std::runtime_error when
    // the file cannot give back what was written to it.
    ReceiveLog::Bytes BytesAt(std::uint64_t position) const;

  private:
    friend class ReceiveLog;

    std::size_t blockSize_ = 1;
    std::uint64_t bytes_ = 0;
    // Every block of the stream; null for those in the file.
    std::vector<std::shared_ptr<const std::uint8_t[]>> blocks_;
    std::shared_ptr<TempFile> file_;
};

}  // namespace tarvik
