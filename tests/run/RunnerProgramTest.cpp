// Runs the real tarvik-run against the real far end on a pseudo-terminal:
// a portable copy of the runner in a folder of its own finds COMn through
// the dosdevices link the far end makes there.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "JUnitCheck.h"
#include "support/Spawn.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"

namespace tarvik::run {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

using testsupport::ReadWholeFile;
using testsupport::Spawn;
using testsupport::WaitUntil;

// What a finished runner leaves behind. The exit code stays -1 when the process could not be
// started, a value that matches none of the codes 0, 1 and 2 the tests expect.
struct Outcome {
    int exitCode = -1;
    std::string output;
};

// Gives each test a folder of its own with a copy of the runner, the dosdevices link, the settings
// file, the sequence and the outputs. A test starts the far end first, then runs a sequence, and
// may stop the far end to read what it received.
class RunnerProgramTest : public testing::Test {
  protected:
    // The sequences write this number out as "port 6" and one test expects COM6 in a message, so a
    // change here has to be made there too.
    static constexpr int kPort = 6;

    // copy_file throws when the target exists. Google Test builds a new fixture for each test, so
    // the copy is made once per folder.
    void SetUp() override { fs::copy_file(TARVIK_RUN_EXE, Runner()); }

    // Runs after a failed assertion too, so neither the held port nor the far end outlives the
    // test. The check for a positive pid matters: kill with -1 would signal every process this
    // user may signal.
    void TearDown() override {
        if (holder_ >= 0) ::close(holder_);
        if (farEnd_ > 0) {
            ::kill(farEnd_, SIGKILL);
            ::waitpid(farEnd_, nullptr, 0);
        }
    }

    fs::path Runner() const { return dir_ / "tarvik-run"; }
    fs::path Link() const { return dir_ / "dosdevices" / ("com" + std::to_string(kPort)); }

    // The far end on COM6 of the runner's folder; `extra` picks its behaviour.
    void StartFarEnd(std::vector<std::string> extra) {
        // The fixed options come first and those of the test are appended, so StartFarEnd({})
        // gives a far end that records but does not echo.
        std::vector<std::string> args{TARVIK_FAREND_EXE,
                                      "--dir",
                                      dir_.string(),
                                      "--port",
                                      std::to_string(kPort),
                                      "--record",
                                      (dir_ / "farend-received.bin").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        farEnd_ = Spawn(args, dir_ / "farend.txt");
        ASSERT_GT(farEnd_, 0);
        // The link shows that the port can be opened. Without this wait the runner could start
        // first and fail to find COM6.
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(Link()); }))
            << ReadWholeFile(dir_ / "farend.txt");
    }

    // Ends the far end, which completes its record of the bytes it received.
    std::string StopFarEndAndReadItsRecord() {
        ::kill(farEnd_, SIGTERM);
        // SIGTERM lets the far end finish its record and exit with 0, which the SIGKILL in
        // TearDown would not. The record is read after the exit, when it is complete.
        EXPECT_EQ(testsupport::AwaitExit(farEnd_), 0) << ReadWholeFile(dir_ / "farend.txt");
        // The process has been waited for, so its pid may be reused; -1 keeps TearDown from
        // signalling it.
        farEnd_ = -1;
        return ReadWholeFile(dir_ / "farend-received.bin");
    }

    // Writes the sequence as check.seq, runs the runner on it to its end and returns the exit code
    // with the captured output. Options in extra follow the path of the sequence.
    Outcome RunSequence(const std::string& sequence, std::vector<std::string> extra = {}) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the runner starts. Binary mode keeps the bytes as given.
        std::ofstream(dir_ / "check.seq", std::ios::binary) << sequence;
        std::vector<std::string> args{Runner().string(), (dir_ / "check.seq").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const pid_t pid = Spawn(args, dir_ / "run.txt");
        // ASSERT needs a function that returns void, so this is an EXPECT, and the next line
        // guards against waiting for a process that did not start.
        EXPECT_GT(pid, 0);
        const int exitCode = pid > 0 ? testsupport::AwaitExit(pid) : -1;
        return {exitCode, ReadWholeFile(dir_ / "run.txt")};
    }

    testutil::TempFolder temp_;
    // Initialised from temp_, so it must stay declared after it: members are built in the order of
    // their declaration.
    const fs::path dir_ = temp_.path();
    pid_t farEnd_ = -1;
    int holder_ = -1;
};

