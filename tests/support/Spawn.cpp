/*
 * Runs a child program and collects its result: Spawn starts it with its output going to a file,
 * AwaitExit reaps it, and ReadWholeFile can then read that file.
 */
#include "Spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "WaitUntil.h"

extern char** environ;

namespace tarvik::testsupport {

pid_t Spawn(std::vector<std::string> args, const std::filesystem::path& output,
            const std::vector<int>& withheld) {
    // The pointers refer to the strings in `args`, which is this function's own copy and outlives
    // the spawn call.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order added, so standard error must be copied after standard output
    // has been opened onto the file.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    for (const int descriptor : withheld) posix_spawn_file_actions_addclose(&actions, descriptor);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

int AwaitExit(pid_t pid) {
    int status = 0;
    // WNOHANG makes each poll return at once, so the patience limit can take effect.
    if (!WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace tarvik::testsupport
