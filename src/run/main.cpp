// tarvik-run: runs a sequence file against a serial port and reports each
// step, optionally as JUnit XML and with a log of the received bytes.

#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "platform/comm/CommPort.h"
#include "platform/profile/SettingsFolder.h"
#include "run/ConsoleReport.h"
#include "run/JUnitReport.h"
#include "run/RunOptions.h"
#include "run/Runner.h"
#include "run/SequenceParser.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using namespace tarvik;
using namespace tarvik::run;

// The exit code when no run result decides it: bad arguments, a sequence that does not parse, or a
// std::exception that reaches main, even one thrown after the run.
constexpr int kWrongInput = 2;

// Binary mode hands a BOM and the line ends to the parser unchanged. An empty file gives an empty
// string, since str() ignores the failbit that inserting nothing sets.
std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + " を読めません");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int RunWith(const RunOptions& options) {
    const auto folder = comm::ExecutableFolder();
    Sequence sequence;
    try {
        // SequenceError is caught here because its text has only the line number; the file name is
        // added in front. Other exceptions go on to main.
        sequence = ParseSequence(ReadWhole(options.sequence),
                                 ReadSequenceDefaults(SettingsFileFor(folder)));
    } catch (const SequenceError& e) {
        std::cerr << options.sequence.string() << ": " << e.what() << "\n";
        return kWrongInput;
    }
    // Applied after parsing, so a port from the options wins over one the sequence sets.
    if (options.port) sequence.port = *options.port;

    std::ofstream log;
    if (options.log) {
        // Opened before RunSequence, so a log that cannot be written stops the program before any
        // step runs.
        log.open(*options.log, std::ios::binary | std::ios::trunc);
        if (!log) throw std::runtime_error(options.log->string() + " に書き込めません");
    }
    ConsoleReport console(std::cout, options.quiet);
    RunnerOptions runner;
    // Port numbers stand for the same devices as in the window: the
    // dosdevices links of its settings folder come first.
    runner.open = [links = profile::SettingsFolder(folder)](std::string_view name) {
        return comm::OpenCommPort(name, links);
    };
    runner.report = [&](const StepReport& report) { console.Step(report); };
    if (options.log) {
        // Captures log by reference, as the report callback does console; both outlive the
        // RunSequence call.
        runner.received = [&](std::span<const std::uint8_t> bytes) {
            log.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        };
    }
    // The file name without folder and last extension: "tests/boot.txt" gives "boot". The JUnit
    // report gets the same name.
    runner.implicitCaseName = options.sequence.stem().string();
    const RunResult result = RunSequence(sequence, runner);
    console.Summary(result);

    // The callback does not check its writes. A failed one leaves the stream in error, so this
    // single test finds it, and the throw comes before the JUnit report is written.
    if (options.log && !log.flush()) {
        throw std::runtime_error(options.log->string() + " に書き込めません");
    }
    if (options.junit) {
        std::ofstream junit(*options.junit, std::ios::binary | std::ios::trunc);
        WriteJUnitReport(junit, options.sequence.stem().string(), result);
        // Also catches a failed open, whose error state is still set here.
        if (!junit.flush()) throw std::runtime_error(options.junit->string() + " に書き込めません");
    }
    return result.ExitCode();
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
#endif
    std::vector<std::string_view> args(argv + 1, argv + argc);
    try {
        const RunOptions options = ParseRunOptions(args);
        if (options.help) {
            std::cout << UsageText();
            return 0;
        }
        return RunWith(options);
    } catch (const UsageError& e) {
        // Only a usage mistake repeats the usage text, on stderr; requested help goes to stdout
        // and returns 0.
        std::cerr << e.what() << "\n\n" << UsageText();
    } catch (const std::exception& e) {
        std::cerr << "tarvik-run: " << e.what() << "\n";
    }
    return kWrongInput;
}
