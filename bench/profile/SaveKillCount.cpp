// Kills saves of a settings file from outside and counts what the next read
// sees: the old content, the new one, or anything else (a mixture). Each
// round puts the old content back, starts a child that saves a new set of
// values with TIniFile as the window does, and kills it with SIGKILL, either
// the moment the file's first bytes change ("first-change") or at a moment spread
// evenly over one save ("spread"); then the file is read as the next start
// reads it. Run it as the user whose saves are measured, on a file in a
// folder that user may not create files in, to measure the rewrite in place:
//
//   setpriv --reuid 65534 --regid 65534 --clear-groups
//     tarvik_save_kill_count FILE BYTES KILLS first-change|spread
// (one command line)

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/profile/FileContent.h"
#include "platform/profile/IniFile.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kKeys[] = {"Port", "BaudRate", "Parity", "ByteSize", "StopBits"};

void Save(const fs::path& file, char fill) {
    tarvik::TIniFile ini(file);
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        // The new values are shorter, so the new content moves every byte
        // after them.
        ini.WriteString("Device", kKeys[i], std::string((fill == 'n' ? 5 : 10) * (1 + i), fill));
    }
    ini.UpdateFile();
}

// Writes bytes over the file where it is, as its owner may.
void PutBack(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Read(const fs::path& file) {
    return tarvik::profile::ReadFileContent(file).value_or("<unreadable>");
}

// Whether the file's first bytes still are those of head. The keys come
// first, so these are the first bytes a save changes; the time stamp of the
// file is too coarse to tell the moment.
bool HeadUnchanged(int fd, const std::string& head) {
    std::string now(head.size(), '\0');
    return ::pread(fd, now.data(), now.size(), 0) == static_cast<ssize_t>(now.size()) &&
           now == head;
}

pid_t StartSave(const fs::path& file) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            Save(file, 'n');
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            ::_exit(1);
        }
        ::_exit(0);
    }
    return child;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s FILE BYTES KILLS first-change|spread\n", argv[0]);
        return 2;
    }
    const fs::path file = argv[1];
    const std::size_t bytes = std::strtoul(argv[2], nullptr, 10);
    const int kills = std::atoi(argv[3]);
    const bool atFirstChange = std::string(argv[4]) == "first-change";

    // The keys first, so that a file that is part new and part old differs
    // from both.
    PutBack(file, "");
    Save(file, 'o');
    const std::string oldBytes = Read(file) + "[Other]\r\n;" + std::string(bytes, ';') + "\r\n";
    PutBack(file, oldBytes);
    const auto start = Clock::now();
    Save(file, 'n');
    const auto span = Clock::now() - start;
    const std::string newBytes = Read(file);

    const int watch = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const std::string head = oldBytes.substr(0, 64);
    int old = 0, fresh = 0, other = 0, notKilled = 0;
    for (int round = 0; round < kills; ++round) {
        PutBack(file, oldBytes);
        const pid_t child = StartSave(file);
        if (atFirstChange) {
            while (HeadUnchanged(watch, head) && ::waitpid(child, nullptr, WNOHANG) == 0) {
            }
        } else {
            std::this_thread::sleep_for(span * round / kills);
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFSIGNALED(status)) ++notKilled;
        const std::string seen = Read(file);
        if (seen == oldBytes) {
            ++old;
        } else if (seen == newBytes) {
            ++fresh;
        } else {
            ++other;
        }
    }
    std::printf(
        "%zu bytes, %d kills (%s), one save %.1f ms: old %d, new %d, other %d; "
        "%d saves ended before the kill\n",
        oldBytes.size(), kills, argv[4], std::chrono::duration<double, std::milli>(span).count(),
        old, fresh, other, notKilled);
    return other == 0 ? 0 : 1;
}
