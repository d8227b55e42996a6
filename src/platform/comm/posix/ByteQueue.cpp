/*
 * Queues bytes in a deque of fixed blocks: Append writes behind the last byte and adds blocks on
 * demand, Take reads from the front block and frees it once used up. Both rely on an empty queue
 * having no blocks and head_ at 0.
 */
#include "platform/comm/posix/ByteQueue.h"

#include <algorithm>
#include <cstring>

namespace tarvik::comm::posix {

ByteQueue::ByteQueue(std::size_t limit) : limit_(limit) {}

std::size_t ByteQueue::Append(std::span<const std::uint8_t> bytes) {
    const std::size_t count = std::min(bytes.size(), Room());
    for (std::size_t done = 0; done < count;) {
        const std::size_t tail = (head_ + size_) % kBlockSize;
        // With head_ 65530 and size_ 6 the end is 65536: tail is 0 and the only block is used up,
        // so another is needed.
        if (tail == 0 && head_ + size_ == blocks_.size() * kBlockSize)
            blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize));
        const std::size_t take = std::min(count - done, kBlockSize - tail);
        std::memcpy(blocks_.back().get() + tail, bytes.data() + done, take);
        done += take;
        size_ += take;
    }
    return count;
}

std::size_t ByteQueue::Take(std::span<std::uint8_t> out) {
    const std::size_t count = std::min(out.size(), size_);
    for (std::size_t done = 0; done < count;) {
        const std::size_t take = std::min(count - done, kBlockSize - head_);
        std::memcpy(out.data() + done, blocks_.front().get() + head_, take);
        done += take;
        size_ -= take;
        head_ += take;
        // A block read to its end, or the last one emptied, is given back.
        if (head_ == kBlockSize || size_ == 0) {
            blocks_.pop_front();
            // Without this reset an emptied queue could give Append a nonzero tail, and it would
            // write through blocks_.back() with no block there.
            head_ = 0;
        }
    }
    return count;
}

void ByteQueue::Clear() {
    std::deque<Block>().swap(blocks_);
    head_ = 0;
    size_ = 0;
}

}  // namespace tarvik::comm::posix