TEST_F(RunnerProgramTest, AnEchoedDialoguePassesAndEveryStepIsReported) {
    StartFarEnd({"--echo"});
    const Outcome outcome = RunSequence(
        "# the far end echoes what it receives\n"
        "port 6\n"
        "line 115200 8N1\n"
        "test \"AT\"\n"
        "send AT\\r\n"
        "expect AT\\r within 5s\n"
        "echo 次へ\n"
        "test \"ATI\"\n"
        "send ATI\\r\n"
        "expect-not ERROR within 50ms\n"
        "expect ATI within 5s\n",
        {"--junit", (dir_ / "report.xml").string()});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    EXPECT_THAT(outcome.output, HasSubstr("テスト AT\n"));
    EXPECT_THAT(outcome.output, HasSubstr("5行目 send AT\\r  成功"));
    EXPECT_THAT(outcome.output, HasSubstr("6行目 expect AT\\r within 5s  成功"));
    // An echo step prints its text without a result after it.
    EXPECT_THAT(outcome.output, HasSubstr("7行目 次へ\n"));
    EXPECT_THAT(outcome.output, HasSubstr("結果: 2 件中 2 件成功, 0 件失敗, 0 件エラー"));
    const JUnitSummary junit = CheckJUnit(ReadWholeFile(dir_ / "report.xml"));
    EXPECT_THAT(junit.problems, ::testing::IsEmpty());
    EXPECT_EQ(junit.tests, 2);
    EXPECT_EQ(junit.failures, 0);
}

TEST_F(RunnerProgramTest, AWrongReplyFailsItsCaseWithTheStepAndTheBytesReceived) {
    StartFarEnd({"--echo"});
    const Outcome outcome = RunSequence(
        "port 6\n"
        "test \"modem\"\n"
        "send AT\\r\n"
        "expect OK\\r\\n within 300ms\n"
        "send never\n"
        "test \"after\"\n"
        "send x\n"
        "expect x within 5s\n",
        {"--junit", (dir_ / "report.xml").string()});
    // One failed case is enough for exit code 1, even though the case after it passes.
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_THAT(outcome.output, HasSubstr("4行目 expect OK\\r\\n within 300ms  失敗"));
    EXPECT_THAT(outcome.output, HasSubstr("「OK\\r\\n」 を 300 ms 以内に受信しませんでした"));
    EXPECT_THAT(outcome.output, HasSubstr("最後に受信した 3 バイト: 41 54 0D | AT\\r"));
    EXPECT_THAT(outcome.output, Not(HasSubstr("send never"))) << "the failed case stops";
    EXPECT_THAT(outcome.output, HasSubstr("8行目 expect x within 5s  成功"))
        << "the next case runs";
    EXPECT_THAT(outcome.output, HasSubstr("結果: 2 件中 1 件成功, 1 件失敗"));

    const JUnitSummary junit = CheckJUnit(ReadWholeFile(dir_ / "report.xml"));
    EXPECT_THAT(junit.problems, ::testing::IsEmpty());
    EXPECT_EQ(junit.tests, 2);
    EXPECT_EQ(junit.failures, 1);
    ASSERT_EQ(junit.failureTexts.size(), 1u);
    EXPECT_THAT(junit.failureTexts[0], HasSubstr("4行目 expect OK\\r\\n within 300ms"));
    EXPECT_THAT(junit.failureTexts[0], HasSubstr("hex: 41 54 0D"));
}

TEST_F(RunnerProgramTest, ASilentDeviceFailsAtTheTimeLimitNotBefore) {
    // Without --echo the far end takes the bytes and answers nothing.
    StartFarEnd({});
    const Outcome outcome = RunSequence("port 6\nsend AT\\r\nexpect OK within 400ms\n");
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    std::smatch took;
    // Captures the time the failed step reports. The raw string passes the backslashes to the
    // regex, and the two spaces before 失敗 have to match the output exactly.
    const std::regex failed(R"(expect OK within 400ms  失敗 \(([0-9.]+) ms\))");
    // Stops the test when nothing matched, since std::stod would throw on an empty capture.
    ASSERT_TRUE(std::regex_search(outcome.output, took, failed)) << outcome.output;
    EXPECT_GE(std::stod(took[1]), 400.0);
    EXPECT_THAT(outcome.output, HasSubstr("最後に受信した 0 バイト"));
}

