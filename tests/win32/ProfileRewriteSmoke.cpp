// Smoke run of the settings file's rewrite in place on Windows, made to run
// under Wine: a rewrite leaves the new content and no journal; a rewrite cut
// short after its journal was complete is finished by the next read, one cut
// short before is dropped; a rewrite holds the file's lock; with no folder
// for the journal the rewrite fails and the file keeps its content.
// Prints "ok - ..." or "FAIL - ..." per step, then "PASS" or "FAIL", and exits
// non-zero on failure.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/profile/FileContent.h"
#include "platform/profile/FileHandle.h"
#include "platform/profile/InPlaceRewrite.h"
#include "platform/profile/RewriteJournal.h"
#include "platform/profile/SettingsFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik::profile;

bool failed = false;

void Check(bool condition, const std::string& what) {
    std::printf("%s - %s\n", condition ? "ok" : "FAIL", what.c_str());
    std::fflush(stdout);
    failed = failed || !condition;
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Both the C library's copy of the environment and the system's.
void SetEnvironment(const wchar_t* name, const fs::path& value) {
    ::_wputenv_s(name, value.c_str());
    ::SetEnvironmentVariableW(name, value.c_str());
}

// Several pieces of the system's writes, with keys at the end.
std::string Content(char fill, const char* port) {
    return "[Other]\r\n;" + std::string(300 * 1000, fill) + "\r\n[Device]\r\nPort=" + port + "\r\n";
}

void RewriteLeavesTheNewContent(const fs::path& file, const fs::path& journal) {
    WriteBytes(file, Content('o', "1"));
    Check(RewriteInPlace(file, Content('n', "22")), "the rewrite succeeds");
    Check(ReadBytes(file) == Content('n', "22"), "the file holds the new content");
    Check(!fs::exists(journal), "no journal is left");
}

void ReadFinishesACompleteJournal(const fs::path& file, const fs::path& journal) {
    const std::string oldBytes = Content('o', "1");
    const std::string newBytes = Content('n', "22");
    WriteBytes(file, newBytes.substr(0, 128 * 1024) + oldBytes.substr(128 * 1024));
    WriteBytes(journal, JournalText(file, newBytes));
    Check(ReadFileContent(file) == newBytes, "a complete journal: the read gives the new content");
    Check(ReadBytes(file) == newBytes, "a complete journal: the file holds the new content");
    Check(!fs::exists(journal), "a complete journal: the journal is gone");
}

void ReadDropsACutJournal(const fs::path& file, const fs::path& journal) {
    const std::string oldBytes = Content('o', "1");
    const std::string journalBytes = JournalText(file, Content('n', "22"));
    WriteBytes(file, oldBytes);
    WriteBytes(journal, journalBytes.substr(0, journalBytes.size() / 2));
    Check(ReadFileContent(file) == oldBytes, "a cut journal: the read gives the old content");
    Check(ReadBytes(file) == oldBytes, "a cut journal: the file keeps the old content");
    Check(!fs::exists(journal), "a cut journal: the journal is gone");
}

// Another handle cannot take any lock on the file while one is held.
void LockIsHeld(const fs::path& file) {
    FileHandle holder = FileHandle::OpenExisting(file, true);
    Check(holder && holder.Lock(true), "the lock is taken");
    const HANDLE other = ::CreateFileW(file.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    OVERLAPPED everything{};
    const auto tryLock = [&] {
        const bool taken =
            ::LockFileEx(other, LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &everything) != 0;
        if (taken) ::UnlockFileEx(other, 0, MAXDWORD, MAXDWORD, &everything);
        return taken;
    };
    Check(!tryLock(), "another handle waits while the lock is held");
    holder.Unlock();
    Check(tryLock(), "another handle gets the lock once it is given back");
    ::CloseHandle(other);
}

void NoJournalFolderKeepsTheFile(const fs::path& scratch, const fs::path& file) {
    SetEnvironment(L"APPDATA", scratch / "missing");
    SetEnvironment(L"TMP", scratch / "missing");
    SetEnvironment(L"TEMP", scratch / "missing");
    WriteBytes(file, Content('o', "1"));
    Check(!RewriteInPlace(file, Content('n', "22")), "with no journal folder the rewrite fails");
    Check(ReadBytes(file) == Content('o', "1"), "with no journal folder the file is unchanged");
}

}  // namespace

int main() {
    const fs::path scratch = fs::temp_directory_path() / "tarvik-profile-smoke";
    fs::remove_all(scratch);
    fs::create_directories(scratch / "appdata" / "tarvik");
    SetEnvironment(L"APPDATA", scratch / "appdata");
    const fs::path file = scratch / "Tarvik.ini";
    const fs::path journal = UserSettingsFolder() / JournalName(file);
    Check(journal.parent_path() == scratch / "appdata" / "tarvik",
          "the journal goes into the settings folder");

    RewriteLeavesTheNewContent(file, journal);
    ReadFinishesACompleteJournal(file, journal);
    ReadDropsACutJournal(file, journal);
    LockIsHeld(file);
    NoJournalFolderKeepsTheFile(scratch, file);
    fs::remove_all(scratch);
    std::puts(failed ? "FAIL" : "PASS");
    return failed ? 1 : 0;
}
