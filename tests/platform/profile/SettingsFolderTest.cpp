// Where the settings live: beside the program for a copy the user may write
// to, else in the user's configuration folder. Each case runs in a child
// process as an ordinary user, since root may write every folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ChildProcess.h"
#include "platform/profile/IniFile.h"
#include "platform/profile/SettingsFolder.h"
#include "support/TempFolder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using profile::kSettingsFileName;
using profile::SettingsFolder;

enum class FileBeside { None, Writable, ReadOnly };
// Program is the program's own folder, ConfigHome is tarvik below XDG_CONFIG_HOME, and HomeConfig
// is .config/tarvik below HOME.
enum class Expected { Program, ConfigHome, HomeConfig };

struct FolderCase {
    std::string_view name;
    bool programFolderWritable;
    FileBeside file;
    const char* configHome;  // XDG_CONFIG_HOME, "/..." inside the test folder; null: unset
    Expected expected;
};

// Builds a program folder and a home folder inside one temporary folder. Each test first calls
// PrepareProgramFolder if the rights on the program folder matter to it, then runs the code under
// test through InUserSession.
class SettingsFolderTest : public ::testing::Test {
  protected:
    SettingsFolderTest() {
        fs::create_directories(program_);
        fs::create_directories(home_);
        testutil::GiveToChildUser(home_);
    }
    // This body runs before folder_ is destroyed, so the owner has full rights on the program
    // folder again when its contents are to be removed. The error_code form keeps a failure from
    // throwing out of the destructor.
    ~SettingsFolderTest() override {
        std::error_code error;
        fs::permissions(program_, fs::perms::owner_all, fs::perm_options::add, error);
    }

    // The file comes first and the folder's rights last, because a folder without write permission
    // would not take the new file.
    void PrepareProgramFolder(bool writable, FileBeside file) {
        const fs::path beside = program_ / kSettingsFileName;
        if (file != FileBeside::None) testutil::WriteBytes(beside, "[Device]\r\nPort=2\r\n");
        if (file == FileBeside::Writable) testutil::GiveToChildUser(beside);
        // Leaves read permission for the owner alone; a test whose child must read the file adds
        // the other read bits itself.
        if (file == FileBeside::ReadOnly) fs::permissions(beside, fs::perms::owner_read);
        if (writable) {
            testutil::GiveToChildUser(program_);
        } else {
            // Mode 0555: the folder can be listed and entered, but no entry can be added, renamed
            // or removed. A file already inside can still be written if its own rights allow it.
            fs::permissions(program_, fs::perms::owner_read | fs::perms::owner_exec |
                                          fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
        }
    }

    // Runs action as the child user with HOME and XDG_CONFIG_HOME set.
    std::optional<std::string> InUserSession(const char* configHome,
                                             const std::function<std::string()>& action) {
        // The environment is changed inside the child, so the test process keeps its own HOME and
        // XDG_CONFIG_HOME.
        return testutil::RunAsUser([&] {
            ::setenv("HOME", home_.c_str(), 1);
            // A value with a leading slash is put below the test folder, so "/home/config" names
            // config inside home_. Any other value, such as "config", is passed on unchanged to
            // show what a relative path does.
            if (configHome) {
                ::setenv("XDG_CONFIG_HOME",
                         configHome[0] == '/' ? (folder_.path().string() + configHome).c_str()
                                              : configHome,
                         1);
            } else {
                ::unsetenv("XDG_CONFIG_HOME");
            }
            return action();
        });
    }

    // Must stay the first member: the two paths below are built from it.
    testutil::TempFolder folder_;
    fs::path program_ = folder_.path() / "program";
    fs::path home_ = folder_.path() / "home";
};

// The parameter is added here and not in the base, so that the plain TEST_F cases can share the
// same fixture.
class SettingsFolderCases : public SettingsFolderTest,
                            public ::testing::WithParamInterface<FolderCase> {};

// The child sends the chosen folder back as text, and the comparison is made here in the test
// process.
TEST_P(SettingsFolderCases, PicksTheProgramFolderOnlyWhereTheUserMayWrite) {
    const FolderCase& c = GetParam();
    PrepareProgramFolder(c.programFolderWritable, c.file);
    const std::optional<std::string> folder =
        InUserSession(c.configHome, [&] { return SettingsFolder(program_).string(); });
    ASSERT_TRUE(folder);
    const fs::path expected = c.expected == Expected::Program      ? program_
                              : c.expected == Expected::ConfigHome ? home_ / "config" / "tarvik"
                                                                   : home_ / ".config" / "tarvik";
    EXPECT_EQ(fs::path(*folder), expected);
}

// A writable folder wins whatever the state of the file in it; in a read-only folder only a
// writable file keeps the settings beside the program. The last two rows show that an unset and a
// relative XDG_CONFIG_HOME both lead to .config below HOME.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFolderCases,
    ::testing::Values(
        FolderCase{"WritableFolder", true, FileBeside::None, "/home/config", Expected::Program},
        FolderCase{"WritableFileInWritableFolder", true, FileBeside::Writable, "/home/config",
                   Expected::Program},
        FolderCase{"WritableFileInReadOnlyFolder", false, FileBeside::Writable, "/home/config",
                   Expected::Program},
        FolderCase{"ReadOnlyFolder", false, FileBeside::None, "/home/config", Expected::ConfigHome},
        FolderCase{"ReadOnlyFileInReadOnlyFolder", false, FileBeside::ReadOnly, "/home/config",
                   Expected::ConfigHome},
        FolderCase{"ReadOnlyFileInWritableFolderStaysPortable", true, FileBeside::ReadOnly,
                   "/home/config", Expected::Program},
        FolderCase{"NoConfigHomeMeansHomeConfig", false, FileBeside::None, nullptr,
                   Expected::HomeConfig},
        FolderCase{"RelativeConfigHomeIsIgnored", false, FileBeside::None, "config",
                   Expected::HomeConfig}),
    [](const ::testing::TestParamInfo<FolderCase>& param) {
        // The names become part of the test names, so they must be unique and hold only letters,
        // digits and underscores.
        return std::string(param.param.name);
    });

