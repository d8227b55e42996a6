// tarvik-farend: the far end of a serial line on a pseudo-terminal, for
// trying and testing Tarvik without a serial device.

#include <csignal>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <vector>

#include "farend/FarEnd.h"
#include "farend/FarEndOptions.h"
#include "farend/OpenWatch.h"
#include "farend/PortLink.h"
#include "pty/PseudoTerminal.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik::farend;
using tarvik::PseudoTerminal;
using tarvik::SlaveMode;

// The signal handler may interrupt the program at any instruction, so it only stores into this
// flag; volatile sig_atomic_t is the type the language allows for that.
volatile std::sig_atomic_t gStop = 0;

void OnStopSignal(int) {
    gStop = 1;
}

void CatchStopSignals() {
    // Zero-initialising leaves sa_flags without SA_RESTART, so a blocking system call that a
    // signal interrupts returns with EINTR instead of quietly starting again.
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// Tarvik looks for dosdevices/ beside its executable; in the build tree that
// folder lies at a fixed place relative to ours.
fs::path TarvikFolder() {
    // The link in /proc names the running binary itself, so the result doesn't depend on the
    // working directory. lexically_normal folds ".." by text alone: /b/tools/../app becomes
    // /b/app.
    return (fs::read_symlink("/proc/self/exe").parent_path() / TARVIK_FAREND_APP_DIR)
        .lexically_normal();
}

void PrintBanner(const FarEndOptions& options, const PortLink& link, const PseudoTerminal& pty) {
    std::cout << "COM" << options.port << ": " << link.Path().string() << " -> " << pty.SlavePath();
    if (!link.Replaced().empty()) std::cout << " (replaced a " << link.Replaced() << ")";
    std::cout << "\n";
    if (options.echo) std::cout << "echoing what arrives\n";
    if (options.pattern) {
        std::cout << "pattern " << PatternKindName(*options.pattern) << " at ";
        if (options.rate) {
            std::cout << *options.rate << " bytes/s";
        } else {
            std::cout << "full speed";
        }
        std::cout << ", starting when "
                  << (options.start == StartTrigger::PortOpened      ? "the port is opened"
                      : options.start == StartTrigger::FirstReceived ? "the first byte arrives"
                                                                     : "now")
                  << "\n";
    }
    // endl flushes, so the banner is out before the run starts even when stdout is a pipe or a
    // file.
    std::cout << "Ctrl+C ends." << std::endl;
}

int Run(const FarEndOptions& options) {
    // The order matters: the watch and the link need the slave's path, and the far end takes the
    // pair and the watch. Destruction runs in reverse, so the link object goes first and the pair
    // last.
    PseudoTerminal pty(SlaveMode::Raw);
    OpenWatch watch(pty.SlavePath());
    FarEnd farEnd(options, pty, watch, std::cout);
    PortLink link(PortLinkPath(fs::absolute(options.dir.value_or(TarvikFolder())), options.port),
                  pty.SlavePath(), options.force);
    CatchStopSignals();
    PrintBanner(options, link, pty);
    farEnd.Run(gStop);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    FarEndOptions options;
    // Exit status 2 means a bad command line, 1 a failure while setting up or running, and 0 a
    // normal end or the help text.
    try {
        options = ParseFarEndOptions(args);
    } catch (const UsageError& error) {
        std::cerr << "tarvik-farend: " << error.what() << "\n(--help lists the options)\n";
        return 2;
    }
    if (options.help) {
        std::cout << UsageText();
        return 0;
    }
    try {
        return Run(options);
    } catch (const std::exception& error) {
        std::cerr << "tarvik-farend: " << error.what() << "\n";
        return 1;
    }
}
