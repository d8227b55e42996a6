// A save killed at any moment leaves the old or the new complete set of
// settings, never a mixture, and the next save leaves no temporary file;
// also where the folder takes no new file and the file is rewritten in place,
// killed between each two of its steps.
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "platform/profile/IniFile.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

struct Key {
    const char* section;
    const char* name;
};

// The keys the window saves.
constexpr std::array<Key, 13> kKeys{{{"Device", "Port"},
                                     {"Device", "BaudRate"},
                                     {"Device", "Parity"},
                                     {"Device", "ByteSize"},
                                     {"Device", "StopBits"},
                                     {"Device", "CTSFlow"},
                                     {"Device", "DSRFlow"},
                                     {"Device", "RTSControl"},
                                     {"Device", "DTRControl"},
                                     {"Memory", "Memory1"},
                                     {"Memory", "Memory2"},
                                     {"Memory", "Memory3"},
                                     {"Memory", "Memory4"}}};

using Values = std::vector<std::string>;

// Two sets in which every key differs; each value holds about `width`
// characters per key position.
Values MakeSet(int which, std::size_t width = 100) {
    Values values;
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        values.push_back(std::to_string(which * 100 + static_cast<int>(i)) +
                         std::string(i * width, which == 0 ? 'o' : 'n'));
    }
    return values;
}

void Save(const fs::path& file, const Values& values) {
    TIniFile ini(file);
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        ini.WriteString(kKeys[i].section, kKeys[i].name, values[i]);
    }
    ini.UpdateFile();
}

Values Load(const fs::path& file) {
    const TIniFile ini(file);
    Values values;
    for (const Key& key : kKeys) values.push_back(ini.ReadString(key.section, key.name, "?"));
    return values;
}

bool OnlyTheFile(const fs::path& file) {
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        if (entry.path() != file) return false;
    }
    return true;
}

// A child that saves the two sets in turn until it is killed; it reports
// through the pipe once it runs.
pid_t StartSavingChild(const fs::path& file, const Values& a, const Values& b) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
        for (bool first = true;; first = !first) Save(file, first ? b : a);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool started = child > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    return started ? child : -1;
}

// The longest of a few runs of a child that saves once, from its start to
// its end: the span in which the kills are spread.
std::chrono::microseconds ChildSaveSpan(const fs::path& file, const Values& values) {
    std::chrono::microseconds longest{0};
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            Save(file, values);
            ::_exit(0);
        }
        ::waitpid(child, nullptr, 0);
        longest = std::max(longest, std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now() - start));
    }
    return longest;
}

// Stops the saving child at a moment its temporary file exists and kills it
// there, so that this kill certainly hits a save between creating and
// renaming its file.
::testing::AssertionResult KillWhileTemporaryExists(pid_t child, const fs::path& file) {
    const bool placed = testsupport::WaitUntil(
        [&] {
            if (OnlyTheFile(file)) return false;
            ::kill(child, SIGSTOP);
            ::waitpid(child, nullptr, WUNTRACED);
            if (!OnlyTheFile(file)) return true;
            ::kill(child, SIGCONT);
            return false;
        },
        [] {});
    if (::kill(child, SIGKILL) != 0) return ::testing::AssertionFailure() << "kill failed";
    if (!placed) return ::testing::AssertionFailure() << "never saw the temporary file";
    return ::testing::AssertionSuccess();
}

TEST(SaveKilled, LeavesTheOldOrTheNewSetAndTheNextSaveLeavesNoTemporaryFile) {
    constexpr int kTries = 200;
    // Every so many kills is placed while the temporary file exists; the
    // others are spread evenly over a save.
    constexpr int kPlacedEvery = 4;
    const testutil::TempFolder folder;
    const fs::path file = folder.path() / "Tarvik.ini";
    // Lines of other programs make each save long enough to be hit mid-way.
    const std::string others = "[Other]\r\n" + std::string(256 * 1024, ';') + "\r\n";
    testutil::WriteBytes(file, others);
    const Values oldSet = MakeSet(0);
    const Values newSet = MakeSet(1);
    Save(file, oldSet);

    const auto span = ChildSaveSpan(file, oldSet);
    int leftTemporary = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const pid_t child = StartSavingChild(file, oldSet, newSet);
        ASSERT_GT(child, 0);
        if (attempt % kPlacedEvery == 0) {
            ASSERT_TRUE(KillWhileTemporaryExists(child, file)) << "kill " << attempt;
        } else {
            std::this_thread::sleep_for(span * attempt / kTries);
            ASSERT_EQ(::kill(child, SIGKILL), 0);
        }
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);

        const Values found = Load(file);
        ASSERT_TRUE(found == oldSet || found == newSet) << "mixed set after kill " << attempt;
        EXPECT_EQ(testutil::ReadBytes(file).substr(0, others.size()), others);
        if (!OnlyTheFile(file)) ++leftTemporary;

        Save(file, oldSet);
        ASSERT_TRUE(OnlyTheFile(file)) << "temporary file left after kill " << attempt;
    }
    std::cout << leftTemporary << " of " << kTries << " kills left a temporary file\n";
}