// The whole road of an installed copy: the first save creates the user's
// folder (for the user only) and the next start reads from it.
TEST_F(SettingsFolderTest, ReadOnlyProgramFolderSavesToAndLoadsFromTheConfigFolder) {
    PrepareProgramFolder(false, FileBeside::None);
    const fs::path config = home_ / "config";
    const std::optional<std::string> port = InUserSession("/home/config", [&] {
        {
            const fs::path folder = SettingsFolder(program_);
            if (!profile::CreateSettingsFolder(folder)) return std::string("no folder");
            TIniFile ini(folder / kSettingsFileName);
            ini.WriteInteger("Device", "Port", 4);
            ini.UpdateFile();
        }
        // Asks for the folder again and opens a new TIniFile, as a second start would, so the 4
        // must come from the disk. The default of 1 would show that nothing was found.
        const TIniFile next(SettingsFolder(program_) / kSettingsFileName);
        return std::to_string(next.ReadInteger("Device", "Port", 1));
    });
    EXPECT_EQ(port, "4");
    EXPECT_EQ(testutil::ReadBytes(config / "tarvik" / kSettingsFileName), "[Device]\r\nPort=4\r\n");
    // Neither folder existed before, so both levels were created by the save, each with mode 0700.
    EXPECT_EQ(fs::status(config).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(config / "tarvik").permissions(), fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(program_));
}

// A copy on a medium the user cannot write, shipped with its settings: they
// are read until the first save has made the user's own file, which is read
// from then on; the shipped file stays as it was.
TEST_F(SettingsFolderTest, ReadOnlyCopyReadsItsShippedFileUntilTheUserHasOne) {
    PrepareProgramFolder(false, FileBeside::ReadOnly);
    // The child user is not the file's owner when the tests run as root, so it needs these bits to
    // read the shipped file.
    fs::permissions(program_ / kSettingsFileName, fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::add);
    const std::optional<std::string> ports = InUserSession("/home/config", [&] {
        const fs::path folder = SettingsFolder(program_);
        // Picks the file anew on each call. The first call finds only the shipped file and gives
        // 2; the second comes after the save and gives 7 from the user's own file.
        const auto port = [&] {
            const TIniFile ini(profile::SettingsFileToRead(program_, folder));
            return std::to_string(ini.ReadInteger("Device", "Port", 1));
        };
        std::string seen = port();
        if (!profile::CreateSettingsFolder(folder)) return std::string("no folder");
        TIniFile ini(folder / kSettingsFileName);
        ini.WriteInteger("Device", "Port", 7);
        ini.UpdateFile();
        return seen + " " + port();
    });
    EXPECT_EQ(ports, "2 7");
    EXPECT_EQ(testutil::ReadBytes(program_ / kSettingsFileName), "[Device]\r\nPort=2\r\n");
}

