/*
 * Spawns a program with its output redirected to a file and follows it through that file and
 * waitpid. AwaitLine and Summary read the whole file afresh, while Ended, Stop and the destructor
 * go through Reap. Once Reap has set exitStatus_, the pid is neither waited for nor signalled
 * again.
 */
#include "FarEndProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tarvik::bench {

FarEndProcess::FarEndProcess(const std::filesystem::path& program,
                             const std::vector<std::string>& arguments,
                             std::filesystem::path output)
    : output_(std::move(output)) {
    std::vector<std::string> words = {program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must stay unchanged until the spawn.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Comes after the open above, so stderr goes to the same file.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(error));
    }
}

void FarEndProcess::Stop() {
    // A child not yet waited for keeps its pid, so the signal below cannot hit another process
    // that was given the same number.
    if (Ended()) return;
    ::kill(pid_, SIGTERM);
    Reap(0);
}

bool FarEndProcess::Ended() {
    return exitStatus_ || Reap(WNOHANG);
}

bool FarEndProcess::Reap(int options) {
    int status = 0;
    pid_t reaped = -1;
    do {
        reaped = ::waitpid(pid_, &status, options);
    } while (reaped < 0 && errno == EINTR);
    // With WNOHANG, 0 means the child still runs; like an error, it leaves exitStatus_ unset.
    if (reaped != pid_) return false;
    // A child ended by SIGTERM, signal 15, gives 143.
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

bool FarEndProcess::AwaitLine(const std::string& prefix, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::istringstream lines(Output());
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(prefix, 0) == 0) return true;
        }
        if (Ended()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string FarEndProcess::Output() const {
    std::ifstream in(output_);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> FarEndProcess::Summary() const {
    std::map<std::string, std::string> summary;
    std::istringstream lines(Output());
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("summary:", 0) != 0) continue;
        std::istringstream pairs(line.substr(std::strlen("summary:")));
        for (std::string pair; pairs >> pair;) {
            // Split at the first '=': a=b=c gives a the value b=c. A word without one is skipped,
            // and a repeated key keeps its last value.
            const auto equals = pair.find('=');
            if (equals != std::string::npos)
                summary[pair.substr(0, equals)] = pair.substr(equals + 1);
        }
    }
    return summary;
}

}  // namespace tarvik::bench
