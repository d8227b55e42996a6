// Runs the real far end and plays Tarvik's part against it: open the link
// exclusively, read the pattern, get an echo, close, open again.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "farend/Pattern.h"
#include "support/Spawn.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"

namespace tarvik::farend {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testsupport::ReadWholeFile;
using testsupport::WaitUntil;

class FarEndProgramTest : public testing::Test {
  protected:
    void TearDown() override {
        if (fd_ >= 0) ::close(fd_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    void Start(std::vector<std::string> args) {
        args.insert(args.begin(), TARVIK_FAREND_EXE);
        pid_ = testsupport::Spawn(args, Output());
        ASSERT_GT(pid_, 0) << "cannot start " << TARVIK_FAREND_EXE;
    }

    // Opens the port as Tarvik does: non-blocking, then exclusive and locked.
    // Whether it already was exclusive is kept in `wasExclusive_`.
    void OpenPort(const fs::path& link) {
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(link); })) << ReadWholeFile(Output());
        fd_ = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd_, 0) << "open " << link;
        ASSERT_EQ(::ioctl(fd_, TIOCGEXCL, &wasExclusive_), 0);
        ASSERT_EQ(::ioctl(fd_, TIOCEXCL), 0);
        ASSERT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << "the far end must not hold a lock";
    }

    void ClosePort() {
        ::close(fd_);
        fd_ = -1;
    }

    std::string Read(std::size_t count) {
        std::string got;
        WaitUntil(
            [&] {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 100) > 0) {
                    std::string chunk(count - got.size(), '\0');
                    const ssize_t n = ::read(fd_, chunk.data(), chunk.size());
                    if (n > 0) got.append(chunk, 0, static_cast<std::size_t>(n));
                }
                return got.size() >= count;
            },
            [] {});
        return got;
    }

    int Unread() const {
        int count = -1;
        ::ioctl(fd_, FIONREAD, &count);
        return count;
    }

    int StopAndWait() {
        ::kill(pid_, SIGTERM);
        return testsupport::AwaitExit(std::exchange(pid_, -1));
    }

    fs::path Output() const { return dir_ / "out.txt"; }

    testutil::TempFolder temp_;
    const fs::path dir_ = temp_.path();
    pid_t pid_ = -1;
    int fd_ = -1;
    int wasExclusive_ = -1;
};

std::string BytesPattern(std::size_t count) {
    std::string bytes(count, '\0');
    PatternGenerator(PatternKind::Bytes, 0)
        .Fill(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    return bytes;
}

TEST_F(FarEndProgramTest, PlaysTheFarEndOfAnExclusivelyOpenedPort) {
    fs::path link = dir_ / "dosdevices" / "com5";
    Start({"--dir", dir_.string(), "--port", "5", "--echo", "--pattern", "bytes", "--bytes", "1000",
           "--rate", "max", "--record", (dir_ / "received.bin").string(), "--sent-record",
           (dir_ / "sent.bin").string()});

    // First session: the pattern starts with the open; read half of it and
    // leave the rest unread when closing.
    OpenPort(link);
    EXPECT_EQ(wasExclusive_, 0);
    ASSERT_TRUE(WaitUntil([&] { return Unread() == 1000; })) << ReadWholeFile(Output());
    EXPECT_EQ(Read(500), BytesPattern(500));
    ClosePort();
    ASSERT_TRUE(WaitUntil(
        [&] { return ReadWholeFile(Output()).find("port closed") != std::string::npos; }));

    // Second session: the port is no longer exclusive nor holds stale bytes,
    // as a real port after its last close; what we send comes back.
    OpenPort(link);
    EXPECT_EQ(wasExclusive_, 0);
    EXPECT_EQ(Unread(), 0);
    ASSERT_EQ(::write(fd_, "AT\r\n", 4), 4);
    EXPECT_EQ(Read(4), "AT\r\n");
    ClosePort();

    EXPECT_EQ(StopAndWait(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "link removed at the end";
    EXPECT_EQ(ReadWholeFile(dir_ / "received.bin"), "AT\r\n");
    EXPECT_EQ(ReadWholeFile(dir_ / "sent.bin"), BytesPattern(1000) + "AT\r\n");
    std::string output = ReadWholeFile(Output());
    EXPECT_THAT(output, HasSubstr("port closed, 500 sent bytes left unread"));
    EXPECT_THAT(output, HasSubstr("sent=1004 pattern=1000 echo=4 unsent=0 received=4 opens=2 "
                                  "dropped_at_close=500"));
}

}  // namespace
}  // namespace tarvik::farend
