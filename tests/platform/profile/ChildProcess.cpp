/*
 * Runs a callable in a forked child and brings its string back through a pipe; the child's exit
 * status decides whether that string counts. Under root the child first becomes the user nobody,
 * and the path helpers give it access to what the test made. Under any other user the change of
 * user and the handover do nothing.
 */
#include "ChildProcess.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace tarvik::testutil {
namespace {

struct ChildUser {
    uid_t uid;
    gid_t gid;
};

ChildUser Nobody() {
    const passwd* entry = ::getpwnam("nobody");
    if (!entry) throw std::runtime_error("no user nobody");
    return {entry->pw_uid, entry->pw_gid};
}

// write may take only part of the text, so each round goes on from done. Empty text succeeds
// without a write.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

bool BecomeChildUser() {
    if (::geteuid() != 0) return true;
    const ChildUser user = Nobody();
    // The user changes last, because without root the process could no longer change its groups.
    return ::setgroups(0, nullptr) == 0 && ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0;
}

std::optional<std::string> RunAsUser(const std::function<std::string()>& action) {
    if (::geteuid() == 0) Nobody();  // throws here, in the parent, when there is no such user
    int channel[2];
    if (::pipe(channel) != 0) throw std::runtime_error("no pipe");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("no child process");
    if (child == 0) {
        ::close(channel[0]);
        if (!BecomeChildUser()) ::_exit(2);
        const bool sent = WriteAll(channel[1], action());
        ::_exit(sent ? 0 : 3);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[4096];
    // Reads to the end before waiting: a child with more text than the pipe holds would block in
    // write and never exit. The end arrives because the parent has closed its own writing end.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return text;
}

void GiveToChildUser(const std::filesystem::path& path) {
    if (::geteuid() != 0) return;
    const ChildUser user = Nobody();
    if (::chown(path.c_str(), user.uid, user.gid) != 0) {
        throw std::runtime_error("cannot hand over " + path.string());
    }
}

// Execute permission on a folder lets others pass through it to a known path, but not list it.
void OpenToChildUser(const std::filesystem::path& folder) {
    std::filesystem::permissions(
        folder, std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
        std::filesystem::perm_options::add);
}

}  // namespace tarvik::testutil
