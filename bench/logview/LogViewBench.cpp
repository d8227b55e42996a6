// Append cost per 5 KiB chunk at several log sizes, mode switches and one paint
// on a 100 MB log.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QScrollBar>

#include "LogViewBenchSupport.h"

namespace tarvik::bench {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Appending one chunk to a log that already holds state.range(0) MiB, in hex
// mode: the model, the layout, the caret and the scroll bar; with `repaint`,
// also the repaint that follows it in the window.
void Append(benchmark::State& state, bool repaint) {
    ReceiveLog log;
    const auto view = MakeView(log);
    Receive(log, view.get(), static_cast<std::size_t>(state.range(0)) * kMiB);
    const auto chunk = RandomChunk(99);
    for (auto _ : state) {
        log.Append(chunk);
        view->LogAppended();
        if (repaint) view->viewport()->repaint();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kChunkSize));
}

// The log sizes and rounds of both append figures.
void AppendRounds(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(1)->Arg(10)->Arg(100)->Iterations(200)->Unit(benchmark::kMicrosecond);
}

void AppendChunk(benchmark::State& state) {
    Append(state, false);
}
BENCHMARK(AppendChunk)->Apply(AppendRounds);

void AppendChunkAndRepaint(benchmark::State& state) {
    Append(state, true);
}
BENCHMARK(AppendChunkAndRepaint)->Apply(AppendRounds);

// 100 MiB logs shared by the mode switch and paint benchmarks: random bytes,
// and CP932 text.
struct BigLog {
    explicit BigLog(bool text) : view(MakeView(log)) { Receive(log, view.get(), 100 * kMiB, text); }
    ReceiveLog log;
    std::unique_ptr<CommLogMemo> view;
};
BigLog& Big(bool text = false) {
    static BigLog random(false);
    if (!text) return random;
    static BigLog big(true);
    return big;
}

// A switch from one mode to another. Keeping its width, the view only shows
// what the layout of every mode already follows as the log grows. After a
// resize while another mode was shown (the worst case), text mode lays the
// whole log out again, a slice per turn of the event loop: the time is the
// switch plus the turns until the new width is in sight.
void Switch(benchmark::State& state, TLogDisplayMode from, TLogDisplayMode to, bool resize,
            bool text) {
    CommLogMemo& view = *Big(text).view;
    int width = view.width();
    for (auto _ : state) {
        state.PauseTiming();
        view.SetMode(from);
        if (resize) {
            width = width == 800 ? 792 : 800;
            view.resize(width, view.height());
        }
        state.ResumeTiming();
        view.SetMode(to);
        while (!view.LayoutsCaughtUp()) QApplication::processEvents();
    }
}

struct ModeSwitch {
    const char* name;
    TLogDisplayMode from;
    TLogDisplayMode to;
    bool resize;
    bool text;
};

const ModeSwitch kModeSwitches[] = {
    {"SwitchMode/hex_to_character_100MiB", dmHex, dmCharacter, false, false},
    {"SwitchMode/character_to_text_100MiB", dmCharacter, dmText, false, false},
    {"SwitchMode/text_to_hex_100MiB", dmText, dmHex, false, false},
    {"SwitchModeAfterResize/hex_to_character_100MiB", dmHex, dmCharacter, true, false},
    {"SwitchModeAfterResize/character_to_text_100MiB", dmCharacter, dmText, true, false},
    {"SwitchModeAfterResize/text_to_hex_100MiB", dmText, dmHex, true, false},
    {"SwitchModeAfterResize/character_to_text_100MiB_of_text", dmCharacter, dmText, true, true},
};

// Each switch runs five times: a switch of a 100 MiB log takes long.
void RegisterModeSwitches() {
    for (const ModeSwitch& change : kModeSwitches) {
        benchmark::RegisterBenchmark(change.name,
                                     [change](benchmark::State& state) {
                                         Switch(state, change.from, change.to, change.resize,
                                                change.text);
                                     })
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
    }
}

// One paint of the visible rows into an image, at the end of the log and in
// its middle.
void Paint(benchmark::State& state, TLogDisplayMode mode, bool middle, bool text = false) {
    CommLogMemo& view = *Big(text).view;
    view.SetMode(mode);
    if (middle) view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    QImage image(view.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) view.viewport()->render(&image);
}
BENCHMARK_CAPTURE(Paint, hex_end, dmHex, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Paint, hex_middle, dmHex, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Paint, character_middle, dmCharacter, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Paint, text_middle, dmText, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Paint, text_middle_of_text, dmText, true, true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik::bench

int main(int argc, char** argv) {
    const auto app = tarvik::bench::MakeApplication(argc, argv);
    tarvik::bench::RegisterModeSwitches();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
