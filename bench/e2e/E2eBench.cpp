// End-to-end benchmark of Tarvik: the real window, in a real X display,
// monitors a pseudo-terminal on which tarvik-farend (a process of its own)
// sends random bytes at a fixed rate while the window shows hex mode. It
// reports whether every byte reached the log in order, whether the far end
// ever had to wait, the CPU time and memory of this process, and whether the
// window kept painting and answering clicks meanwhile.
//
//   tarvik_e2e_bench [--seconds S | --bytes N] [--rate BYTES_PER_S|max] [--port N] [--work DIR]
//                    [--plain-reader] [--timeline]
//
// --rate max sends as fast as the pseudo-terminal takes the bytes; --bytes
// sends that many bytes, however long it takes (a 10 GB log at full speed).
//
// With --plain-reader the window is replaced by a loop that only reads the
// line: the control that shows how often the far end blocks on this machine
// and pseudo-terminal whatever the reader.
//
// Exit status: 0 every target met, 1 some missed, 2 the run could not be made.

#include <unistd.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "BoxWatch.h"
#include "ClickProbe.h"
#include "E2eFigures.h"
#include "EventLoopProbe.h"
#include "EventLoopWait.h"
#include "FarEndProcess.h"
#include "LogCheck.h"
#include "MonitorFrm/CSpinEdit.h"
#include "MonitorFrm/MonitorForm.h"
#include "MonitorFrm/logview/CommLogMemo.h"
#include "PaintWatch.h"
#include "PlainReader.h"
#include "ProcessFigures.h"
#include "app/TarvikApplication.h"
#include "platform/comm/CommPort.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tarvik;
using namespace tarvik::bench;

constexpr auto kLoopProbeInterval = 100ms;
constexpr auto kClickInterval = 500ms;
constexpr auto kIdleSettle = 2s;

struct Options {
    double seconds = 60;
    std::optional<std::uint64_t> bytes;  // instead of seconds
    std::uint64_t rate = 1'000'000;      // 0: as fast as the line takes them
    int port = 9;
    fs::path work = fs::temp_directory_path() / "tarvik-e2e-bench";
    bool plainReader = false;
    bool timeline = false;  // the timeline tab shown while monitoring
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--plain-reader" || name == "--timeline") {
            (name == "--timeline" ? options.timeline : options.plainReader) = true;
            continue;
        }
        if (i + 1 == argc) throw std::invalid_argument(name + " needs a value");
        const std::string value = argv[++i];
        if (name == "--seconds") {
            options.seconds = std::stod(value);
        } else if (name == "--bytes") {
            options.bytes = std::stoull(value);
        } else if (name == "--rate") {
            options.rate = value == "max" ? 0 : std::stoull(value);
        } else if (name == "--port") {
            options.port = std::stoi(value);
        } else if (name == "--work") {
            options.work = value;
        } else {
            throw std::invalid_argument("unknown option " + name);
        }
    }
    return options;
}

