#include <gtest/gtest.h>

#include "MonitorThread/MonitorCycle.h"
#include "platform/comm/sim/SimulatedLine.h"

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

class MonitorCycleTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(port_); }

    // The line receives `size` bytes and the cycle reads them as one chunk.
    void Receive(std::size_t size) {
        Bytes bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        line_.Feed(bytes);
        ASSERT_TRUE(cycle_.ClearCommError());
        ASSERT_EQ(cycle_.Status().cbInQue, size);
        EXPECT_EQ(cycle_.ReadChunk().bytes, bytes);
    }

    comm::sim::SimulatedLine line_;
    std::unique_ptr<comm::CommPort> port_ = line_.Open();
    MonitorCycle cycle_{*port_};
};

constexpr std::size_t kMiB = std::size_t{1} << 20;

// While bytes keep coming the chunk buffer is reused; once the line is quiet
// after a burst it is given back, and the buffer of a steady line is kept.
TEST_F(MonitorCycleTest, GivesBackABurstsBufferOnceTheLineIsQuiet) {
    Receive(3 * kMiB);
    Receive(2 * kMiB);
    EXPECT_GE(cycle_.ChunkCapacity(), 3 * kMiB);
    cycle_.NothingReceived();
    EXPECT_EQ(cycle_.ChunkCapacity(), 0u);

    Receive(100000);
    cycle_.NothingReceived();
    EXPECT_GE(cycle_.ChunkCapacity(), 100000u);
}

// A chunk far smaller than the buffer gets a buffer of its own size.
TEST_F(MonitorCycleTest, AChunkFarSmallerThanTheBufferGetsASmallerOne) {
    Receive(8 * kMiB);
    Receive(100000);
    EXPECT_GE(cycle_.ChunkCapacity(), 100000u);
    EXPECT_LT(cycle_.ChunkCapacity(), 8 * kMiB);
}

}  // namespace
}  // namespace tarvik
