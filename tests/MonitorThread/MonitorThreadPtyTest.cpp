// The engine end to end through the Linux tty backend, against a
// pseudo-terminal whose master side is the far end of the line.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <thread>

#include "MonitorThread/CommMessages.h"
#include "MonitorThread/EngineOwner.h"
#include "MonitorThread/MonitorThread.h"
#include "ReportingWindow.h"
#include "platform/comm/posix/TtyPort.h"
#include "pty/PseudoTerminal.h"
#include "support/WaitUntil.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

using test::ReportingWindow;

class PtyEngineTest : public ::testing::Test {
  protected:
    // Opens the pseudo-terminal's slave whatever the port name; a short
    // pause keeps the tests quick.
    EngineEnvironment Environment(std::chrono::milliseconds pause = 2ms) {
        return {
            [path = pty_.SlavePath()](std::string_view) { return comm::posix::OpenTtyPort(path); },
            [pause](std::chrono::milliseconds) { std::this_thread::sleep_for(pause); },
            std::make_shared<PortClaims>(kEngineEndBound),
        };
    }

    std::unique_ptr<TMonitorThread> StartEngine(std::shared_ptr<ReportingWindow> window) {
        return std::make_unique<TMonitorThread>(false, 1, kSettings, std::move(window),
                                                Environment());
    }

    void WriteToFarEnd(const ByteBuffer& bytes, std::size_t from, std::size_t count) {
        pty_.Send(std::span(bytes).subspan(from, count));
    }

    ByteBuffer ReadFromFarEnd(std::size_t count) {
        return pty_.Receive(count, testsupport::kPatience);
    }

    // What a pseudo-terminal can carry: 8 data bits, no parity, one stop bit.
    static constexpr LineSettings kSettings{9600, 0, 8, 0, 0, 0, 1, 1};

    // The engine keeps XON/XOFF and the other inherited settings as the tty
    // has them; a new pseudo-terminal would swallow 0x11 and 0x13.
    PseudoTerminal pty_{SlaveMode::Raw};
};

// Every byte value first, then random bytes.
ByteBuffer TestBytes(std::size_t count, std::mt19937& random) {
    ByteBuffer bytes(count);
    std::iota(bytes.begin(), bytes.begin() + 256, std::uint8_t{0});
    std::uniform_int_distribution<int> value(0, 255);
    for (std::size_t i = 256; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(value(random));
    return bytes;
}

TEST_F(PtyEngineTest, BytesFromTheFarEndArriveAsChunksThatJoinToExactlyWhatWasWritten) {
    std::mt19937 random(20240601);
    const ByteBuffer sent = TestBytes(3u << 20, random);
    auto window = std::make_shared<ReportingWindow>();
    auto engine = StartEngine(window);
    // Bytes written before the port is configured may be flushed with the
    // old settings; the far end starts once monitoring runs.
    ASSERT_TRUE(window->WaitForCycling());

    std::uniform_int_distribution<std::size_t> chunk(1, 64 * 1024);
    for (std::size_t at = 0; at < sent.size();) {
        const std::size_t n = std::min(chunk(random), sent.size() - at);
        WriteToFarEnd(sent, at, n);
        at += n;
    }
    window->WaitForBytes(sent.size());
    const ByteBuffer received = window->Received();
    engine->Terminate();
    engine->WaitFor();

    ASSERT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
}

TEST_F(PtyEngineTest, PostedBytesArriveAtTheFarEndExactly) {
    std::mt19937 random(7);
    const ByteBuffer bytes = TestBytes(256 * 1024, random);
    auto window = std::make_shared<ReportingWindow>();
    auto engine = StartEngine(window);

    std::uniform_int_distribution<std::size_t> size(0, 8 * 1024);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min(size(random), bytes.size() - at);
        auto request = std::make_unique<WriteRequest>();
        request->bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                              bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
        ASSERT_TRUE(PostCommand(engine->ThreadID(), WriteCommand{std::move(request)}));
        at += n;
    }
    const ByteBuffer arrived = ReadFromFarEnd(bytes.size());
    engine->Terminate();
    engine->WaitFor();

    ASSERT_EQ(arrived.size(), bytes.size());
    EXPECT_TRUE(arrived == bytes);
}

// Each engine opens the port, runs at least one cycle and ends; the next
// one can open the port again at once.
TEST_F(PtyEngineTest, FiveHundredStartsAndStopsLeaveNothingBehind) {
    for (int run = 0; run < 500; ++run) {
        auto window = std::make_shared<ReportingWindow>();
        auto engine = StartEngine(window);
        ASSERT_TRUE(window->WaitForCycling()) << "run " << run;
        engine->Terminate();
        engine->WaitFor();
    }
}

// A run started the moment the previous one was stopped, whose engine may
// still be in its pause with the port open, waits for that engine to let go
// of the port instead of failing to open it.
TEST_F(PtyEngineTest, AStartRightAfterAStopOpensThePortOnceTheStoppedEngineLetsGo) {
    EngineOwner engines(kEngineEndBound);
    const EngineEnvironment environment = Environment(20ms);
    TMonitorThread* running = nullptr;
    std::vector<std::shared_ptr<ReportingWindow>> windows;
    for (int run = 0; run < 50; ++run) {
        if (running) running->Terminate();
        windows.push_back(std::make_shared<ReportingWindow>());
        running = engines.Adopt(
            std::make_unique<TMonitorThread>(false, 1, kSettings, windows.back(), environment));
        ASSERT_TRUE(windows.back()->WaitForCycling()) << "run " << run;
    }
    EXPECT_TRUE(engines.StopAll());
    for (const auto& window : windows) EXPECT_FALSE(window->Aborted());
}

}  // namespace
}  // namespace tarvik
