// The engine through the Linux tty backend when the adapter is pulled out
// and put back: a pseudo-terminal behind a dosdevices link plays the
// adapter; its far end closes, and a new one appears under the same link.
// Also two copies handing a port over: one stops, the other starts at once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "MonitorThread/CommMessages.h"
#include "MonitorThread/MonitorThread.h"
#include "platform/codepage/Cp932.h"

extern char** environ;

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kPatience = 60s;

// A window that keeps the received bytes and the status texts.
class ReportingWindow : public MessageTarget {
  public:
    LRESULT SendMessageA(UINT message, WPARAM, LPARAM lParam) override {
        std::lock_guard lock(mutex_);
        if (message == WM_COMM_RECEIVED) {
            const auto& bytes = reinterpret_cast<const ReceivedChunk*>(lParam)->bytes;
            received_.insert(received_.end(), bytes.begin(), bytes.end());
        } else if (message == WM_COMM_STATUS) {
            ++statusReports_;
            if (lParam != 0) lastText_ = reinterpret_cast<const char*>(lParam);
        } else if (message == WM_COMM_ABORTED) {
            aborted_ = true;
        }
        changed_.notify_all();
        return 0;
    }

    bool WaitForBytes(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return received_.size() >= count; });
    }
    // Waits until the last status text is `utf8`.
    bool WaitForText(const std::string& utf8) {
        const std::string text = Utf8ToCp932(utf8).value();
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return lastText_ == text || aborted_; }) &&
               !aborted_;
    }
    // Waits until the engine has sent a line status, or has ended on its own.
    bool WaitForCycling() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kPatience, [&] { return statusReports_ > 0 || aborted_; });
        return statusReports_ > 0 && !aborted_;
    }
    ByteBuffer Received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    ByteBuffer received_;
    std::string lastText_;
    int statusReports_ = 0;
    bool aborted_ = false;
};

// A pseudo-terminal in raw mode whose slave the engine opens.
class Adapter {
  public:
    Adapter() {
        char name[256] = {};
        EXPECT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0) << errno;
        path_ = name;
        termios raw{};
        EXPECT_EQ(tcgetattr(slave_, &raw), 0);
        cfmakeraw(&raw);
        EXPECT_EQ(tcsetattr(slave_, TCSANOW, &raw), 0);
    }
    ~Adapter() { Unplug(); }
    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;

    const fs::path& Path() const { return path_; }
    // Another program gets neither end: holding the master would make it
    // the far end of the line rather than another user of this end.
    void KeepFrom(posix_spawn_file_actions_t& actions) const {
        posix_spawn_file_actions_addclose(&actions, master_);
        posix_spawn_file_actions_addclose(&actions, slave_);
    }
    void Send(const std::string& text) const {
        ASSERT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Both ends close: the engine's port hangs up and the node goes.
    void Unplug() {
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
        slave_ = master_ = -1;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    fs::path path_;
};

class ReplugTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("tarvik-replug-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "dosdevices");
    }
    void TearDown() override { fs::remove_all(folder_); }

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
    fs::path folder_;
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

    std::string program = "cat";
    std::string path = adapter.Path().string();
    char* argv[] = {program.data(), path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    adapter.KeepFrom(actions);
    pid_t cat = -1;
    ASSERT_EQ(posix_spawnp(&cat, "cat", &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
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
