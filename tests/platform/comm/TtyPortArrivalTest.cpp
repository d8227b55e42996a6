// The tty backend stamps each read of the device: bursts from the far end
// keep their times through the input queue, one stamp per burst, however the
// engine's reads cut them.

#include <gtest/gtest.h>

#include <thread>

#include "PortSteps.h"
#include "platform/comm/CommConstants.h"
#include "platform/comm/posix/TtyPort.h"
#include "pty/PseudoTerminal.h"

namespace tarvik::comm::testing {
namespace {

std::vector<std::uint8_t> Text(std::string_view text) {
    return {text.begin(), text.end()};
}

class TtyPortArrival : public ::testing::Test {
  protected:
    void SetUp() override {
        port = posix::OpenTtyPort(pty.SlavePath());
        ASSERT_TRUE(port);
        ASSERT_TRUE(ConfigureLikeEngine(*port));
    }

    bool Queued(std::size_t count) {
        return WaitUntil([&] { return ReadStatus(*port).stat.cbInQue == count; });
    }

    // Reads `count` bytes in one read and gives their stamps.
    std::vector<ArrivalMark> ReadStamps(std::size_t count) {
        EXPECT_TRUE(Queued(count));
        std::vector<std::uint8_t> buffer(count);
        OVERLAPPED ov = NewRecord();
        DWORD transferred = 0;
        EXPECT_TRUE(port->ReadFile(buffer.data(), static_cast<DWORD>(count), transferred, ov));
        EXPECT_EQ(transferred, count);
        std::vector<ArrivalMark> marks;
        port->TakeArrivalTimes(transferred, marks);
        return marks;
    }

    PseudoTerminal pty{SlaveMode::AsTheKernelMakesIt};
    std::unique_ptr<posix::TtyPort> port;
};

TEST_F(TtyPortArrival, BurstsFiftyMillisecondsApartKeepTheirGap) {
    const TimeStamp before = port->Now();
    pty.Send(Text("AB"));
    ASSERT_TRUE(Queued(2));
    // The gap is the far end's own pause: it is what is measured.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pty.Send(Text("CDE"));

    const auto marks = ReadStamps(5);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].offset, 0u);
    EXPECT_EQ(marks[1].offset, 2u);
    EXPECT_GE(marks[0].time, before);
    EXPECT_GE(marks[1].time - marks[0].time, std::chrono::milliseconds{50} - kArrivalResolution);
    EXPECT_LE(marks[1].time, port->Now());
}

TEST_F(TtyPortArrival, ReadsThatCutABurstShareItsStampAndAPurgeForgetsIt) {
    pty.Send(Text("ABCD"));
    auto first = ReadStamps(4);
    ASSERT_EQ(first.size(), 1u);

    pty.Send(Text("EFGH"));
    ASSERT_TRUE(Queued(4));
    ASSERT_TRUE(port->PurgeComm(PURGE_RXCLEAR));
    pty.Send(Text("IJ"));
    const auto afterPurge = ReadStamps(2);
    ASSERT_EQ(afterPurge.size(), 1u);
    EXPECT_EQ(afterPurge[0].offset, 0u);
    EXPECT_GE(afterPurge[0].time, first[0].time);
}

}  // namespace
}  // namespace tarvik::comm::testing
