/*
 * Forks a child whose file calls are suspended by a seccomp filter and reported to the parent
 * through a listener descriptor. The child changes its user, installs the filter and sends the
 * listener over a socket pair before it runs the action. The parent then takes one call at a time,
 * counts it by kind and file, and either lets it continue or kills the child while the call is
 * still pending. The exit status completes the result once the child has been reaped.
 */
#include "FileCallWatch.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace tarvik::testutil {
namespace {

struct WatchedCall {
    long number;
    FileCall call;
    bool namesFile;  // the first argument is a file descriptor
};

// Both the filter and Counted read this table, so an entry added here is suspended and counted
// alike.
constexpr std::array<WatchedCall, 10> kWatched{{
    {SYS_write, FileCall::Write, true},
    {SYS_pwrite64, FileCall::Write, true},
    {SYS_writev, FileCall::Write, true},
    {SYS_pwritev, FileCall::Write, true},
    {SYS_ftruncate, FileCall::Cut, true},
    {SYS_fsync, FileCall::Flush, true},
    {SYS_fdatasync, FileCall::Flush, true},
    {SYS_unlink, FileCall::Remove, false},
    {SYS_unlinkat, FileCall::Remove, false},
    {SYS_rmdir, FileCall::Remove, false},
}};

// A filter that hands each watched call to the listener it returns; -1 when
// it could not be installed.
int InstallWatch() {
    // Loads the system call number, which the tests below compare with the table.
    std::vector<sock_filter> filter{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    const auto count = static_cast<unsigned char>(kWatched.size());
    // Jumps count from the instruction after them. With 10 calls the load is at 0, the tests at 1
    // to 10, the allowing return at 11 and the notifying one at 12: the first test jumps 10 on
    // from 2, the last 1 on from 11, and both reach 12.
    for (unsigned char i = 0; i < count; ++i) {
        // Taken: over the other tests and the allowing return.
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K,
                                  static_cast<std::uint32_t>(kWatched[i].number),
                                  static_cast<unsigned char>(count - i), 0));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    const rlimit noCore{0, 0};
    // Without new privileges ruled out, the kernel refuses a filter from an ordinary user, which
    // the child is by now. The core limit keeps a crashing action from leaving a core file.
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0 || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return -1;
    }
    return static_cast<int>(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER,
                                      SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
}

// One byte, with room for a file descriptor passed along with it.
struct DescriptorMessage {
    DescriptorMessage() {
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
    }
    // message points into the object's own members, so a copy would still refer to the original's
    // buffers.
    DescriptorMessage(const DescriptorMessage&) = delete;
    DescriptorMessage& operator=(const DescriptorMessage&) = delete;

    // A stream socket passes descriptors only along with at least one byte of ordinary data.
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
};

// The receiver gets its own descriptor for the same listener, so the child can close its copy
// afterwards.
bool SendDescriptor(int socket, int fd) {
    DescriptorMessage sent;
    cmsghdr* header = CMSG_FIRSTHDR(&sent.message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    return ::sendmsg(socket, &sent.message, 0) == 1;
}

// Gives -1 also when the child ended before sending, as recvmsg then returns 0.
int ReceiveDescriptor(int socket) {
    DescriptorMessage received;
    if (::recvmsg(socket, &received.message, 0) != 1) return -1;
    const cmsghdr* header = CMSG_FIRSTHDR(&received.message);
    if (!header || header->cmsg_type != SCM_RIGHTS) return -1;
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    return fd;
}

// Works while the child is held in the call, with the descriptor still open there. A link that
// can't be read gives the empty path.
std::filesystem::path FileOf(pid_t process, std::uint64_t fd) {
    std::error_code error;
    const std::filesystem::path link =
        "/proc/" + std::to_string(process) + "/fd/" + std::to_string(fd);
    const std::filesystem::path file = std::filesystem::read_symlink(link, error);
    return error ? std::filesystem::path() : file;
}

[[noreturn]] void RunChild(int socket, const std::function<void()>& action) {
    if (!BecomeChildUser()) ::_exit(2);
    const int listener = InstallWatch();
    // The filter is already active here. sendmsg is not in kWatched; a watched call at this point
    // would wait for an answer from a parent that has no listener yet.
    if (listener < 0 || !SendDescriptor(socket, listener)) ::_exit(3);
    ::close(listener);
    ::close(socket);
    action();
    ::_exit(0);
}

// Counts the call; true when it is the one to kill at.
bool Counted(const seccomp_notif& request, pid_t child, const std::optional<KillPoint>& killAt,
             WatchedRun& run) {
    for (const WatchedCall& watched : kWatched) {
        if (watched.number != request.data.nr) continue;
        const std::filesystem::path file =
            watched.namesFile ? FileOf(child, request.data.args[0]) : std::filesystem::path();
        // A new map entry starts at 0, so the first call gets index 1, as KillPoint counts. With
        // index 3, two calls on that file pass and the third is the one to kill at.
        const int index = ++run.counts[{watched.call, file}];
        return killAt && killAt->call == watched.call && killAt->file == file &&
               killAt->index == index;
    }
    return false;
}

// Answers each watched call of child until it ends, counting them and
// killing the child before the call of killAt.
void Watch(int listener, pid_t child, const std::optional<KillPoint>& killAt, WatchedRun& run) {
    for (;;) {
        pollfd ready{listener, POLLIN, 0};
        if (::poll(&ready, 1, -1) < 0 && errno == EINTR) continue;
        if (!(ready.revents & POLLIN)) return;  // the child is gone
        seccomp_notif request{};
        if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) {
            // ENOENT means that the caller went away or was interrupted before its request was
            // read; the next poll tells whether the child still lives.
            if (errno == EINTR || errno == ENOENT) continue;
            return;
        }
        if (Counted(request, child, killAt, run)) {
            // No answer: one given now could let the call run before the
            // kill takes the child.
            ::kill(child, SIGKILL);
            // The loop goes on until poll reports that the listener has hung up.
            run.killed = true;
            continue;
        }
        seccomp_notif_resp response{};
        response.id = request.id;
        // Lets the kernel carry out the child's own call unchanged; the parent never performs it.
        response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
    }
}

}  // namespace

WatchedRun RunWatched(const std::function<void()>& action, std::optional<KillPoint> killAt) {
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        throw std::runtime_error("no socket pair");
    }
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("no child process");
    // RunChild never returns, so everything below runs in the parent alone.
    if (child == 0) RunChild(channel[1], action);
    ::close(channel[1]);
    const int listener = ReceiveDescriptor(channel[0]);
    ::close(channel[0]);
    WatchedRun run;
    // Without a listener the child has exited with 2 or 3 or died, so the run keeps empty counts
    // and exitedOk becomes false.
    if (listener >= 0) {
        Watch(listener, child, killAt, run);
        ::close(listener);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    run.exitedOk = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Until here killed only says that the signal was sent; it stays true only if SIGKILL is what
    // ended the child.
    run.killed = run.killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return run;
}

}  // namespace tarvik::testutil
