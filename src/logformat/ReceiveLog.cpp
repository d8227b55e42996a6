#include "logformat/ReceiveLog.h"

#include <algorithm>
#include <cstring>

namespace tarvik {

namespace {

// Small chunks share blocks of this size; a chunk larger than kOwnBlockAbove
// gets a block of its exact size, so a block never wastes more than that much
// at its end when the next chunk does not fit any more.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;
constexpr std::size_t kOwnBlockAbove = std::size_t{64} << 10;

}  // namespace

void ReceiveLog::Append(std::span<const std::uint8_t> chunk) {
    std::uint8_t* data = chunk.empty() ? nullptr : Reserve(chunk.size());
    if (data != nullptr) std::memcpy(data, chunk.data(), chunk.size());
    entries_.push_back(EntryRef{data, bytes_});
    bytes_ += chunk.size();
}

std::uint8_t* ReceiveLog::Reserve(std::size_t size) {
    if (size > kOwnBlockAbove) {
        blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(size));
        return blocks_.back().get();
    }
    if (size > freeSize_) {
        blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize));
        free_ = blocks_.back().get();
        freeSize_ = kBlockSize;
    }
    std::uint8_t* data = free_;
    free_ += size;
    freeSize_ -= size;
    return data;
}

void ReceiveLog::Clear() {
    std::deque<EntryRef>().swap(entries_);
    std::vector<std::unique_ptr<std::uint8_t[]>>().swap(blocks_);
    free_ = nullptr;
    freeSize_ = 0;
    bytes_ = 0;
}

std::span<const std::uint8_t> ReceiveLog::Entry(std::size_t index) const {
    const std::uint64_t end = index + 1 < entries_.size() ? entries_[index + 1].start : bytes_;
    return {entries_[index].data, static_cast<std::size_t>(end - entries_[index].start)};
}

std::size_t ReceiveLog::EntryAt(std::uint64_t position) const {
    if (position >= bytes_) return entries_.size();
    // The last entry that starts at or before `position` is the non-empty one
    // holding it: empty entries before it share its start.
    auto after = std::upper_bound(entries_.begin(), entries_.end(), position,
                                  [](std::uint64_t p, const EntryRef& e) { return p < e.start; });
    return static_cast<std::size_t>(after - entries_.begin()) - 1;
}

}  // namespace tarvik
