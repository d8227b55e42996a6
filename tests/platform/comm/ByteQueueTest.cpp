#include <gtest/gtest.h>

#include <deque>

#include "platform/comm/posix/ByteQueue.h"

namespace tarvik::comm::posix {
namespace {

// Appends and takes in uneven sizes, so the ring wraps and grows, and
// compares every byte with a plain deque that keeps the same limit.
TEST(ByteQueue, KeepsOrderAcrossWrapsAndGrowthAndStopsAtItsLimit) {
    constexpr std::size_t kLimit = 300 * 1024;
    ByteQueue queue(kLimit);
    std::deque<std::uint8_t> model;
    std::uint8_t next = 0;
    std::uint32_t random = 1;
    for (int step = 0; step < 400; ++step) {
        random = random * 1664525u + 1013904223u;
        const std::size_t size = (random >> 8) % 70000;
        if ((random >> 28) % 3 != 0) {
            std::vector<std::uint8_t> bytes(size);
            for (auto& byte : bytes) byte = next++;
            const std::size_t fits = std::min(size, kLimit - model.size());
            ASSERT_EQ(queue.Append(bytes), fits);
            model.insert(model.end(), bytes.begin(), bytes.begin() + static_cast<long>(fits));
            next = static_cast<std::uint8_t>(next - (size - fits));
        } else {
            std::vector<std::uint8_t> out(size);
            const std::size_t taken = queue.Take(out);
            ASSERT_EQ(taken, std::min(size, model.size()));
            for (std::size_t i = 0; i < taken; ++i) {
                ASSERT_EQ(out[i], model.front()) << "step " << step << " byte " << i;
                model.pop_front();
            }
        }
        ASSERT_EQ(queue.Size(), model.size());
        ASSERT_EQ(queue.Room(), kLimit - model.size());
    }
}

// Blocks come as bytes arrive and go as they are read: a large limit costs
// nothing while the queue is empty.
TEST(ByteQueue, HoldsMemoryOnlyForTheQueuedBytes) {
    ByteQueue queue(std::size_t{1} << 30);
    EXPECT_EQ(queue.Allocated(), 0u);
    const std::vector<std::uint8_t> burst(5 * ByteQueue::kBlockSize + 100, 0x41);
    ASSERT_EQ(queue.Append(burst), burst.size());
    EXPECT_EQ(queue.Allocated(), 6 * ByteQueue::kBlockSize);
    std::vector<std::uint8_t> out(3 * ByteQueue::kBlockSize);
    ASSERT_EQ(queue.Take(out), out.size());
    EXPECT_EQ(queue.Allocated(), 3 * ByteQueue::kBlockSize);
    out.resize(burst.size());
    EXPECT_EQ(queue.Take(out), burst.size() - 3 * ByteQueue::kBlockSize);
    EXPECT_EQ(queue.Allocated(), 0u);
}

TEST(ByteQueue, ClearEmptiesIt) {
    ByteQueue queue(16);
    const std::uint8_t bytes[] = {1, 2, 3};
    queue.Append(bytes);
    queue.Clear();
    std::uint8_t out[4] = {};
    EXPECT_EQ(queue.Take(out), 0u);
    EXPECT_EQ(queue.Room(), 16u);
    EXPECT_EQ(queue.Allocated(), 0u);
}

}  // namespace
}  // namespace tarvik::comm::posix
