// How fast a search goes through a long capture held in the receive log's
// file (read back from the page cache once the log was written), through the
// search thread as the window runs it: text lines with "NG" every 100 bytes,
// searched for "NG" (a match every 100 bytes), for a pattern that never
// occurs, and for "ng" ignoring case. The log's size is TARVIK_SEARCH_BENCH_MIB
// (default 1024). Also how soon the first match is reported, how much the
// index of matches holds, and the "NG" search with the page cache dropped
// before each search (run as root: it writes /proc/sys/vm/drop_caches).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "logformat/ReceiveLog.h"
#include "logsearch/LogSearch.h"

namespace tarvik {
namespace {

std::uint64_t LogBytes() {
    const char* mib = std::getenv("TARVIK_SEARCH_BENCH_MIB");
    return (mib ? std::strtoull(mib, nullptr, 10) : 1024) << 20;
}

// "OK 0123456789 ..." records of 100 bytes ending in "NG\r\n", in chunks as
// the engine hands them over; all but the last 32 MiB go to the file.
const ReceiveLog& Log() {
    static const std::unique_ptr<ReceiveLog> log = [] {
        auto made = std::make_unique<ReceiveLog>();
        std::string record = "OK ";
        while (record.size() < 96) record += "0123456789abcdef";
        record.resize(96);
        record += "NG\r\n";
        std::string chunk;
        while (chunk.size() < (std::size_t{64} << 10)) chunk += record;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(chunk.data());
        for (std::uint64_t at = 0; at < LogBytes(); at += chunk.size())
            made->Append(std::span(bytes, chunk.size()));
        return made;
    }();
    return *log;
}

// Runs one search to its end; the first report's delay when asked for.
SearchUpdate SearchAll(const SearchPattern& pattern,
                       std::chrono::nanoseconds* firstReport = nullptr) {
    std::mutex mutex;
    std::condition_variable changed;
    SearchUpdate last;
    bool done = false;
    const auto start = std::chrono::steady_clock::now();
    {
        LogSearch search(pattern, Log().Snapshot(), [&](SearchUpdate update) {
            std::lock_guard lock(mutex);
            if (firstReport && *firstReport == std::chrono::nanoseconds::zero())
                *firstReport = std::chrono::steady_clock::now() - start;
            done = update.Done();
            last = std::move(update);
            changed.notify_all();
        });
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return done; });
    }
    return last;
}

void Search(benchmark::State& state, SearchPattern pattern) {
    Log();
    SearchUpdate update;
    for (auto _ : state) update = SearchAll(pattern);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Log().ByteCount()));
    state.counters["matches"] = static_cast<double>(update.index.total);
    state.counters["index_bytes"] =
        static_cast<double>(update.index.segmentCounts.size() * sizeof(std::uint32_t));
}

void BM_SearchEvery100Bytes(benchmark::State& state) {
    Search(state, {{'N', 'G'}, true});
}
BENCHMARK(BM_SearchEvery100Bytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writes back and drops the page cache, so that the search reads the log's
// file from the disk; false when the system does not let this process.
bool DropPageCache() {
    ::sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    drop << "1" << std::flush;
    return static_cast<bool>(drop);
}

void BM_SearchEvery100BytesCold(benchmark::State& state) {
    Log();
    SearchUpdate update;
    for (auto _ : state) {
        state.PauseTiming();
        if (!DropPageCache()) {
            state.SkipWithError("the page cache can be dropped only as root");
            return;
        }
        state.ResumeTiming();
        update = SearchAll({{'N', 'G'}, true});
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Log().ByteCount()));
    state.counters["matches"] = static_cast<double>(update.index.total);
}
BENCHMARK(BM_SearchEvery100BytesCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_SearchNeverFound(benchmark::State& state) {
    Search(state, {{0x15, 'N', 'G'}, true});
}
BENCHMARK(BM_SearchNeverFound)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchIgnoringCase(benchmark::State& state) {
    Search(state, {{'n', 'g'}, false});
}
BENCHMARK(BM_SearchIgnoringCase)->Unit(benchmark::kMillisecond)->UseRealTime();

// From starting the search to the report of the first match (at byte 96).
void BM_FirstMatchReported(benchmark::State& state) {
    Log();
    for (auto _ : state) {
        std::chrono::nanoseconds first{0};
        SearchAll({{'N', 'G'}, true}, &first);
        state.SetIterationTime(std::chrono::duration<double>(first).count());
    }
}
BENCHMARK(BM_FirstMatchReported)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
