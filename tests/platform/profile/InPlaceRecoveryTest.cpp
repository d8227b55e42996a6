// What the next read makes of a rewrite in place that a kill cut short, for
// each state the journal and the file can be left in; a save where no
// folder takes a journal; two processes that rewrite one file at once. Each
// case runs as an ordinary user, since root may write every file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ChildProcess.h"
#include "SaveFixtures.h"
#include "platform/profile/FileAccess.h"
#include "platform/profile/FileContent.h"
#include "platform/profile/IniFile.h"
#include "platform/profile/RewriteJournal.h"
#include "support/SmallFileSystem.h"
#include "support/TempFolder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

enum class JournalLeft {
    Complete,
    CutInHeader,
    CutInPath,
    CutInContent,
    Damaged,
    OfAnotherFile,
    Link
};
enum class FileLeft { Old, Spliced, New, ReadOnlySpliced, Missing };
enum class JournalPlace { SettingsFolder, TemporaryFolder };

struct RecoveryCase {
    const char* name;
    JournalLeft journal;
    FileLeft file;
    JournalPlace place;
    FileLeft reads;      // what the read gives
    FileLeft fileAfter;  // what the file then holds
    bool journalStays;
};

void PrintTo(const RecoveryCase& recovery, std::ostream* out) {
    *out << recovery.name;
}

constexpr std::string_view kOld = "[Device]\r\nPort=1\r\nBaudRate=9600\r\n[Other]\r\nKey=old\r\n";
constexpr std::string_view kNew = "[Device]\r\nPort=22\r\nBaudRate=115200\r\n";

std::string Bytes(FileLeft file) {
    switch (file) {
        case FileLeft::Old:
            return std::string(kOld);
        case FileLeft::New:
            return std::string(kNew);
        case FileLeft::Spliced:
        case FileLeft::ReadOnlySpliced:
            return std::string(kNew) + std::string(kOld.substr(kNew.size()));
        case FileLeft::Missing:
            break;
    }
    return {};
}

class InPlaceRecovery : public ::testing::TestWithParam<RecoveryCase> {
  protected:
    InPlaceRecovery() {
        for (const fs::path& path : {program_, config_, temp_}) {
            fs::create_directories(path);
            testutil::GiveToChildUser(path);
        }
        testutil::OpenToChildUser(folder_.path());
    }

    // Runs action as the ordinary user with the settings folder under
    // config_ and the temporary folder under temp_.
    std::optional<std::string> AsUser(const std::function<std::string()>& action) {
        return testutil::RunAsUser([&] {
            ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
            ::setenv("TMPDIR", temp_.c_str(), 1);
            return action();
        });
    }

    testutil::TempFolder folder_;
    fs::path program_ = folder_.path() / "program";
    fs::path config_ = folder_.path() / "config";
    fs::path temp_ = folder_.path() / "temp";
    fs::path file_ = program_ / "Tarvik.ini";
};

// The journal's bytes as the kill left them.
std::string JournalBytes(JournalLeft left, const fs::path& file) {
    const std::string whole = profile::JournalText(file, kNew);
    const std::size_t header = whole.find('\n') + 1;
    switch (left) {
        case JournalLeft::CutInHeader:
            return whole.substr(0, header / 2);
        case JournalLeft::CutInPath:
            return whole.substr(0, header + 3);
        case JournalLeft::CutInContent:
            return whole.substr(0, whole.size() - 3);
        case JournalLeft::Damaged:
            return whole.substr(0, whole.size() - 1) + "X";
        case JournalLeft::OfAnotherFile:
            return profile::JournalText(file.parent_path() / "Other.ini", kNew);
        case JournalLeft::Complete:
        case JournalLeft::Link:
            break;
    }
    return whole;
}

