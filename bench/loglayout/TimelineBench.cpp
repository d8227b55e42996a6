// The timeline of a big capture: how long it takes to lay it out (what
// showing the tab for the first time costs), to read the rows of one screen
// (a paint) in the middle, and to find the row of a time (a jump); and how
// big its time index is. The capture is CAPTURE_MIB of bytes (default 1024)
// read in 4 KiB reads 1 ms apart with a write every 100 reads, kept on disk as
// the program keeps it.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "logformat/ReceiveLog.h"
#include "logformat/TimelineLog.h"
#include "loglayout/TimelineLayout.h"

namespace tarvik {
namespace {

constexpr comm::TimeStamp kT0{std::chrono::microseconds{1'700'000'000'000'000}};
constexpr std::size_t kRead = 4096;
constexpr std::chrono::microseconds kReadSpacing = std::chrono::milliseconds{1};
constexpr std::chrono::microseconds kIdleGap = std::chrono::milliseconds{10};

std::uint64_t CaptureBytes() {
    const char* mib = std::getenv("CAPTURE_MIB");
    return (mib != nullptr ? std::strtoull(mib, nullptr, 10) : 1024) << 20;
}

struct Capture {
    ReceiveLog log;
    TimelineLog timeline;
    Capture() {
        std::vector<std::uint8_t> read(kRead);
        for (std::size_t i = 0; i < read.size(); ++i) read[i] = static_cast<std::uint8_t>(i * 7);
        comm::TimeStamp time = kT0;
        for (std::uint64_t reads = 0; log.ByteCount() < CaptureBytes(); ++reads) {
            const comm::ArrivalMark mark{0, time};
            const std::uint64_t start = log.ByteCount();
            log.Append(read);
            timeline.AddArrivals(start, std::span(&mark, 1));
            if (reads % 100 == 0)
                timeline.AddEvent({time, EventKind::Sent, {}, {'A', 'T', 13, 10}});
            time += kReadSpacing;
        }
    }
};

Capture& TheCapture() {
    static Capture capture;
    return capture;
}

void BM_TimelineOpen(benchmark::State& state) {
    Capture& capture = TheCapture();
    for (auto _ : state) {
        TimelineLayout layout(capture.log, capture.timeline, kIdleGap, 0);
        layout.Extend();
        benchmark::DoNotOptimize(layout.RowCount());
    }
    state.counters["log_MiB"] = static_cast<double>(capture.log.ByteCount() >> 20);
    state.counters["index_bytes"] = static_cast<double>(capture.timeline.IndexBytes());
    state.counters["index_percent"] = 100.0 * static_cast<double>(capture.timeline.IndexBytes()) /
                                      static_cast<double>(capture.log.ByteCount());
}
BENCHMARK(BM_TimelineOpen)->Unit(benchmark::kMillisecond)->Iterations(1);

const TimelineLayout& OpenLayout() {
    static const auto layout = [] {
        auto made =
            std::make_unique<TimelineLayout>(TheCapture().log, TheCapture().timeline, kIdleGap, 0);
        made->Extend();
        return made;
    }();
    return *layout;
}

// One screen of rows at a place far into the capture.
void BM_TimelinePaintRows(benchmark::State& state) {
    const TimelineLayout& layout = OpenLayout();
    std::uint64_t first = layout.RowCount() / 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(layout.Rows(first, 40));
        first = (first + 7919) % layout.RowCount();
    }
}
BENCHMARK(BM_TimelinePaintRows)->Unit(benchmark::kMillisecond);

void BM_TimelineJumpToTime(benchmark::State& state) {
    const TimelineLayout& layout = OpenLayout();
    const std::chrono::microseconds span =
        static_cast<std::int64_t>(TheCapture().log.ByteCount() / kRead) * kReadSpacing;
    comm::TimeStamp target = kT0 + span / 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(layout.RowAtTime(target));
        target = kT0 + (target - kT0 + span / 7) % span;
    }
}
BENCHMARK(BM_TimelineJumpToTime)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
