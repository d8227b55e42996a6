/*
 * Checks temporary files that have no name in their folder, and the choice of folders for them.
 * Two tests give CreateTempFile a list of folders and look at what it returns and leaves on disk.
 * The last checks the list that TempFileFolders builds from the environment, which
 * ScopedEnvironment sets and puts back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/tempfile/TempFile.h"
#include "support/TempFolder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

TEST(TempFile, ReadsBackWhatWasWrittenAndLeavesNoNameBehind) {
    testutil::TempFolder folder;
    auto file = CreateTempFile({folder.path()});
    ASSERT_TRUE(file);
    const Bytes first = {0x00, 0x41, 0xFF};
    const Bytes second = {0x0D, 0x0A};
    ASSERT_EQ(file->Write(0, first), TempFileFault::None);
    ASSERT_EQ(file->Write(3, second), TempFileFault::None);
    Bytes back(5);
    ASSERT_TRUE(file->Read(0, back));
    EXPECT_EQ(back, (Bytes{0x00, 0x41, 0xFF, 0x0D, 0x0A}));
    Bytes beyond(3);
    // The file holds bytes 0 to 4, so of the three asked for from 4 on only one exists; a partly
    // filled read counts as a failure.
    EXPECT_FALSE(file->Read(4, beyond));
    // The file is still open here, so its name is gone before it is closed.
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(TempFile, TakesTheFirstFolderThatWorksAndMakesAMissingOne) {
    testutil::TempFolder folder;
    const fs::path missing = folder.path() / "cache" / "tarvik";
    // /dev/null is a device, so no folder can be made below it, not even by root.
    EXPECT_TRUE(CreateTempFile({"/dev/null/not-a-folder", missing}));
    EXPECT_TRUE(fs::is_directory(missing));
    EXPECT_FALSE(CreateTempFile({"/dev/null/not-a-folder"}));
    EXPECT_FALSE(CreateTempFile({}));
}

// Sets an environment variable for the length of a test.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        // Copied into a string, because the pointer from getenv may not survive the next setenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(TempFileFolders, TmpdirFirstThenTheUsersCacheFolder) {
    const struct {
        const char* tmpdir;
        const char* cache;
        std::vector<fs::path> folders;
    } cases[] = {
        {"/var/tmp/x", "/c", {"/var/tmp/x", "/c/tarvik"}},
        {"/var/tmp/x", nullptr, {"/var/tmp/x", "/home/u/.cache/tarvik"}},
        {nullptr, nullptr, {"/home/u/.cache/tarvik"}},
        {"", "", {"/home/u/.cache/tarvik"}},
    };
    ScopedEnvironment home("HOME", "/home/u");
    for (const auto& c : cases) {
        // Both are undone at the end of each round, so no case sees the values of the one before.
        // An empty value must act like an unset one.
        ScopedEnvironment tmpdir("TMPDIR", c.tmpdir);
        ScopedEnvironment cache("XDG_CACHE_HOME", c.cache);
        EXPECT_EQ(TempFileFolders(), c.folders) << (c.tmpdir ? c.tmpdir : "(unset)");
    }
}

}  // namespace
}  // namespace tarvik
