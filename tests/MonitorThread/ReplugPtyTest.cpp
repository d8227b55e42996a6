// The engine through the Linux tty backend when the adapter is pulled out
// and put back: a pseudo-terminal behind a dosdevices link plays the
// adapter; its far end closes, and a new one appears under the same link.
// Also two copies handing a port over: one stops, the other starts at once.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "MonitorThread/CommMessages.h"
#include "MonitorThread/MonitorThread.h"
#include "ReportingWindow.h"
#include "pty/PseudoTerminal.h"
#include "support/Spawn.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::ReportingWindow;

// A pseudo-terminal whose slave the engine opens plays the adapter.
class Adapter {
  public:
    fs::path Path() const { return pty_->SlavePath(); }
    // Another program gets neither end: holding the master would make it
    // the far end of the line rather than another user of this end.
    std::vector<int> Descriptors() const { return {pty_->Master(), pty_->Slave()}; }
    void Send(const std::string& text) const {
        pty_->Send(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    // Both ends close: the engine's port hangs up and the node goes.
    void Unplug() { pty_.reset(); }

  private:
    std::unique_ptr<PseudoTerminal> pty_ = std::make_unique<PseudoTerminal>(SlaveMode::Raw);
};

class ReplugTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(folder_ / "dosdevices"); }

    // Points dosdevices/com7 at `device` in one step, as a user replacing it would.
    void Link(const fs::path& device) {
        const fs::path fresh = folder_ / "dosdevices" / "com7.new";
        fs::create_symlink(device, fresh);
        fs::rename(fresh, folder_ / "dosdevices" / "com7");
    }

    // The real port layer on the link, with a short pause to keep the test quick.
    EngineEnvironment Environment(std::chrono::milliseconds pause) const {
        EngineEnvironment environment = DefaultEngineEnvironment(folder_);
        environment.sleep = [pause](std::chrono::milliseconds) {
            std::this_thread::sleep_for(pause);
        };
        environment.claims = nullptr;  // as in two copies of the program
        return environment;
    }

    std::unique_ptr<TMonitorThread> Start(std::shared_ptr<ReportingWindow> window,
                                          std::chrono::milliseconds pause = 5ms) const {
        return std::make_unique<TMonitorThread>(false, 7, kSettings, std::move(window),
                                                Environment(pause));
    }

    static constexpr LineSettings kSettings{9600, 0, 8, 0, 0, 0, 1, 1};
    testutil::TempFolder temp_;
    const fs::path folder_ = temp_.path();
};

TEST_F(ReplugTest, BytesBeforeTheLossAndAfterTheReturnAreAllLoggedInOrder) {
    auto first = std::make_unique<Adapter>();
    Link(first->Path());
    auto window = std::make_shared<ReportingWindow>();
    auto engine = Start(window);
    ASSERT_TRUE(window->WaitForCycling());
    first->Send("boot 1\r\n");
    ASSERT_TRUE(window->WaitForBytes(8));

    const std::string firstPath = first->Path().string();
    first->Unplug();
    ASSERT_TRUE(window->WaitForText("デバイスが取り外されました。再接続を待っています（" +
                                    firstPath + "）"));

    Adapter second;
    Link(second.Path());
    ASSERT_TRUE(window->WaitForText("再接続しました（" + second.Path().string() + "）"));
    second.Send("boot 2\r\n");
    ASSERT_TRUE(window->WaitForBytes(16));
    engine->Terminate();
    engine->WaitFor();
    const ByteBuffer received = window->Received();
    EXPECT_EQ(std::string(received.begin(), received.end()), "boot 1\r\nboot 2\r\n");
}

// A program that opens the device after Tarvik (as root may, past the
// exclusive mode) takes bytes away: the status names it while it is there.
TEST_F(ReplugTest, AnotherProgramOnTheDeviceIsNamedUntilItHasGone) {
    if (getuid() != 0) GTEST_SKIP() << "only root opens a tty in exclusive mode";
    Adapter adapter;
    Link(adapter.Path());
    auto window = std::make_shared<ReportingWindow>();
    auto engine = Start(window);
    ASSERT_TRUE(window->WaitForCycling());

    const std::string path = adapter.Path().string();
    const pid_t cat = testsupport::Spawn({"cat", path}, "/dev/null", adapter.Descriptors());
    ASSERT_GT(cat, 0);
    const bool named =
        window->WaitForText(path + "は cat (PID " + std::to_string(cat) +
                            ") も開いています。受信データが失われる可能性があります");
    kill(cat, SIGKILL);
    waitpid(cat, nullptr, 0);
    EXPECT_TRUE(named);
    EXPECT_TRUE(window->WaitForText("")) << "the warning goes once the program has gone";
    engine->Terminate();
    engine->WaitFor();
}

// Copy A stops and copy B starts the moment A is told to stop, 50 times:
// B finds the port free every time, since its open waits for a stopping
// Tarvik to let go.
TEST_F(ReplugTest, AStartRightAfterAnotherCopyStopsSucceedsFiftyTimes) {
    Adapter adapter;
    Link(adapter.Path());
    auto window = std::make_shared<ReportingWindow>();
    auto running = Start(window, 50ms);
    ASSERT_TRUE(window->WaitForCycling());
    int started = 0;
    for (int run = 0; run < 50; ++run) {
        running->Terminate();
        auto nextWindow = std::make_shared<ReportingWindow>();
        auto next = Start(nextWindow, 50ms);
        if (nextWindow->WaitForCycling()) ++started;
        running->WaitFor();
        running = std::move(next);
    }
    running->Terminate();
    running->WaitFor();
    EXPECT_EQ(started, 50);
}

}  // namespace
}  // namespace tarvik
