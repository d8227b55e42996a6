#include "loglayout/LogLayoutStream.h"

#include <algorithm>

namespace tarvik {

LogByteStream::LogByteStream(const ReceiveLog& log, std::uint64_t position)
    : log_(&log),
      entry_(log.EntryAt(position)),
      position_(std::min<std::uint64_t>(position, log.ByteCount())) {
    if (entry_ == log.EntryCount()) return;
    const auto entry = log.Entry(entry_);
    cur_ = entry.data() + (position_ - log.EntryStart(entry_));
    end_ = entry.data() + entry.size();
}

int LogByteStream::PeekSecond() const {
    if (end_ - cur_ > 1) return cur_[1];
    for (std::size_t e = entry_ + 1; e < log_->EntryCount(); ++e) {
        const auto entry = log_->Entry(e);
        if (!entry.empty()) return entry.front();
    }
    return -1;
}

void LogByteStream::Advance(std::size_t count) {
    while (count > 0 && cur_ != end_) {
        const auto step = std::min(count, static_cast<std::size_t>(end_ - cur_));
        cur_ += step;
        position_ += step;
        count -= step;
        SettleOnByte();
    }
}

void LogByteStream::SettleOnByte() {
    while (cur_ == end_ && entry_ + 1 < log_->EntryCount()) {
        const auto entry = log_->Entry(++entry_);
        cur_ = entry.data();
        end_ = entry.data() + entry.size();
    }
}

}  // namespace tarvik
