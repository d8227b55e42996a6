// How the log view's costs grow with the log: the log is received in 64 KiB
// chunks of random bytes (as a fast line delivers them) up to each size in
// turn, and at every size the program measures, in the window's 800 x 600
// view:
//   append   one chunk into the log and every mode's layout, with the events
//            the window handles after it (mean of 64)
//   switch   a tab switch to each mode (hex -> character -> text -> hex)
//   paint    one paint of the visible rows at the end, in hex mode, each after
//            a new chunk (median and longest of 15)
//   jump     a jump to the middle of the log and the paint there, per mode
//   resize   a new width in text mode: the longest turn of the event loop
//            meanwhile, and the time until the rows of the new width are in sight
//   save     saving the whole log in text mode to a file (then removed)
// with the resident memory against the idle size of the same process.
//
//   tarvik_logview_scale [MiB...]   (default: 1 100 1024 10240)
//
// The log keeps what passes its memory budget in its temporary file ($TMPDIR,
// else ~/.cache/tarvik): check the free space first.

#include <QImage>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "LogViewBenchSupport.h"
#include "logformat/LogWriter.h"

namespace {

using namespace tarvik;
using Clock = std::chrono::steady_clock;
constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kChunk = 64 << 10;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Paint(CommLogMemo& view) {
    QImage image(view.viewport()->size(), QImage::Format_RGB32);
    const auto start = Clock::now();
    view.viewport()->render(&image);
    return MsSince(start);
}

struct Relayout {
    double longestTurnMs = 0;
    double totalMs = 0;
};

// Text mode shown, the view's width changes: the resize itself and each turn
// of the event loop until the view has caught up are timed.
Relayout ResizeInTextMode(CommLogMemo& view) {
    view.SetMode(dmText);
    Relayout relayout;
    const auto start = Clock::now();
    view.resize(view.width() == 800 ? 792 : 800, view.height());
    relayout.longestTurnMs = MsSince(start);
    while (!view.LayoutsCaughtUp()) {
        const auto turnStart = Clock::now();
        QApplication::processEvents();
        relayout.longestTurnMs = std::max(relayout.longestTurnMs, MsSince(turnStart));
    }
    relayout.totalMs = MsSince(start);
    view.SetMode(dmHex);
    return relayout;
}

double Mib(std::size_t bytes) {
    return static_cast<double>(bytes) / kMiB;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10) * kMiB);
    if (sizes.empty()) sizes = {kMiB, 100 * kMiB, 1024 * kMiB, 10240 * kMiB};
    int qtArgc = 1;
    const auto app = bench::MakeApplication(qtArgc, argv);
    ReceiveLog log;
    const auto view = bench::MakeView(log);
    view->SetMode(dmText);
    view->SetMode(dmHex);
    QApplication::processEvents();
    const std::size_t idle = bench::ResidentBytes();
    std::printf("idle RSS %.1f MiB\n", Mib(idle));

    std::vector<std::vector<std::uint8_t>> chunks(16, std::vector<std::uint8_t>(kChunk));
    std::mt19937 random(1);
    for (auto& chunk : chunks)
        for (auto& byte : chunk) byte = static_cast<std::uint8_t>(random());
    std::size_t next = 0;
    const auto receive = [&] {
        log.Append(chunks[next++ % chunks.size()]);
        view->LogAppended();
        // The hidden modes' layouts follow once the window's queue is free.
        QApplication::processEvents();
    };

    for (const std::size_t size : sizes) {
        const auto fillStart = Clock::now();
        while (log.ByteCount() + kChunk <= size) receive();
        const double fillSeconds = MsSince(fillStart) / 1000;
        QApplication::processEvents();

        const auto appendStart = Clock::now();
        for (int i = 0; i < 64; ++i) receive();
        const double appendMs = MsSince(appendStart) / 64;
        std::vector<double> paints;
        for (int i = 0; i < 15; ++i) {
            receive();
            paints.push_back(Paint(*view));
        }
        std::sort(paints.begin(), paints.end());
        while (!view->LayoutsCaughtUp()) QApplication::processEvents();

        double switchMs[3] = {};
        double jumpMs[3] = {};
        for (const auto mode : {dmCharacter, dmText, dmHex}) {
            const auto switchStart = Clock::now();
            view->SetMode(mode);
            Paint(*view);
            switchMs[mode] = MsSince(switchStart);
            const auto jumpStart = Clock::now();
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
            Paint(*view);
            jumpMs[mode] = MsSince(jumpStart);
        }
        view->SetMode(dmHex);
        const Relayout relayout = ResizeInTextMode(*view);
        const std::size_t resident = bench::ResidentBytes();

        const auto file = std::filesystem::temp_directory_path() / "tarvik-scale-save.txt";
        double saveMBs = 0;
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            const auto saveStart = Clock::now();
            const bool saved = WriteLogRendering(log, dmText, out);
            out.close();
            saveMBs = saved
                          ? static_cast<double>(log.ByteCount()) / 1e6 / (MsSince(saveStart) / 1000)
                          : 0;
        }
        std::filesystem::remove(file);

        std::printf(
            "%8.0f MiB (filled at %.0f MB/s, %.0f MiB in file): append %.2f ms/64 KiB, paint "
            "median %.2f ms longest %.2f ms, switch to char/text/hex %.1f/%.1f/%.1f ms, jump to "
            "middle hex/char/text %.1f/%.1f/%.1f ms, resize in text mode: longest turn %.1f ms, "
            "new width in sight after %.0f ms, save text %.0f MB/s, RSS %.1f MiB (idle + %.1f "
            "MiB), after saving RSS %.1f MiB\n",
            Mib(log.ByteCount()), static_cast<double>(size) / 1e6 / fillSeconds,
            Mib(log.BytesInFile()), appendMs, paints[paints.size() / 2], paints.back(),
            switchMs[dmCharacter], switchMs[dmText], switchMs[dmHex], jumpMs[dmHex],
            jumpMs[dmCharacter], jumpMs[dmText], relayout.longestTurnMs, relayout.totalMs, saveMBs,
            Mib(resident), Mib(resident - idle), Mib(bench::ResidentBytes()));
        std::fflush(stdout);
    }
    return 0;
}
