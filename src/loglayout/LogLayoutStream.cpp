/*
 * Reads the log as one continuous sequence although BytesAt hands it out in runs; run_ holds the
 * bytes from position_ on.
 */
#include "loglayout/LogLayoutStream.h"

#include <algorithm>

namespace tarvik {

LogByteStream::LogByteStream(const ReceiveLog& log, std::uint64_t position)
    : log_(&log),
      position_(std::min<std::uint64_t>(position, log.ByteCount())),
      run_(log.BytesAt(position_)) {}

std::size_t LogByteStream::Peek(std::span<std::uint8_t> out) const {
    std::size_t count = 0;
    // Walks a copy of the run, so the position stays put; fewer bytes than asked for means the log
    // ended.
    for (auto bytes = run_.bytes; count < out.size() && !bytes.empty();) {
        const std::size_t taken = std::min(out.size() - count, bytes.size());
        std::copy_n(bytes.begin(), taken, out.begin() + static_cast<std::ptrdiff_t>(count));
        count += taken;
        if (count < out.size()) bytes = log_->BytesAt(position_ + count).bytes;
    }
    return count;
}

void LogByteStream::Advance(std::size_t count) {
    while (count > 0 && !run_.bytes.empty()) {
        const auto step = std::min(count, run_.bytes.size());
        run_.bytes = run_.bytes.subspan(step);
        position_ += step;
        count -= step;
        // Refilled at once, so an empty run_ means there is nothing left to read.
        if (run_.bytes.empty()) run_ = log_->BytesAt(position_);
    }
}

}  // namespace tarvik
