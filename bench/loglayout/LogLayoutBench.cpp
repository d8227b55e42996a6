// How fast each mode's layout lays out a log it has not seen (what a hidden
// mode catches up on, and what a new width lays out again): 64 MiB of random
// bytes, as a fast line of binary data delivers them, and of text with line
// breaks; text mode also in UTF-8 and EUC-JP, on text in that encoding.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "logformat/ReceiveLog.h"
#include "loglayout/LogLayout.h"
#include "loglayout/LogLayoutSet.h"
#include "loglayout/MakeLogLayout.h"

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

// "AT 表あｱ 12" in CP932, UTF-8 and EUC-JP.
const std::vector<std::uint8_t> kCp932Line = {'A',  'T',  ' ', 0x95, 0x5C, 0x82,
                                              0xA0, 0xB1, ' ', '1',  '2'};
const std::vector<std::uint8_t> kUtf8Line = {'A',  'T',  ' ',  0xE8, 0xA1, 0xA8, 0xE3, 0x81,
                                             0x82, 0xEF, 0xBD, 0xB1, ' ',  '1',  '2'};
const std::vector<std::uint8_t> kEucJpLine = {'A',  'T',  ' ',  0xC9, 0xBD, 0xA4,
                                              0xA2, 0x8E, 0xB1, ' ',  '1',  '2'};

// Lines of 0 to 11 times `line`, each ended by CR LF.
std::vector<std::uint8_t> TextBytes(const std::vector<std::uint8_t>& line) {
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
    static const auto log = LogOf(TextBytes(kCp932Line));
    return *log;
}

const ReceiveLog& Utf8Log() {
    static const auto log = LogOf(TextBytes(kUtf8Line));
    return *log;
}

const ReceiveLog& EucJpLog() {
    static const auto log = LogOf(TextBytes(kEucJpLine));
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

// Text mode in `encoding`, at 100 columns.
void LayOutText(benchmark::State& state, const ReceiveLog& log, TextEncoding encoding) {
    LayoutSources sources;
    sources.log = &log;
    sources.encoding = encoding;
    for (auto _ : state) {
        const auto layout = MakeModeLayout(sources, dmText, 100);
        layout->Extend();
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

// Each encoding on text in it, and UTF-8 on random bytes (mostly invalid).
void TextUtf8(benchmark::State& state) {
    LayOutText(state, Utf8Log(), TextEncoding::Utf8);
}
void TextEucJp(benchmark::State& state) {
    LayOutText(state, EucJpLog(), TextEncoding::EucJp);
}
void RandomUtf8(benchmark::State& state) {
    LayOutText(state, RandomLog(), TextEncoding::Utf8);
}

BENCHMARK(RandomCharacter)->Unit(benchmark::kMillisecond);
BENCHMARK(RandomText)->Unit(benchmark::kMillisecond);
BENCHMARK(TextCharacter)->Unit(benchmark::kMillisecond);
BENCHMARK(TextText)->Unit(benchmark::kMillisecond);
BENCHMARK(TextUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(TextEucJp)->Unit(benchmark::kMillisecond);
BENCHMARK(RandomUtf8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
