// One user of a port at a time: another process that holds the device, or a
// live UUCP lock file, makes the open fail and names the holder; Tarvik's
// own lock file comes and goes with the port.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "PortSteps.h"
#include "TestBytes.h"
#include "platform/comm/CommConstants.h"
#include "platform/comm/SystemError.h"
#include "platform/comm/posix/DeviceHolders.h"
#include "platform/comm/posix/TtyPort.h"
#include "pty/PseudoTerminal.h"
#include "support/TempFolder.h"

namespace tarvik::comm::testing {
namespace {

namespace fs = std::filesystem;

// A child process, ended and reaped when the object goes.
class Child {
  public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child() { End(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t Pid() const { return pid_; }
    void End() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_;
};

// A child that keeps the descriptors this process has (the pseudo-terminal's
// master and slave) until it is killed; with `closeMaster` it keeps the
// slave only.
pid_t ForkHolder(int masterFd, bool closeMaster) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (closeMaster) close(masterFd);
        for (;;) pause();
    }
    return pid;
}

posix::TtyPortOptions WithLockFolder(const fs::path& folder) {
    posix::TtyPortOptions options;
    options.lockFolders = {folder};
    return options;
}

class TtyPortHolders : public ::testing::Test {
  protected:
    void WriteLock(const std::string& content) const { std::ofstream(lockFile) << content; }
    std::string ReadLock() const {
        std::ifstream in(lockFile);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    PseudoTerminal pty{SlaveMode::AsTheKernelMakesIt};
    testutil::TempFolder temp_;
    const fs::path lockFolder = temp_.path();
    const fs::path lockFile = lockFolder / posix::LockFileName(pty.SlavePath());
};

TEST_F(TtyPortHolders, ProcessHoldingTheDeviceMakesTheOpenFailAndIsNamed) {
    Child cat(SpawnCat(pty));
    ASSERT_GT(cat.Pid(), 0);
    ASSERT_TRUE(WaitUntil([&] { return posix::FindProcessHolding(pty.SlavePath()).has_value(); }));

    EXPECT_FALSE(posix::OpenTtyPort(pty.SlavePath(), WithLockFolder(lockFolder)));
    EXPECT_TRUE(LastErrorIsErrno(EBUSY));
    EXPECT_EQ(GetLastError(), 5u) << "a Windows port in use: ERROR_ACCESS_DENIED";
    EXPECT_EQ(LastErrorUtf8(),
              pty.SlavePath() + " は cat (PID " + std::to_string(cat.Pid()) + ") が使用中です");
    EXPECT_FALSE(fs::exists(lockFile)) << "a refused open leaves no lock file";

    cat.End();
    EXPECT_TRUE(posix::OpenTtyPort(pty.SlavePath(), WithLockFolder(lockFolder))) << LastErrorUtf8();
}

// The far end of a pseudo-terminal holds its master (and here the slave
// too): it is the other end of the line, not a second user of this end.
TEST_F(TtyPortHolders, FarEndOfAPseudoTerminalIsNoHolderButASlaveOnlyChildIs) {
    for (const bool closeMaster : {false, true}) {
        SCOPED_TRACE(closeMaster ? "slave only" : "master and slave");
        PseudoTerminal line{SlaveMode::AsTheKernelMakesIt};
        Child holder(ForkHolder(line.Master(), closeMaster));
        ASSERT_GT(holder.Pid(), 0);
        // Until the child has closed its copy of the master it is a far end.
        if (closeMaster) {
            ASSERT_TRUE(
                WaitUntil([&] { return posix::FindProcessHolding(line.SlavePath()).has_value(); }));
        }
        auto port = posix::OpenTtyPort(line.SlavePath(), WithLockFolder(lockFolder));
        EXPECT_EQ(port == nullptr, closeMaster) << LastErrorUtf8();
    }
}

TEST_F(TtyPortHolders, OwnLockFileAppearsWithThePortAndGoesWithIt) {
    auto port = posix::OpenTtyPort(pty.SlavePath(), WithLockFolder(lockFolder));
    ASSERT_TRUE(port) << LastErrorUtf8();
    std::ostringstream expected;
    expected.width(10);
    expected << getpid() << "\n";
    EXPECT_EQ(ReadLock(), expected.str());
    port.reset();
    EXPECT_FALSE(fs::exists(lockFile));
}

TEST_F(TtyPortHolders, LockFilesOfOtherProgramsCountWhileTheirProcessLives) {
    Child alive(ForkHolder(-1, false));
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);

    struct Row {
        const char* what;
        std::string content;
        bool refused;
    };
    const int binaryPid = alive.Pid();
    const Row rows[] = {
        {"live PID in ASCII", "      " + std::to_string(alive.Pid()) + "\n", true},
        {"live PID as a binary int", std::string(reinterpret_cast<const char*>(&binaryPid), 4),
         true},
        {"dead PID", std::to_string(dead) + "\n", false},
        {"no PID at all", "garbage\n", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteLock(row.content);
        auto port = posix::OpenTtyPort(pty.SlavePath(), WithLockFolder(lockFolder));
        if (row.refused) {
            EXPECT_FALSE(port);
            EXPECT_TRUE(LastErrorIsErrno(EBUSY));
            EXPECT_NE(LastErrorUtf8().find("(PID " + std::to_string(alive.Pid()) + ")"),
                      std::string::npos)
                << LastErrorUtf8();
            EXPECT_NE(LastErrorUtf8().find(lockFile.string()), std::string::npos);
            EXPECT_EQ(ReadLock(), row.content) << "another program's lock stays";
        } else {
            ASSERT_TRUE(port) << LastErrorUtf8();
            EXPECT_EQ(std::stol(ReadLock()), getpid()) << "the stale lock is replaced by ours";
        }
    }
}

// A live lock in the second folder counts though the first takes ours.
TEST_F(TtyPortHolders, LiveLockInAnyFolderCounts) {
    Child alive(ForkHolder(-1, false));
    const fs::path second = lockFolder / "second";
    fs::create_directories(second);
    std::ofstream(second / lockFile.filename()) << alive.Pid() << "\n";
    posix::TtyPortOptions options;
    options.lockFolders = {lockFolder, second};
    EXPECT_FALSE(posix::OpenTtyPort(pty.SlavePath(), options));
    EXPECT_TRUE(LastErrorIsErrno(EBUSY));
    EXPECT_FALSE(fs::exists(lockFile));
}

TEST_F(TtyPortHolders, LockFolderThatCannotBeWrittenIsNoError) {
    auto port = posix::OpenTtyPort(pty.SlavePath(), WithLockFolder(lockFolder / "missing"));
    EXPECT_TRUE(port) << LastErrorUtf8();
}

TEST(LockFileName, NamesTheDeviceAfterDev) {
    const std::pair<const char*, const char*> rows[] = {
        {"/dev/ttyUSB0", "LCK..ttyUSB0"},
        {"/dev/pts/3", "LCK..pts_3"},
        {"/tmp/tarvik-no-such-folder/ttyS9", "LCK..ttyS9"},
    };
    for (const auto& [device, name] : rows) EXPECT_EQ(posix::LockFileName(device), name) << device;
}

}  // namespace
}  // namespace tarvik::comm::testing
