// Where the folder takes no new file, a save rewrites the file where it is.
// Killed before any of the writes, cuts, flushes and removals of that
// rewrite, of its journal and of its file, at any size of the file, the next
// read sees the old or the new content, byte for byte, and no journal is
// left. Run as an ordinary user, since root may write every folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string>
#include <tuple>

#include "ChildProcess.h"
#include "FileCallWatch.h"
#include "SaveFixtures.h"
#include "platform/profile/RewriteJournal.h"
#include "support/TempFolder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using testutil::FileCall;
using testutil::KillPoint;
using testutil::Values;

struct FileSize {
    const char* name;
    std::size_t otherLines;  // bytes of other programs' lines before the keys
};

enum class Left { Old, New };

struct Step {
    const char* name;
    FileCall call;
    enum Target { Journal, File, Anything } target;
    enum Which { First, Middle, Last, Never } which;
    Left left;
};

constexpr FileSize kSizes[] = {{"OneWrite", 1000}, {"200kB", 200 * 1000}, {"3MB", 3 * 1000 * 1000}};

// Up to the journal's last write the file is untouched; from the journal's
// flush on (its content complete, on the disk or in the system's cache) the
// next read finishes the rewrite.
constexpr Step kSteps[] = {
    {"JournalFirstWrite", FileCall::Write, Step::Journal, Step::First, Left::Old},
    {"JournalMiddleWrite", FileCall::Write, Step::Journal, Step::Middle, Left::Old},
    {"JournalLastWrite", FileCall::Write, Step::Journal, Step::Last, Left::Old},
    {"JournalFlush", FileCall::Flush, Step::Journal, Step::First, Left::New},
    {"FileFirstWrite", FileCall::Write, Step::File, Step::First, Left::New},
    {"FileMiddleWrite", FileCall::Write, Step::File, Step::Middle, Left::New},
    {"FileLastWrite", FileCall::Write, Step::File, Step::Last, Left::New},
    {"FileCut", FileCall::Cut, Step::File, Step::First, Left::New},
    {"FileFlush", FileCall::Flush, Step::File, Step::Last, Left::New},
    {"JournalRemoval", FileCall::Remove, Step::Anything, Step::First, Left::New},
    {"NotKilled", FileCall::Write, Step::File, Step::Never, Left::New},
};

void PrintTo(const FileSize& size, std::ostream* out) {
    *out << size.name;
}

void PrintTo(const Step& step, std::ostream* out) {
    *out << step.name;
}

std::string Joined(const Values& values) {
    return std::accumulate(
        values.begin(), values.end(), std::string(),
        [](std::string all, const std::string& value) { return std::move(all) + value + "\n"; });
}

// The "lines of other programs": comment lines before the sections the
// window writes, so that the keys come last and a file cut between the new
// and the old content reads as a mixture of both sets.
std::string OtherLines(std::size_t bytes) {
    std::string lines = "[Other]\r\n";
    while (lines.size() < bytes) lines += std::string(78, ';') + "\r\n";
    return lines;
}

class InPlaceKill : public ::testing::TestWithParam<std::tuple<FileSize, Step>> {
  protected:
    InPlaceKill() {
        fs::create_directories(program_);
        fs::create_directories(journals_);
        testutil::OpenToChildUser(folder_.path());
        for (const fs::path& path : {program_, config_, journals_}) testutil::GiveToChildUser(path);
        if (const char* before = std::getenv("XDG_CONFIG_HOME")) configBefore_ = before;
        ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        testutil::WriteBytes(file_, OtherLines(std::get<FileSize>(GetParam()).otherLines));
        testutil::Save(file_, oldSet_);
        testutil::GiveToChildUser(file_);
        oldBytes_ = testutil::ReadBytes(file_);
    }
    ~InPlaceKill() override {
        if (configBefore_) {
            ::setenv("XDG_CONFIG_HOME", configBefore_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }

    // Where the step is, from the calls of a save that ran to its end.
    KillPoint PointOf(const Step& step, const testutil::FileCallCounts& counts) const {
        const fs::path file = step.target == Step::File      ? fs::canonical(file_)
                              : step.target == Step::Journal ? Journal()
                                                             : fs::path();
        const auto found = counts.find({step.call, file});
        const int count = found == counts.end() ? 0 : found->second;
        const int index = step.which == Step::First    ? 1
                          : step.which == Step::Middle ? (count + 1) / 2
                                                       : count;
        return {step.call, file, index};
    }

    int WritesTo(const fs::path& file, const testutil::FileCallCounts& counts) const {
        const auto found = counts.find({FileCall::Write, file});
        return found == counts.end() ? 0 : found->second;
    }

    fs::path Journal() const { return fs::canonical(journals_) / profile::JournalName(file_); }

    testutil::TempFolder folder_;
    fs::path program_ = folder_.path() / "program";
    fs::path config_ = folder_.path() / "config";
    fs::path journals_ = config_ / "tarvik";
    fs::path file_ = program_ / "Tarvik.ini";
    Values oldSet_ = testutil::MakeSet(0, 20);
    Values newSet_ = testutil::MakeSet(1, 10);
    std::string oldBytes_;
    std::optional<std::string> configBefore_;
};

TEST_P(InPlaceKill, TheNextReadSeesTheOldOrTheNewContent) {
    const auto& [size, step] = GetParam();
    const auto save = [&] { testutil::Save(file_, newSet_); };
    const testutil::ReadOnlyFolder readOnly(program_);

    const testutil::WatchedRun whole = testutil::RunWatched(save, std::nullopt);
    ASSERT_TRUE(whole.exitedOk);
    const std::string newBytes = testutil::ReadBytes(file_);
    ASSERT_LT(newBytes.size(), oldBytes_.size());
    if (size.otherLines > 100 * 1000) {
        // Several writes, so that the first, a middle and the last differ.
        ASSERT_GE(WritesTo(fs::canonical(file_), whole.counts), 3);
        ASSERT_GE(WritesTo(Journal(), whole.counts), 3);
    }

    testutil::WriteBytes(file_, oldBytes_);
    if (step.which != Step::Never) {
        const KillPoint point = PointOf(step, whole.counts);
        ASSERT_GT(point.index, 0) << "the save made no such call";
        ASSERT_TRUE(testutil::RunWatched(save, point).killed) << "no kill at " << step.name;
    } else {
        ASSERT_TRUE(testutil::RunWatched(save, std::nullopt).exitedOk);
    }

    const Values& expectedSet = step.left == Left::Old ? oldSet_ : newSet_;
    EXPECT_EQ(testutil::RunAsUser([&] { return Joined(testutil::Load(file_)); }),
              Joined(expectedSet));
    EXPECT_EQ(testutil::ReadBytes(file_), step.left == Left::Old ? oldBytes_ : newBytes);
    EXPECT_TRUE(fs::is_empty(journals_)) << "a journal is left";
    EXPECT_TRUE(testutil::OnlyTheFile(file_));
}

INSTANTIATE_TEST_SUITE_P(SizesAndSteps, InPlaceKill,
                         ::testing::Combine(::testing::ValuesIn(kSizes),
                                            ::testing::ValuesIn(kSteps)),
                         [](const ::testing::TestParamInfo<std::tuple<FileSize, Step>>& param) {
                             return std::string(std::get<FileSize>(param.param).name) + "_" +
                                    std::get<Step>(param.param).name;
                         });

}  // namespace
}  // namespace tarvik