// Puts the journal where the ordinary user's rewrite would have left it;
// a link points to a complete journal beside the folder.
fs::path PlaceJournal(const RecoveryCase& recovery, const fs::path& file) {
    const fs::path folder = recovery.place == JournalPlace::SettingsFolder
                                ? profile::UserConfigBase() / "tarvik"
                                : profile::UserTempFolder();
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    const fs::path journal = folder / profile::JournalName(file);
    if (recovery.journal == JournalLeft::Link) {
        const fs::path real = folder.parent_path() / "journal";
        testutil::WriteBytes(real, JournalBytes(JournalLeft::Complete, file));
        fs::create_symlink(real, journal);
    } else {
        testutil::WriteBytes(journal, JournalBytes(recovery.journal, file));
    }
    return journal;
}

TEST_P(InPlaceRecovery, TheReadSeesTheOldOrTheNewContent) {
    const RecoveryCase& recovery = GetParam();
    if (recovery.file != FileLeft::Missing) {
        testutil::WriteBytes(file_, Bytes(recovery.file));
        testutil::GiveToChildUser(file_);
    }
    if (recovery.file == FileLeft::ReadOnlySpliced) fs::permissions(file_, fs::perms::owner_read);

    const std::optional<std::string> seen = AsUser([&] {
        const fs::path journal = PlaceJournal(recovery, file_);
        const std::optional<std::string> read = profile::ReadFileContent(file_);
        const bool stays = fs::exists(fs::symlink_status(journal));
        return std::string(stays ? "stays " : "gone ") + read.value_or("<unreadable>");
    });

    EXPECT_EQ(seen,
              std::string(recovery.journalStays ? "stays " : "gone ") + Bytes(recovery.reads));
    if (recovery.fileAfter == FileLeft::Missing) {
        EXPECT_FALSE(fs::exists(file_));
    } else {
        EXPECT_EQ(testutil::ReadBytes(file_), Bytes(recovery.fileAfter));
    }
}

using J = JournalLeft;
using F = FileLeft;
constexpr JournalPlace kSettings = JournalPlace::SettingsFolder;

INSTANTIATE_TEST_SUITE_P(
    JournalAndFile, InPlaceRecovery,
    ::testing::Values(
        // A complete journal is written into the file, whatever it holds.
        RecoveryCase{"CompleteOverSpliced", J::Complete, F::Spliced, kSettings, F::New, F::New,
                     false},
        RecoveryCase{"CompleteOverOld", J::Complete, F::Old, kSettings, F::New, F::New, false},
        RecoveryCase{"CompleteOverNew", J::Complete, F::New, kSettings, F::New, F::New, false},
        RecoveryCase{"CompleteInTemporaryFolder", J::Complete, F::Spliced,
                     JournalPlace::TemporaryFolder, F::New, F::New, false},
        // One cut short or damaged was written before the file was touched.
        RecoveryCase{"CutInHeader", J::CutInHeader, F::Old, kSettings, F::Old, F::Old, false},
        RecoveryCase{"CutInPath", J::CutInPath, F::Old, kSettings, F::Old, F::Old, false},
        RecoveryCase{"CutInContent", J::CutInContent, F::Old, kSettings, F::Old, F::Old, false},
        RecoveryCase{"Damaged", J::Damaged, F::Old, kSettings, F::Old, F::Old, false},
        // Not this file's journal, or not a plain file: left alone.
        RecoveryCase{"OfAnotherFile", J::OfAnotherFile, F::Old, kSettings, F::Old, F::Old, true},
        RecoveryCase{"Link", J::Link, F::Old, kSettings, F::Old, F::Old, true},
        // A file the user may no longer write reads as the journal says,
        // and the journal stays until it can be written in.
        RecoveryCase{"FileNowReadOnly", J::Complete, F::ReadOnlySpliced, kSettings, F::New,
                     F::ReadOnlySpliced, true},
        // A file that is gone stays gone.
        RecoveryCase{"FileGone", J::Complete, F::Missing, kSettings, F::Missing, F::Missing,
                     false}),
    [](const ::testing::TestParamInfo<RecoveryCase>& param) {
        return std::string(param.param.name);
    });

