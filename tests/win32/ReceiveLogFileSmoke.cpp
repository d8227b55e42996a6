// Smoke run of the receive log's temporary file on Windows, made to run under
// Wine: the file is made in the system's temporary folder, takes and gives
// back what is written at any offset, leaves nothing behind once closed, and a
// folder that cannot be made is passed over. Then a receive log with small
// blocks keeps most of a capture in such a file and reads every entry back.
// Prints "ok - ..." or "FAIL - ..." per step, then "PASS" or "FAIL", and exits
// non-zero on failure.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "logformat/ReceiveLog.h"
#include "platform/tempfile/TempFile.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

bool failed = false;

void Check(bool condition, const std::string& what) {
    std::printf("%s - %s\n", condition ? "ok" : "FAIL", what.c_str());
    std::fflush(stdout);
    failed = failed || !condition;
}

Bytes RandomBytes(std::size_t size, std::mt19937& random) {
    Bytes bytes(size);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// The names GetTempFileName gives our files in `folder`.
std::size_t OurFilesIn(const fs::path& folder) {
    std::size_t count = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::wstring name = entry.path().filename().wstring();
        if (name.rfind(L"tvk", 0) == 0) ++count;
    }
    return count;
}

void FileTakesAndGivesBack(const std::vector<fs::path>& folders, std::mt19937& random) {
    const std::size_t before = OurFilesIn(folders.front());
    {
        const std::unique_ptr<tarvik::TempFile> file = tarvik::CreateTempFile(folders);
        Check(file != nullptr, "a temporary file is made in " + folders.front().string());
        if (!file) return;
        const Bytes first = RandomBytes((std::size_t{3} << 20) + 1, random);
        const Bytes second = RandomBytes(4096, random);
        const std::uint64_t secondAt = first.size() + 12345;
        Check(file->Write(0, first) == tarvik::TempFileFault::None &&
                  file->Write(secondAt, second) == tarvik::TempFileFault::None,
              "writes at two offsets succeed");
        Bytes readFirst(first.size()), readSecond(second.size());
        Check(file->Read(0, readFirst) && readFirst == first && file->Read(secondAt, readSecond) &&
                  readSecond == second,
              "both read back byte for byte");
        Bytes past(16);
        Check(!file->Read(secondAt + second.size(), past), "a read past the end fails");
    }
    Check(OurFilesIn(folders.front()) == before, "no file is left once it is closed");
}

void FolderThatCannotBeMadeIsPassedOver(const std::vector<fs::path>& folders) {
    // A folder below an ordinary file can never be made.
    const fs::path blocker = folders.front() / "tarvik-smoke-blocker";
    std::ofstream(blocker) << "x";
    const fs::path impossible = blocker / "sub";
    Check(tarvik::CreateTempFile({impossible}) == nullptr, "no file when no folder takes one");
    Check(tarvik::CreateTempFile({impossible, folders.front()}) != nullptr,
          "the next folder is taken");
    fs::remove(blocker);
}

void LogKeepsItsBytesInTheFile(std::mt19937& random) {
    tarvik::ReceiveLog::Options options;
    options.blockSize = 4096;
    options.memoryBudget = 3 * 4096;
    tarvik::ReceiveLog log(options);
    std::vector<Bytes> chunks;
    std::uniform_int_distribution<std::size_t> size(0, 9000);
    for (int i = 0; i < 200; ++i) {
        chunks.push_back(RandomBytes(size(random), random));
        log.Append(chunks.back());
    }
    Check(log.Fault() == tarvik::TempFileFault::None && log.BytesInFile() > log.ByteCount() / 2,
          "most of the log is in its file (" + std::to_string(log.BytesInFile()) + " of " +
              std::to_string(log.ByteCount()) + " bytes)");
    bool same = log.EntryCount() == chunks.size();
    for (std::size_t i = 0; same && i < chunks.size(); ++i) same = log.Entry(i) == chunks[i];
    Check(same, "every entry reads back as received");
    log.Clear();
    Check(log.BytesInFile() == 0 && log.EntryCount() == 0, "clearing empties the log and its file");
}

}  // namespace

int main() {
    std::mt19937 random(20261216);
    const std::vector<fs::path> folders = tarvik::TempFileFolders();
    Check(!folders.empty(), "the system names a temporary folder");
    if (!folders.empty()) {
        FileTakesAndGivesBack(folders, random);
        FolderThatCannotBeMadeIsPassedOver(folders);
    }
    LogKeepsItsBytesInTheFile(random);
    std::puts(failed ? "FAIL" : "PASS");
    return failed ? 1 : 0;
}
