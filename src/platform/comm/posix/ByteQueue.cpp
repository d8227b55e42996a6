#include "platform/comm/posix/ByteQueue.h"

#include <algorithm>

namespace tarvik::comm::posix {

namespace {
constexpr std::size_t kFirstAllocation = 64 * 1024;
}

ByteQueue::ByteQueue(std::size_t limit) : limit_(limit) {}

std::size_t ByteQueue::Append(std::span<const std::uint8_t> bytes) {
    const std::size_t count = std::min(bytes.size(), Room());
    if (count == 0) return 0;
    Reserve(size_ + count);
    const std::size_t tail = (head_ + size_) % ring_.size();
    const std::size_t first = std::min(count, ring_.size() - tail);
    std::copy_n(bytes.begin(), first, ring_.begin() + static_cast<std::ptrdiff_t>(tail));
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(first), count - first, ring_.begin());
    size_ += count;
    return count;
}

std::size_t ByteQueue::Take(std::span<std::uint8_t> out) {
    const std::size_t count = std::min(out.size(), size_);
    if (count == 0) return 0;
    const std::size_t first = std::min(count, ring_.size() - head_);
    const auto head = ring_.begin() + static_cast<std::ptrdiff_t>(head_);
    std::copy_n(head, first, out.begin());
    std::copy_n(ring_.begin(), count - first, out.begin() + static_cast<std::ptrdiff_t>(first));
    head_ = (head_ + count) % ring_.size();
    size_ -= count;
    return count;
}

void ByteQueue::Clear() {
    head_ = 0;
    size_ = 0;
}

// Grows the ring (doubling, never past the limit) and straightens it so the
// queued bytes start at index 0.
void ByteQueue::Reserve(std::size_t needed) {
    if (needed <= ring_.size()) return;
    std::size_t capacity = std::max(ring_.size(), kFirstAllocation);
    while (capacity < needed) capacity *= 2;
    std::vector<std::uint8_t> grown(std::min(capacity, limit_));
    const std::size_t kept = size_;
    Take(std::span(grown.data(), kept));
    ring_.swap(grown);
    head_ = 0;
    size_ = kept;
}

}  // namespace tarvik::comm::posix
