// A port that another Tarvik lets go of is opened by the next one at once:
// an open by name waits while the holder is a Tarvik that is stopping, and
// refuses at once a port another program holds.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "PortSteps.h"
#include "platform/comm/CommPort.h"
#include "platform/comm/SystemError.h"
#include "platform/comm/posix/DeviceHolders.h"
#include "platform/comm/posix/TtyPort.h"
#include "pty/PseudoTerminal.h"
#include "support/TempFolder.h"

namespace tarvik::comm::testing {
namespace {

namespace fs = std::filesystem;

class HandOver : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(folder / "dosdevices");
        fs::create_symlink(fs::path(pty.SlavePath()), folder / "dosdevices" / "com7");
    }

    PseudoTerminal pty{SlaveMode::AsTheKernelMakesIt};
    testutil::TempFolder temp_;
    const fs::path folder = temp_.path();
};

// Waits until `pid` is seen holding the device.
bool AwaitHolder(const fs::path& device, pid_t pid) {
    return WaitUntil([&] {
        const auto holder = posix::FindProcessHolding(device);
        return holder && holder->pid == pid;
    });
}

// Another copy of this program holds the port and closes it the moment it
// is told to; the open made right after telling it succeeds.
TEST_F(HandOver, AnOpenRightAfterAnotherCopyLetsGoSucceeds) {
    int held[2];
    int release[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    if (child == 0) {
        auto port = posix::OpenTtyPort(fs::path(pty.SlavePath()));
        const char state = port ? '1' : '0';
        [[maybe_unused]] auto written = write(held[1], &state, 1);
        char go = 0;
        [[maybe_unused]] auto got = read(release[0], &go, 1);
        port.reset();
        _exit(0);
    }
    char state = 0;
    ASSERT_EQ(read(held[0], &state, 1), 1);
    ASSERT_EQ(state, '1') << "the other copy could not open the port";
    const char go = 'g';
    ASSERT_EQ(write(release[1], &go, 1), 1);
    auto port = OpenCommPort("COM7", folder);
    EXPECT_TRUE(port) << LastErrorText().value_or("");
    waitpid(child, nullptr, 0);
    for (int fd : {held[0], held[1], release[0], release[1]}) close(fd);
}

// A port another program holds is refused, naming it: only a Tarvik that is
// stopping is waited for.
TEST_F(HandOver, APortAnotherProgramHoldsIsRefusedNamingIt) {
    const pid_t cat = SpawnCat(pty);
    ASSERT_NE(cat, -1);
    ASSERT_TRUE(AwaitHolder(fs::path(pty.SlavePath()), cat));

    EXPECT_FALSE(OpenCommPort("COM7", folder));
    EXPECT_NE(LastErrorText().value_or("").find("cat (PID " + std::to_string(cat) + ")"),
              std::string::npos);
    kill(cat, SIGKILL);
    waitpid(cat, nullptr, 0);
}

}  // namespace
}  // namespace tarvik::comm::testing