// Where neither the settings folder nor the temporary folder takes a
// journal, the save fails with the settings file's message and the file
// keeps its old content.
TEST_F(InPlaceRecovery, ASaveWithoutAJournalFolderFailsAndKeepsTheFile) {
    testutil::WriteBytes(file_, kOld);
    testutil::GiveToChildUser(file_);
    const testutil::ReadOnlyFolder programReadOnly(program_);
    const testutil::ReadOnlyFolder tempReadOnly(temp_);
    const std::optional<std::string> result = AsUser([&] {
        TIniFile ini(file_);
        ini.WriteInteger("Device", "Port", 22);
        try {
            ini.UpdateFile();
        } catch (const EIniFileException& e) {
            return std::string(e.what());
        }
        return std::string("saved");
    });
    EXPECT_EQ(result, file_.string() + " に書き込めません");
    EXPECT_EQ(testutil::ReadBytes(file_), kOld);
    EXPECT_TRUE(testutil::OnlyTheFile(file_));
}

// A rewrite that fills the disk half-way through the file puts the old
// content back; the save fails with the settings file's message.
TEST_F(InPlaceRecovery, ASaveThatFillsTheDiskKeepsTheOldContent) {
    const testutil::SmallFileSystem small;
    if (!small.Mounted()) {
        GTEST_SKIP() << "mounting a 1 MiB tmpfs needs root (CAP_SYS_ADMIN): " << small.Error();
    }
    const fs::path program = small.Folder() / "program";
    fs::create_directories(program);
    testutil::OpenToChildUser(small.Folder());
    testutil::OpenToChildUser(program);
    const fs::path file = program / "Tarvik.ini";
    const std::string oldBytes = "[Other]\r\n;" + std::string(700 * 1024, ';') + "\r\n";
    testutil::WriteBytes(file, oldBytes);
    testutil::GiveToChildUser(file);
    fs::create_directory(config_ / "tarvik");
    testutil::GiveToChildUser(config_ / "tarvik");

    const std::optional<std::string> result = AsUser([&] {
        TIniFile ini(file);
        ini.WriteString("Memory", "Memory1", std::string(400 * 1024, 'n'));
        try {
            ini.UpdateFile();
        } catch (const EIniFileException& e) {
            return std::string(e.what());
        }
        return std::string("saved");
    });
    EXPECT_EQ(result, file.string() + " に書き込めません");
    EXPECT_EQ(testutil::ReadBytes(file), oldBytes);
    EXPECT_TRUE(fs::is_empty(config_ / "tarvik")) << "a journal is left";
}

// Two processes save different sets into one file rewritten in place, over
// and over, while a third reads it: every read and the end see one whole
// set, never a mixture of the two.
TEST_F(InPlaceRecovery, TwoProcessesRewritingOneFileTakeTurns) {
    constexpr int kSaves = 15;
    constexpr int kReads = 40;
    testutil::WriteBytes(file_, "[Other]\r\n" + std::string(1024 * 1024, ';') + "\r\n");
    testutil::Save(file_, testutil::MakeSet(0));
    testutil::GiveToChildUser(file_);
    const testutil::Values sets[] = {testutil::MakeSet(0), testutil::MakeSet(1)};
    const testutil::ReadOnlyFolder readOnly(program_);

    pid_t savers[2];
    for (int which = 0; which < 2; ++which) {
        savers[which] = ::fork();
        ASSERT_GE(savers[which], 0);
        if (savers[which] == 0) {
            const auto saved = AsUser([&] {
                for (int save = 0; save < kSaves; ++save) testutil::Save(file_, sets[which]);
                return std::string("saved");
            });
            ::_exit(saved == "saved" ? 0 : 1);
        }
    }
    int mixed = 0;
    for (int read = 0; read < kReads; ++read) {
        const testutil::Values seen = testutil::Load(file_);
        if (seen != sets[0] && seen != sets[1]) ++mixed;
    }
    for (const pid_t saver : savers) {
        int status = 0;
        ASSERT_EQ(::waitpid(saver, &status, 0), saver);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(mixed, 0) << "reads that saw a mixture";
    const testutil::Values last = testutil::Load(file_);
    EXPECT_TRUE(last == sets[0] || last == sets[1]);
}

}  // namespace
}  // namespace tarvik