TEST_F(RunnerProgramTest, ARepeatedEchoLosesNothing) {
    StartFarEnd({"--echo"});
    std::string block;
    // Steps of 7 through 26 letters visit all 26 before repeating (a, h, o, v, c and so on), so
    // neighbouring bytes differ and a lost or swapped byte shows up.
    for (int i = 0; i < 64; ++i) block += static_cast<char>('a' + (i * 7) % 26);
    const Outcome outcome = RunSequence("port 6\nline 115200 8N1\nrepeat 1000\n  send " + block +
                                            "\n  expect " + block + " within 5s\nend\n",
                                        {"--quiet", "--log", (dir_ / "log.txt").string()});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    std::string all;
    // 1000 blocks of 64 letters make 64000 bytes, the exact size the log must have.
    for (int i = 0; i < 1000; ++i) all += block;
    const std::string log = ReadWholeFile(dir_ / "log.txt");
    EXPECT_EQ(log.size(), all.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing both strings of 64000 bytes.
    EXPECT_TRUE(log == all) << "the log holds every byte in order";
    // A passed step prints its time in brackets after 成功, while the result line has a comma there,
    // so this text matches steps and not the summary.
    EXPECT_THAT(outcome.output, Not(HasSubstr("成功 ("))) << "--quiet prints no passed step";
}

TEST_F(RunnerProgramTest, APortHeldByAnotherProgramExitsTwoNamingIt) {
    StartFarEnd({"--echo"});
    // O_CLOEXEC closes the descriptor in the started runner, so this test process remains the one
    // holder. O_NOCTTY keeps the terminal from becoming its controlling terminal.
    holder_ = ::open(Link().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder_, 0);
    // TIOCEXCL makes later opens fail, except for a privileged process; the lock below marks the
    // port as held in that case too.
    ASSERT_EQ(::ioctl(holder_, TIOCEXCL), 0);
    ASSERT_EQ(::flock(holder_, LOCK_EX | LOCK_NB), 0);
    const Outcome outcome = RunSequence("port 6\nsend AT\\r\n");
    EXPECT_EQ(outcome.exitCode, 2) << outcome.output;
    EXPECT_THAT(outcome.output, HasSubstr("COM6 を開けません"));
    // The holder is this test program itself, so the message must show its name and its pid.
    EXPECT_THAT(outcome.output, HasSubstr("run_test"));
    EXPECT_THAT(outcome.output, HasSubstr(std::to_string(::getpid())));
}

TEST_F(RunnerProgramTest, ABadSequenceExitsTwoWithItsLineAndSendsNothing) {
    StartFarEnd({"--echo"});
    const Outcome outcome = RunSequence("port 6\nsend a\nexpect a within soon\n");
    EXPECT_EQ(outcome.exitCode, 2) << outcome.output;
    EXPECT_THAT(outcome.output, HasSubstr("check.seq: 3行目: 時間「soon」が読めません"));
    EXPECT_EQ(StopFarEndAndReadItsRecord(), "");
}

TEST_F(RunnerProgramTest, StoredTextsAndTheLineComeFromTarvikIni) {
    // The doubled backslashes put the characters \r\n into the stored text as escapes, while the
    // single ones end the lines of the file.
    std::ofstream(dir_ / "Tarvik.ini", std::ios::binary)
        << "[Device]\r\nPort=" << kPort << "\r\nBaudRate=12\r\n[Memory]\r\nMemory2=M2\\r\\n\r\n";
    StartFarEnd({"--echo"});
    // The sequence has no port line, so reaching the far end at all shows that the port came from
    // the settings file.
    const Outcome outcome = RunSequence("send-memory 2\nexpect M2\\r\\n within 5s\n");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
}

// One encoding with the bytes it gives the two sample words.
struct EncodingRun {
    const char* encoding;  // as Tarvik.ini names it
    std::string nihon;     // 日本
    std::string test;      // テスト
};

// Google Test finds this through the namespace of the type and prints the encoding's name instead
// of the raw bytes of the struct.
void PrintTo(const EncodingRun& run, std::ostream* os) {
    *os << run.encoding;
}

class RunnerEncodingTest : public RunnerProgramTest,
                           public testing::WithParamInterface<EncodingRun> {};

// The far end echoes, so each expect also sees the bytes the step before sent.
TEST_P(RunnerEncodingTest, TypedCharactersGoOutInTheEncodingOfTarvikIni) {
    const EncodingRun& run = GetParam();
    // The stored text is written in CP932 whatever Encoding says: 83 65 83 58 83 67 is テスト. The
    // runner therefore has to convert it, while the \x02 before it is an escape and names one
    // byte.
    std::ofstream(dir_ / "Tarvik.ini", std::ios::binary)
        << "[Device]\r\nPort=" << kPort
        << "\r\n[Memory]\r\nMemory1=\\x02\x83\x65\x83\x58\x83\x67\r\n"
        << "[Text]\r\nEncoding=" << run.encoding << "\r\n";
    StartFarEnd({"--echo"});
    const Outcome outcome = RunSequence(
        "send 日本\\r\n"
        "expect 日本\\r within 5s\n"
        "send-memory 1\n"
        "expect \\x02テスト within 5s\n");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    EXPECT_EQ(StopFarEndAndReadItsRecord(), run.nihon + "\r\x02" + run.test);
}

INSTANTIATE_TEST_SUITE_P(Encodings, RunnerEncodingTest,
                         testing::Values(EncodingRun{"UTF-8", "\xE6\x97\xA5\xE6\x9C\xAC",
                                                     "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},
                                         EncodingRun{"EUC-JP", "\xC6\xFC\xCB\xDC",
                                                     "\xA5\xC6\xA5\xB9\xA5\xC8"}),
                         [](const testing::TestParamInfo<EncodingRun>& tested) {
                             // Test names may not contain a hyphen, so the encoding names cannot
                             // be used as they are. The std::string makes this a comparison of
                             // text and not of pointers.
                             return tested.param.encoding == std::string("UTF-8") ? "Utf8"
                                                                                  : "EucJp";
                         });

}  // namespace
}  // namespace tarvik::run