// No settings file exists in any of these folders, so only the chosen paths are compared. The
// three calls cover settings kept beside the program, a program folder without a shipped file, and
// an empty program path.
TEST_F(SettingsFolderTest, AWritableCopyAndAMissingShippedFileReadTheSettingsFolder) {
    PrepareProgramFolder(true, FileBeside::None);
    const fs::path user = home_ / "config" / "tarvik";
    EXPECT_EQ(profile::SettingsFileToRead(program_, program_), program_ / kSettingsFileName);
    EXPECT_EQ(profile::SettingsFileToRead(program_, user), user / kSettingsFileName);
    EXPECT_EQ(profile::SettingsFileToRead({}, user), user / kSettingsFileName);
}

// The folder takes no temporary file, so the file is rewritten where it is.
TEST_F(SettingsFolderTest, WritableFileInReadOnlyFolderIsRewrittenInPlace) {
    PrepareProgramFolder(false, FileBeside::Writable);
    const fs::path file = program_ / kSettingsFileName;
    // The inode number tells whether it is still the same file: a new file renamed over the old
    // one would have another number, even with the same contents.
    const auto inode = [&] {
        struct stat info {};
        ::stat(file.c_str(), &info);
        return info.st_ino;
    };
    const auto before = inode();
    const std::optional<std::string> result = InUserSession("/home/config", [&] {
        TIniFile ini(SettingsFolder(program_) / kSettingsFileName);
        ini.WriteInteger("Device", "Port", 6);
        ini.WriteString("Memory", "Memory1", "AT");
        ini.UpdateFile();
        return std::string("saved");
    });
    EXPECT_EQ(result, "saved");
    EXPECT_EQ(testutil::ReadBytes(file), "[Device]\r\nPort=6\r\n[Memory]\r\nMemory1=AT\r\n");
    EXPECT_EQ(inode(), before);
    // The settings file is the one entry, so no temporary file was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(program_), {}), 1);
    EXPECT_FALSE(fs::exists(home_ / "config"));
}

TEST_F(SettingsFolderTest, ReadOnlyFileInReadOnlyFolderIsNotWritten) {
    PrepareProgramFolder(false, FileBeside::ReadOnly);
    const std::optional<std::string> result = InUserSession("/home/config", [&] {
        // The path is given directly, because SettingsFolder would pick the configuration folder
        // here and the save would not touch this file.
        TIniFile ini(program_ / kSettingsFileName);
        ini.WriteInteger("Device", "Port", 6);
        // The refusal arrives as an exception from UpdateFile. Its message is returned as text,
        // since the exception itself cannot cross from the child to the test process.
        try {
            ini.UpdateFile();
        } catch (const EIniFileException& e) {
            return std::string(e.what());
        }
        return std::string("saved");
    });
    EXPECT_EQ(result, (program_ / kSettingsFileName).string() + " に書き込めません");
    EXPECT_EQ(testutil::ReadBytes(program_ / kSettingsFileName), "[Device]\r\nPort=2\r\n");
}

// No folder can be made below a regular file, not even by root. A folder that already exists
// counts as success, as program_ shows.
TEST_F(SettingsFolderTest, CreatingAFolderWhereAFileIsFails) {
    testutil::WriteBytes(folder_.path() / "file", "x");
    EXPECT_FALSE(profile::CreateSettingsFolder(folder_.path() / "file" / "tarvik"));
    EXPECT_TRUE(profile::CreateSettingsFolder(program_));
}

}  // namespace
}  // namespace tarvik
