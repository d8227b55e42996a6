/*
 * Gives a test a serial line whose far end it controls: a link named com1 to com9 points at a
 * pseudo-terminal's slave, while the test writes to and reads from the master. The constructors
 * claim a number through TakeLink and the destructors give it back through RemoveLink. Read also
 * runs Qt's event loop, so it belongs on the thread that owns the window. After HangUp the
 * master's number stands for /dev/null, and Read then gets no bytes.
 */
#include "LinkedPseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/comm/CommPort.h"
#include "support/TempFolder.h"

namespace tarvik::test {

namespace {

// Takes the first free number 1..9 for a link to `target`.
std::pair<int, std::filesystem::path> TakeLink(const std::filesystem::path& target) {
    const std::filesystem::path folder = LinkFolder() / "dosdevices";
    std::filesystem::create_directories(folder);
    for (int port = 1; port <= 9; ++port) {
        const std::filesystem::path link = folder / ("com" + std::to_string(port));
        // Creating the link is also the test for a free number: symlink fails with EEXIST on any
        // existing name, even a dangling link, so with com1 taken the loop goes on to com2.
        if (::symlink(target.c_str(), link.c_str()) == 0) return {port, link};
        if (errno != EEXIST) throw std::system_error(errno, std::generic_category(), link.string());
    }
    throw std::runtime_error("no free dosdevices/comN in " + folder.string());
}

void RemoveLink(const std::filesystem::path& link) {
    // The overload with an error code does not throw on a failed removal, which matters because
    // destructors call this.
    std::error_code error;
    std::filesystem::remove(link, error);
}

}  // namespace

const std::filesystem::path& LinkFolder() {
    static const testutil::TempFolder folder;
    return folder.path();
}

LinkedPseudoTerminal::LinkedPseudoTerminal() {
    std::tie(port_, link_) = TakeLink(terminal_.SlavePath());
}

LinkedPseudoTerminal::~LinkedPseudoTerminal() {
    RemoveLink(link_);
}

// The master's descriptor number stays valid (now /dev/null) for its owner
// to close.
void LinkedPseudoTerminal::HangUp() {
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0 || ::dup2(nothing, terminal_.Master()) < 0) {
        throw std::system_error(errno, std::generic_category(), "closing the far end");
    }
    ::close(nothing);
}

void LinkedPseudoTerminal::Write(const std::vector<std::uint8_t>& bytes) {
    terminal_.Send(bytes);
}

std::vector<std::uint8_t> LinkedPseudoTerminal::Read(std::size_t count,
                                                     std::chrono::milliseconds timeout) {
    std::vector<std::uint8_t> bytes;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (bytes.size() < count && std::chrono::steady_clock::now() < end) {
        // The engine waits for the window in every cycle: keep its loop going.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        pollfd fd{terminal_.Master(), POLLIN, 0};
        // A timeout and a failed poll both lead back to the deadline check.
        if (::poll(&fd, 1, 5) <= 0) continue;
        std::uint8_t buffer[4096];
        const ssize_t n = ::read(terminal_.Master(), buffer, sizeof buffer);
        // One read may bring more than `count` asks for; the surplus is returned too, not kept for
        // the next call.
        if (n > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

DeadPortLink::DeadPortLink() {
    std::tie(port_, link_) = TakeLink("/nonexistent/tarvik-test-device");
}

DeadPortLink::~DeadPortLink() {
    RemoveLink(link_);
}

}  // namespace tarvik::test
