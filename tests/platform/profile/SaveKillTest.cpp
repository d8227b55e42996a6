// A save killed at any moment leaves the old or the new complete set of
// settings, never a mixture, and the next save leaves no temporary file.
// (Where the folder takes no new file: InPlaceKillTest.cpp.)
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "SaveFixtures.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

using testutil::Load;
using testutil::MakeSet;
using testutil::OnlyTheFile;
using testutil::Save;
using testutil::Values;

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

}  // namespace
}  // namespace tarvik
