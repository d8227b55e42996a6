// Rendering speed of one 64 KiB log entry, in input bytes per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "logformat/LogFormat.h"

namespace {

constexpr std::size_t kEntrySize = 64 * 1024;

// Random bytes, so every token width of character mode occurs.
std::vector<std::uint8_t> RandomEntry() {
    std::mt19937 random(42);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> entry(kEntrySize);
    for (std::uint8_t& b : entry) b = static_cast<std::uint8_t>(byte(random));
    return entry;
}

void BM_FormatLogEntry(benchmark::State& state, tarvik::TLogDisplayMode mode) {
    const std::vector<std::uint8_t> entry = RandomEntry();
    for (auto _ : state) {
        std::string text = tarvik::FormatLogEntry(entry, mode);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(entry.size()));
}

// Appending into a buffer that already has its room, as a view re-rendering
// the whole log into one reused buffer does.
void BM_AppendLogEntryReused(benchmark::State& state, tarvik::TLogDisplayMode mode) {
    const std::vector<std::uint8_t> entry = RandomEntry();
    std::string text;
    for (auto _ : state) {
        text.clear();
        tarvik::AppendLogEntry(text, entry, mode);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(entry.size()));
}

BENCHMARK_CAPTURE(BM_FormatLogEntry, hex, tarvik::dmHex);
BENCHMARK_CAPTURE(BM_FormatLogEntry, character, tarvik::dmCharacter);
BENCHMARK_CAPTURE(BM_FormatLogEntry, text, tarvik::dmText);
BENCHMARK_CAPTURE(BM_AppendLogEntryReused, hex, tarvik::dmHex);
BENCHMARK_CAPTURE(BM_AppendLogEntryReused, character, tarvik::dmCharacter);

}  // namespace
