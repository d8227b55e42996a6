/*
 * Checks how WritePrivateProfileString changes one key in a file and what becomes of the rest of
 * it. The parameterised suite compares the whole file before and after a single write. The fixture
 * after it looks at the file system side: refused names and values, permissions, symbolic links,
 * writes that break off, leftover temporary files and places where no file can be written. Where a
 * write must fail, the tests ask for a false result and also check what is on disk. Some tests are
 * POSIX only, since they use fork, umask and process limits.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include "platform/profile/PrivateProfile.h"
#include "support/TempFolder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

struct WriteCase {
    std::string_view name;
    std::optional<std::string_view> before;  // nothing: no file
    std::string_view section;
    std::string_view key;
    std::string_view value;
    // The complete file expected, so an unwanted change in any other line shows up too.
    std::string_view after;
};

class PrivateProfileWrite : public ::testing::TestWithParam<WriteCase> {
  protected:
    testutil::TempFolder folder_;
};

TEST_P(PrivateProfileWrite, UpdatesTheFile) {
    const WriteCase& c = GetParam();
    const auto file = folder_.path() / "Tarvik.ini";
    // No file and an empty file are separate starting points, though both end with the same
    // content.
    if (c.before) testutil::WriteBytes(file, *c.before);
    // Ends the test on failure, as the content is worth comparing only after a successful write.
    ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, file));
    EXPECT_EQ(testutil::ReadBytes(file), c.after);
}

// A new key goes after the section's last line that is neither blank nor a comment, so comments
// leading up to the next section stay next to it. A changed line is written anew as key=value in
// the file's spelling: "  PORT = 1  " set to 7 becomes "PORT=7". Lines ending in LF get CRLF, and
// a last line without an end gets one. The value itself is stored raw, outer blanks and quotes
// included.
INSTANTIATE_TEST_SUITE_P(
    Rules, PrivateProfileWrite,
    ::testing::Values(
        WriteCase{"MissingFileIsCreated", std::nullopt, "Device", "Port", "1",
                  "[Device]\r\nPort=1\r\n"},
        WriteCase{"EmptyFile", "", "Device", "Port", "1", "[Device]\r\nPort=1\r\n"},
        WriteCase{"ValueReplacedInItsLine", "; top\r\n[Device]\r\nPort=1\r\nByteSize=8\r\n",
                  "Device", "Port", "5", "; top\r\n[Device]\r\nPort=5\r\nByteSize=8\r\n"},
        WriteCase{"ReplacedLineKeepsTheFilesSpellingAndLfBecomesCrlf",
                  "[device]\n  PORT = 1  \nx=2\n", "Device", "Port", "7",
                  "[device]\r\nPORT=7\r\nx=2\r\n"},
        WriteCase{"NewKeyAtTheEndOfItsSection", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "z", "3",
                  "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
        WriteCase{"NewKeyInEmptySection", "[A]\r\n[B]\r\n", "a", "k", "v", "[A]\r\nk=v\r\n[B]\r\n"},
        WriteCase{"NewKeyBeforeTrailingComment", "[A]\r\nx=1\r\n; about B\r\n[B]\r\n", "A", "z",
                  "3", "[A]\r\nx=1\r\nz=3\r\n; about B\r\n[B]\r\n"},
        WriteCase{"NewKeyInLastSection", "[A]\r\nx=1", "A", "z", "3", "[A]\r\nx=1\r\nz=3\r\n"},
        WriteCase{"NewKeyGoesToTheFirstOfRepeatedSections", "[A]\r\nx=1\r\n[B]\r\n[A]\r\ny=2\r\n",
                  "A", "z", "3", "[A]\r\nx=1\r\nz=3\r\n[B]\r\n[A]\r\ny=2\r\n"},
        WriteCase{"KeyOfRepeatedSectionReplacedWhereItIs", "[A]\r\nx=1\r\n[A]\r\ny=2\r\n", "A", "y",
                  "3", "[A]\r\nx=1\r\n[A]\r\ny=3\r\n"},
        WriteCase{"NewSectionAtTheEnd", "[A]\r\nx=1\r\n", "B", "y", "2",
                  "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
        WriteCase{"NewSectionAfterLastLineWithoutLineEnd", "[A]\r\nx=1", "B", "y", "2",
                  "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
        WriteCase{"CommentsAndUnknownLinesKept",
                  "junk\r\n#hash\r\n[A]\r\nnoequals\r\n; c=d\r\n\r\n", "A", "k", "v",
                  "junk\r\n#hash\r\n[A]\r\nnoequals\r\nk=v\r\n; c=d\r\n\r\n"},
        WriteCase{"CommentedKeyIsNotReplaced", "[A]\r\n;k=1\r\n", "A", "k", "2",
                  "[A]\r\nk=2\r\n;k=1\r\n"},
        WriteCase{"FirstOfRepeatedKeysReplaced", "[A]\r\nk=1\r\nk=2\r\n", "A", "k", "9",
                  "[A]\r\nk=9\r\nk=2\r\n"},
        WriteCase{"BlanksAndQuotesStoredRaw", "[M]\r\n", "M", "m", "  \"v\"  ",
                  "[M]\r\nm=  \"v\"  \r\n"},
        WriteCase{"EmptyValue", "[M]\r\nm=x\r\n", "M", "m", "", "[M]\r\nm=\r\n"},
        WriteCase{"RawEightBitBytesAndNul", std::nullopt, "M", "m", "\x95\x5c\0\xff"sv,
                  "[M]\r\nm=\x95\x5c\0\xff\r\n"sv},
        WriteCase{"OtherBytesOfTheFileKept", "[A]\r\nx=\0\x81\r\n"sv, "B", "y", "1",
                  "[A]\r\nx=\0\x81\r\n[B]\r\ny=1\r\n"sv}),
    [](const ::testing::TestParamInfo<WriteCase>& param) { return std::string(param.param.name); });

class PrivateProfileWriteFile : public ::testing::Test {
  protected:
    // Only the settings file, no temporary file left beside it.
    void ExpectOnlyTheFileInTheFolder() {
        // An empty folder passes as well, so the tests that call this check the file itself
        // separately.
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            EXPECT_EQ(entry.path().filename(), file_.filename());
        }
    }

    testutil::TempFolder folder_;
    // Uses folder_, which therefore has to be declared above it.
    fs::path file_ = folder_.path() / "Tarvik.ini";
};

TEST_F(PrivateProfileWriteFile, ValueReadsBackAsWrittenExceptBlanksAndQuotes) {
    // Backslash and letter pairs, four characters in all. They come back as they are: nothing on
    // the way turns them into a line end.
    ASSERT_TRUE(WritePrivateProfileString("Memory", "Memory1", "\\r\\n", file_));
    // The file keeps the blanks and quotes; the read trims the blanks, then drops the quotes,
    // leaving AT.
    ASSERT_TRUE(WritePrivateProfileString("Memory", "Memory2", " 'AT' ", file_));
    EXPECT_EQ(GetPrivateProfileString("Memory", "Memory1", "", file_), "\\r\\n");
    EXPECT_EQ(GetPrivateProfileString("Memory", "Memory2", "", file_), "AT");
    ExpectOnlyTheFileInTheFolder();
}

TEST_F(PrivateProfileWriteFile, RefusesWhatWouldNotReadBack) {
    testutil::WriteBytes(file_, "[A]\r\nx=1\r\n");
    struct Refused {
        std::string_view section, key, value;
    };
    // Each of these would be read back as something else. A line break in the value would add a
    // line, here the key y; "A]" would end at its first bracket and name section A; "x=y" would be
    // key x with a longer value; "[x]" would open a section, ";x" would be a comment, and a key of
    // blanks trims to nothing.
    for (const Refused& r :
         {Refused{"A", "x", "1\r\ny=2"}, Refused{"A", "x", "1\n"}, Refused{"A\r\n[B", "x", "1"},
          Refused{"A]", "x", "1"}, Refused{"A", "x=y", "1"}, Refused{"A", "", "1"},
          Refused{"A", " \t", "1"}, Refused{"A", "[x]", "1"}, Refused{"A", ";x", "1"},
          Refused{"A", "x\ny", "1"}}) {
        // The output names the entry, since one loop covers the whole list.
        EXPECT_FALSE(WritePrivateProfileString(r.section, r.key, r.value, file_))
            << r.section << "/" << r.key << "=" << r.value;
    }
    EXPECT_EQ(testutil::ReadBytes(file_), "[A]\r\nx=1\r\n");
}

TEST_F(PrivateProfileWriteFile, KeepsThePermissionBits) {
    testutil::WriteBytes(file_, "[A]\r\nx=1\r\n");
    // Differs from what a new file gets under the common mask 022 (0640 against 0644), so a
    // replacement file that did not take over the old bits would be noticed.
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(WritePrivateProfileString("A", "x", "2", file_));
    EXPECT_EQ(fs::status(file_).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

#ifndef _WIN32
TEST_F(PrivateProfileWriteFile, NewFileGetsTheUsualPermissions) {
    // The mask belongs to the whole process and decides a new file's bits: 0666 without 022 gives
    // 0644. It is put back before the assertion, which may leave the function early.
    const mode_t mask = ::umask(022);
    const bool written = WritePrivateProfileString("A", "x", "1", file_);
    ::umask(mask);
    ASSERT_TRUE(written);
    EXPECT_EQ(fs::status(file_).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                   fs::perms::group_read | fs::perms::others_read);
}

// A write that breaks off half-way (here: the file size limit is hit, as on
// a full disk) leaves the old file whole. Run in a child process, since the
// limit holds for the whole process.
TEST_F(PrivateProfileWriteFile, BrokenOffWriteLeavesTheOldFile) {
    // 2012 bytes, below the limit of 4096 set in the child. With the 8000-byte value the new
    // content would be 10011 bytes, so writing it out has to fail part of the way through.
    const std::string old = "[A]\r\nx=1\r\n" + std::string(2000, ';') + "\r\n";
    testutil::WriteBytes(file_, old);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process. Ignored, it lets the write call fail with an
        // error that the function can report by returning false.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The child leaves by _exit, so it runs no destructors and no GoogleTest reporting; the
        // temporary folder and the result belong to the parent. Exit code 0 stands for the
        // expected failure.
        const bool written = WritePrivateProfileString("A", "x", std::string(8000, 'v'), file_);
        ::_exit(written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only after a normal exit; a child ended by a signal stops the
    // test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail";
    EXPECT_EQ(testutil::ReadBytes(file_), old);
    // The part-written temporary file must also be gone, removed by the failing call itself.
    ExpectOnlyTheFileInTheFolder();
}
#endif

// A link stays a link and its target holds the settings: an existing
// target, one not created yet, and a chain of relative links.
TEST_F(PrivateProfileWriteFile, SymbolicLinkStaysALinkToTheUpdatedFile) {
    const fs::path target = folder_.path() / "real.ini";
    testutil::WriteBytes(target, "[A]\r\nx=1\r\n");
    fs::create_symlink(target, file_);
    ASSERT_TRUE(WritePrivateProfileString("A", "x", "2", file_));
    // Renaming a new file onto the link's own path would replace the link with a plain file, so
    // the link has to be followed first.
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(testutil::ReadBytes(target), "[A]\r\nx=2\r\n");
}

TEST_F(PrivateProfileWriteFile, DanglingSymbolicLinkGetsItsTargetCreated) {
    fs::create_directory(folder_.path() / "settings");
    // A relative target counts from the folder of the link, not from the current folder. The chain
    // runs from Tarvik.ini to settings/middle.ini and then to settings/real.ini; resolved from the
    // outer folder, the last step would end at the wrong place.
    fs::create_symlink("settings/middle.ini", file_);
    fs::create_symlink("real.ini", folder_.path() / "settings" / "middle.ini");
    ASSERT_TRUE(WritePrivateProfileString("A", "x", "1", file_));
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_TRUE(fs::is_symlink(folder_.path() / "settings" / "middle.ini"));
    EXPECT_EQ(testutil::ReadBytes(folder_.path() / "settings" / "real.ini"), "[A]\r\nx=1\r\n");
}

TEST_F(PrivateProfileWriteFile, LinkLoopIsNotWritten) {
    // The two links point at each other, so following them reaches no file. The call has to give
    // up and return false rather than go on for ever.
    fs::create_symlink("other.ini", file_);
    fs::create_symlink("Tarvik.ini", folder_.path() / "other.ini");
    EXPECT_FALSE(WritePrivateProfileString("A", "x", "1", file_));
    EXPECT_TRUE(fs::is_symlink(file_));
}

#ifndef _WIN32
// A process that has ended, by its id.
pid_t EndedProcess() {
    // The child ends at once and is then waited for. Until that wait it would remain as a zombie,
    // whose id still counts as existing; afterwards the id names no process unless the system
    // hands it out again.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Temporary files of a save that was killed are removed by the next save;
// those of a live process and files of other names stay.
TEST_F(PrivateProfileWriteFile, NextSaveRemovesTemporaryFilesOfEndedProcesses) {
    const std::string dead = std::to_string(EndedProcess());
    // The parent of the test process: alive during the test, and not the process doing the save,
    // so the check cannot rest on comparing with the own id.
    const std::string live = std::to_string(::getppid());
    // The pattern is a dot, the file's name, a process id, a number and "tmp". Two numbers are
    // used, as one process may leave several files.
    const std::vector<std::string> stale{".Tarvik.ini." + dead + ".0.tmp",
                                         ".Tarvik.ini." + dead + ".17.tmp"};
    // Each name misses the pattern for one reason: a live process, no id and number, a letter in
    // place of the number, another settings file, no leading dot. Removing any of them could
    // destroy a file that is still in use or belongs to something else.
    const std::vector<std::string> kept{
        ".Tarvik.ini." + live + ".0.tmp", ".Tarvik.ini.tmp", ".Tarvik.ini." + dead + ".x.tmp",
        ".Other.ini." + dead + ".0.tmp", "Tarvik.ini." + dead + ".0.tmp"};
    for (const auto& name : stale) testutil::WriteBytes(folder_.path() / name, "half");
    for (const auto& name : kept) testutil::WriteBytes(folder_.path() / name, "other");
    // One successful save does the clearing; no separate call is needed.
    ASSERT_TRUE(WritePrivateProfileString("A", "x", "1", file_));
    for (const auto& name : stale) EXPECT_FALSE(fs::exists(folder_.path() / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(folder_.path() / name)) << name;
}
#endif

// Root may write any file, so read-only is decided by the write permission
// bits: the file is not replaced, keeps its content and stays read-only.
TEST_F(PrivateProfileWriteFile, ReadOnlyFileIsLeftAlone) {
    testutil::WriteBytes(file_, "[A]\r\nx=1\r\n");
    const fs::perms readOnly =
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(file_, readOnly);
    EXPECT_FALSE(WritePrivateProfileString("A", "x", "2", file_));
    EXPECT_EQ(testutil::ReadBytes(file_), "[A]\r\nx=1\r\n");
    // A file made writable for the update, or replaced by a new one, would show here even if its
    // content were right.
    EXPECT_EQ(fs::status(file_).permissions(), readOnly);
    ExpectOnlyTheFileInTheFolder();
}

TEST_F(PrivateProfileWriteFile, FailsWhereNoFileCanBe) {
    // Two parents that cannot hold the file: this plain file, and a folder that does not exist.
    testutil::WriteBytes(folder_.path() / "plain", "x");
    EXPECT_FALSE(WritePrivateProfileString("A", "x", "1", folder_.path() / "plain" / "Tarvik.ini"));
    EXPECT_FALSE(
        WritePrivateProfileString("A", "x", "1", folder_.path() / "missing" / "Tarvik.ini"));
    // Missing folders are not created on the way, and the failed call leaves none behind.
    EXPECT_FALSE(fs::exists(folder_.path() / "missing"));
    EXPECT_EQ(testutil::ReadBytes(folder_.path() / "plain"), "x");
}

TEST_F(PrivateProfileWriteFile, FolderInPlaceOfTheFileIsLeftAlone) {
    fs::create_directory(file_);
    // The content shows that the folder was neither emptied nor replaced by the attempt.
    testutil::WriteBytes(file_ / "inside", "x");
    EXPECT_FALSE(WritePrivateProfileString("A", "x", "1", file_));
    EXPECT_TRUE(fs::is_directory(file_));
    EXPECT_EQ(testutil::ReadBytes(file_ / "inside"), "x");
    // The folder bears the file's name, so it passes this check; a leftover temporary file beside
    // it would not.
    ExpectOnlyTheFileInTheFolder();
}

}  // namespace
}  // namespace tarvik
