// How fast each mode's layout lays out a log it has not seen (what a hidden
// mode catches up on, and what a new width lays out again): 64 MiB of random
// bytes, as a fast line of binary data delivers them, and of CP932 text with
// line breaks.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "logformat/ReceiveLog.h"
#include "loglayout/LogLayout.h"

namespace tarvik {
namespace {

constexpr std::size_t kLogBytes = std::size_t{64} << 20;
constexpr std::size_t kChunk = std::size_t{64} << 10;

std::vector<std::uint8_t> RandomBytes() {
    std::mt19937 random(1);
    std::vector<std::uint8_t> bytes(kLogBytes);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// "AT 表あア 12" lines of varying length, each ended by CR LF.
std::vector<std::uint8_t> TextBytes() {
    const std::vector<std::uint8_t> line = {'A',  'T',  ' ', 0x95, 0x5C, 0x82,
                                            0xA0, 0xB1, ' ', '1',  '2'};
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kLogBytes + 100);
    for (std::size_t i = 0; bytes.size() < kLogBytes; ++i) {
        for (std::size_t k = 0; k < i % 12; ++k)
            bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.insert(bytes.end(), {0x0D, 0x0A});
    }
    bytes.resize(kLogBytes);
    return bytes;
}

// The log in memory, in chunks as the engine hands them over.
std::unique_ptr<ReceiveLog> LogOf(const std::vector<std::uint8_t>& bytes) {
    ReceiveLog::Options options;
    options.memoryBudget = kLogBytes + kChunk;
    auto log = std::make_unique<ReceiveLog>(options);
    for (std::size_t at = 0; at < bytes.size(); at += kChunk)
        log->Append(std::span(bytes).subspan(at, std::min(kChunk, bytes.size() - at)));
    return log;
}

const ReceiveLog& RandomLog() {
    static const auto log = LogOf(RandomBytes());
    return *log;
}

const ReceiveLog& TextLog() {
    static const auto log = LogOf(TextBytes());
    return *log;
}

// Lays the whole log out at 100 columns.
void LayOut(benchmark::State& state, const ReceiveLog& log, TLogDisplayMode mode) {
    for (auto _ : state) {
        const auto layout = MakeLogLayout(log, mode, 100);
        benchmark::DoNotOptimize(layout->RowCount());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.ByteCount()));
}

void RandomCharacter(benchmark::State& state) {
    LayOut(state, RandomLog(), dmCharacter);
}
void RandomText(benchmark::State& state) {
    LayOut(state, RandomLog(), dmText);
}
void TextCharacter(benchmark::State& state) {
    LayOut(state, TextLog(), dmCharacter);
}
void TextText(benchmark::State& state) {
    LayOut(state, TextLog(), dmText);
}

BENCHMARK(RandomCharacter)->Unit(benchmark::kMillisecond);
BENCHMARK(RandomText)->Unit(benchmark::kMillisecond);
BENCHMARK(TextCharacter)->Unit(benchmark::kMillisecond);
BENCHMARK(TextText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