std::string Number(double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

void Select(QComboBox* list, const char* item) {
    const int index = list->findText(QString::fromUtf8(item));
    if (index < 0) throw std::runtime_error(std::string("no list item ") + item);
    list->setCurrentIndex(index);
}

// 9600 8N1 without handshakes: the pseudo-terminal takes only 8 data bits
// and no parity, and has no modem lines to hand-shake with.
void SelectLine(TMonitorForm& form, int port) {
    Select(form.BaudRateCombo, "9600");
    Select(form.ParityCombo, "なし");
    form.ByteSizeEdit->SetValue(8);
    Select(form.StopBitsCombo, "1");
    Select(form.RTSCombo, "常にON");
    Select(form.DTRCombo, "常にON");
    form.PortEdit->SetValue(port);
}

// The CPU time of each thread between two readings; a thread missing from
// the first one started in between.
std::vector<ThreadCpu> ThreadCpuBetween(const std::vector<ThreadCpu>& before,
                                        const std::vector<ThreadCpu>& after) {
    std::map<int, double> earlier;
    for (const ThreadCpu& thread : before) earlier[thread.tid] = thread.seconds;
    std::vector<ThreadCpu> spent;
    for (ThreadCpu thread : after) {
        const auto found = earlier.find(thread.tid);
        if (found != earlier.end()) thread.seconds -= found->second;
        if (thread.tid == ::getpid()) thread.name += " (window thread)";
        if (found == earlier.end()) thread.name += " (started with monitoring)";
        spent.push_back(thread);
    }
    return spent;
}

// The far end's pattern: the bytes asked for, else rate x seconds bytes,
// counted as it counts them.
std::uint64_t PatternBytes(const Options& options) {
    if (options.bytes) return *options.bytes;
    constexpr std::uint64_t kNanosPerSecond = 1'000'000'000;
    const auto nanos = static_cast<std::uint64_t>(std::llround(options.seconds * 1e9));
    return options.rate * (nanos / kNanosPerSecond) +
           options.rate * (nanos % kNanosPerSecond) / kNanosPerSecond;
}

std::unique_ptr<FarEndProcess> StartFarEnd(const Options& options, const fs::path& record) {
    const std::vector<std::string> length =
        options.bytes ? std::vector<std::string>{"--bytes", std::to_string(*options.bytes)}
                      : std::vector<std::string>{"--seconds", Number(options.seconds)};
    std::vector<std::string> arguments{
        "--port",        std::to_string(options.port),
        "--dir",         comm::ExecutableFolder().string(),
        "--pattern",     "random",
        "--rate",        options.rate ? std::to_string(options.rate) : "max",
        "--sent-record", record.string()};
    arguments.insert(arguments.end(), length.begin(), length.end());
    auto farEnd = std::make_unique<FarEndProcess>(TARVIK_FAREND_PROGRAM, std::move(arguments),
                                                  options.work / "farend.txt");
    if (!farEnd->AwaitLine("COM" + std::to_string(options.port) + ":", 5s)) {
        throw std::runtime_error("the far end did not start:\n" + farEnd->Output());
    }
    return farEnd;
}

// How long the pattern takes to send; a run of a number of bytes is given
// the time at 5 MB/s, more than a pseudo-terminal ever needs.
std::chrono::milliseconds StreamTime(const Options& options) {
    constexpr std::uint64_t kSlowestBytesPerMs = 5'000;
    if (options.bytes) return std::chrono::milliseconds(*options.bytes / kSlowestBytesPerMs);
    return std::chrono::milliseconds(std::llround(options.seconds * 1000));
}

int RunPlainReader(const Options& options) {
    fs::create_directories(options.work);
    std::unique_ptr<FarEndProcess> farEnd = StartFarEnd(options, options.work / "sent.bin");
    const std::string load = LoadAverage();
    const fs::path device =
        comm::ExecutableFolder() / "dosdevices" / ("com" + std::to_string(options.port));
    const std::uint64_t read =
        ReadPlainly(device, PatternBytes(options), StreamTime(options) + 60s);
    farEnd->Stop();
    auto summary = farEnd->Summary();
    std::cout << "control, a plain read loop instead of the window: read " << read << " of "
              << PatternBytes(options) << " bytes at " << options.rate << " bytes/s; far end "
              << "blocked_times=" << summary["blocked_times"]
              << " blocked_seconds=" << summary["blocked_seconds"]
              << " longest_block_seconds=" << summary["longest_block_seconds"]
              << "; load average at start " << load << ", at end " << LoadAverage() << std::endl;
    return 0;
}

int RunWindow(TApplication& application, const Options& options) {
    if (QGuiApplication::platformName() != "xcb") {
        throw std::runtime_error("needs a real X display (platform is " +
                                 QGuiApplication::platformName().toStdString() + ")");
    }
    fs::create_directories(options.work);
    const fs::path record = options.work / "sent.bin";
    E2eFigures figures;
    figures.rate = options.rate;
    figures.seconds = options.bytes ? 0 : options.seconds;
    figures.plannedBytes = PatternBytes(options);
    figures.display = qEnvironmentVariable("DISPLAY").toStdString();
    std::unique_ptr<FarEndProcess> farEnd = StartFarEnd(options, record);

    TMonitorFormEnvironment environment = DefaultMonitorFormEnvironment();
    environment.dialogs = application.Dialogs();
    TMonitorForm form(std::move(environment));
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) throw std::runtime_error("the window was not shown");
    SelectLine(form, options.port);
    if (options.timeline) form.TabControl->setCurrentIndex(dmTimeline);

    BoxWatch boxes;
    PaintWatch paints(*form.CommLogMemo);
    EventLoopProbe loop(kLoopProbeInterval);
    // The control-character button is enabled while monitoring; with direct
    // sending off, its handler edits the send line and sends nothing.
    ClickProbe clicks(*form.CtrlButton1, kClickInterval);
    RunLoopFor(kIdleSettle);
    figures.idleResident = ResidentBytes();
    figures.loadAtStart = LoadAverage();

    const std::vector<ThreadCpu> threadsBefore = ThreadCpuTimes();
    const double cpuBefore = ProcessCpuSeconds();
    const auto startedAt = Clock::now();
    paints.StartRecording();
    loop.SetRecording(true);
    clicks.SetRecording(true);
    QTest::mouseClick(form.OpenButton, Qt::LeftButton);

    // The far end stays on the line until the window holds the whole pattern.
    bool monitoring = form.Monitoring();
    RunLoopUntil(
        [&] {
            monitoring = monitoring && form.Monitoring();
            return !monitoring || form.Log().ByteCount() >= figures.plannedBytes;
        },
        StreamTime(options) + 60s, 50ms);

    figures.wallSeconds = std::chrono::duration<double>(Clock::now() - startedAt).count();
    figures.cpuSeconds = ProcessCpuSeconds() - cpuBefore;
    figures.threads = ThreadCpuBetween(threadsBefore, ThreadCpuTimes());
    figures.loadAtEnd = LoadAverage();
    paints.StopRecording();
    loop.SetRecording(false);
    clicks.SetRecording(false);
    figures.monitoringThroughout = monitoring && form.Monitoring();
    // The memory of the whole log, still monitoring, once the last chunk's
    // handling has ended.
    RunLoopFor(kIdleSettle);
    figures.endResident = ResidentBytes();
    figures.peakResident = PeakResidentBytes();

    QTest::mouseClick(form.CloseButton, Qt::LeftButton);
    RunLoopFor(500ms);  // the engine closes the port on its next cycle
    farEnd->Stop();     // it prints its summary and completes its record

    figures.farEnd = farEnd->Summary();
    figures.farEndExit = farEnd->ExitStatus().value_or(-1);
    figures.log = CompareWithRecord(form.Log(), record);
    figures.logEntries = form.Log().EntryCount();
    form.TabControl->setCurrentIndex(dmHex);  // the log's end is checked in hex mode
    figures.hexViewAtEnd = HexViewShowsLogEnd(*form.CommLogMemo, form.Log());
    figures.boxes = boxes.Seen();
    figures.paints = paints.Paints();
    figures.paintsAtEnd = paints.PaintsAtEnd();
    figures.longestPaintGap = paints.LongestGap();
    figures.loopDelays = loop.Delays();
    figures.clickDelays = clicks.Delays();
    figures.clicksLost = clicks.Lost();
    return PrintSummary(figures, std::cout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = ParseOptions(argc, argv);
        if (options.plainReader) return RunPlainReader(options);
        int qtArgc = 1;
        TApplication application(qtArgc, argv);
        return RunWindow(application, options);
    } catch (const std::exception& error) {
        std::cerr << "tarvik_e2e_bench: " << error.what() << "\n";
        return 2;
    }
}
