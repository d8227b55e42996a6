// Parsing speed of a 2 KiB send text made of escapes, in text bytes per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sendtext/SendText.h"

namespace {

// Every kind of escape in turn, with an ordinary character between them.
std::string EscapeText() {
    const std::string pattern = "\\x4A\\r\\n\\\\\\XfFa\\R\\N";
    std::string text;
    while (text.size() + pattern.size() <= 2048) text += pattern;
    return text;
}

void BM_ParseSendText(benchmark::State& state) {
    const std::string text = EscapeText();
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes = tarvik::ParseSendText(text);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

BENCHMARK(BM_ParseSendText);

}  // namespace