// Takes the write permission of a folder away while it lives, so that the
// folder can be removed again afterwards.
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(fs::path folder) : folder_(std::move(folder)) {
        fs::permissions(folder_, kWrite, fs::perm_options::remove);
    }
    ~ReadOnlyFolder() { fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::add); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  private:
    static constexpr fs::perms kWrite =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::path folder_;
};

// From here on the process is killed the moment it makes the system call
// numbered syscall: a kill placed exactly between two steps of a save.
bool KillAtSystemCall(long syscall) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(syscall), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    const rlimit noCore{0, 0};
    return ::setrlimit(RLIMIT_CORE, &noCore) == 0 &&
           ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

struct InPlaceKill {
    const char* name;
    long syscall;  // -1: the save runs to its end
    enum Left { Old, NewWithOldTail, New } left;
};

void PrintTo(const InPlaceKill& kill, std::ostream* out) {
    *out << kill.name;
}

class SaveKilledInPlace : public ::testing::TestWithParam<InPlaceKill> {};

// The folder refuses new files, so the save writes the file where it is: the
// new, shorter content over the old, then the tail cut, then the disk
// flushed. Killed before each of these steps, the file holds the old
// content, the new one followed by the old one's tail (which reads as the
// new set: the first of two equal keys is the one read), or the new one;
// never an empty or cut-short file.
TEST_P(SaveKilledInPlace, LeavesTheOldOrTheNewSetNeverAShortenedFile) {
    const InPlaceKill& kill = GetParam();
    const testutil::TempFolder folder;
    const fs::path file = folder.path() / "Tarvik.ini";
    const Values longSet = MakeSet(0, 20);
    const Values shortSet = MakeSet(1, 10);
    Save(file, shortSet);
    const std::string shortBytes = testutil::ReadBytes(file);
    Save(file, longSet);
    const std::string longBytes = testutil::ReadBytes(file);
    ASSERT_LT(shortBytes.size(), longBytes.size());
    fs::permissions(file, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                             fs::perms::others_exec));
    testutil::OpenToChildUser(folder.path());
    const ReadOnlyFolder readOnly(folder.path());

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!testutil::BecomeChildUser() ||
            (kill.syscall >= 0 && !KillAtSystemCall(kill.syscall))) {
            ::_exit(2);
        }
        Save(file, shortSet);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (kill.syscall >= 0) {
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not killed at " << kill.name;
    } else {
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const std::string expected = kill.left == InPlaceKill::Old ? longBytes
                                 : kill.left == InPlaceKill::New
                                     ? shortBytes
                                     : shortBytes + longBytes.substr(shortBytes.size());
    EXPECT_EQ(testutil::ReadBytes(file), expected);
    EXPECT_EQ(Load(file), kill.left == InPlaceKill::Old ? longSet : shortSet);
    EXPECT_TRUE(OnlyTheFile(file));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SaveKilledInPlace,
    ::testing::Values(InPlaceKill{"BeforeTheWrite", SYS_write, InPlaceKill::Old},
                      InPlaceKill{"BeforeTheCut", SYS_ftruncate, InPlaceKill::NewWithOldTail},
                      InPlaceKill{"BeforeTheFlush", SYS_fsync, InPlaceKill::New},
                      InPlaceKill{"NotKilled", -1, InPlaceKill::New}),
    [](const ::testing::TestParamInfo<InPlaceKill>& param) {
        return std::string(param.param.name);
    });

}  // namespace
}  // namespace tarvik
