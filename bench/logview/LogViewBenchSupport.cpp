/*
 * Sets up an offscreen Qt view and fills its log with reproducible data, so runs can be compared.
 * The application must exist before a view is made. Receive then appends each chunk to the log
 * before telling the view, and resident memory is read from the proc file system.
 */
#include "LogViewBenchSupport.h"

#include <QFont>
#include <fstream>
#include <random>
#include <string>

namespace tarvik::bench {

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
    // Qt reads this variable while QApplication is constructed, so it has to be set first.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_unique<QApplication>(argc, argv);
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    return app;
}

std::unique_ptr<CommLogMemo> MakeView(const ReceiveLog& log) {
    auto view = std::make_unique<CommLogMemo>();
    view->resize(800, 600);
    view->SetLog(&log);
    view->show();
    QApplication::processEvents();
    return view;
}

std::vector<std::uint8_t> RandomChunk(std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> chunk(kChunkSize);
    for (auto& byte : chunk) byte = static_cast<std::uint8_t>(random());
    return chunk;
}

std::vector<std::uint8_t> TextChunk(std::uint32_t seed) {
    static const std::vector<std::uint8_t> words[] = {
        {'O', 'K'},   {'A', 'T', '+', 'C', 'S', 'Q'}, {0x95, 0x5C}, {0x8A, 0xBF, 0x8E, 0x9A},
        {0xB1, 0xB2}, {'1', '2', '3', '4', '5'},      {' '},        {0x0D, 0x0A}};
    std::mt19937 random(seed);
    std::vector<std::uint8_t> chunk;
    while (chunk.size() < kChunkSize) {
        const auto& word = words[random() % std::size(words)];
        chunk.insert(chunk.end(), word.begin(), word.end());
    }
    // The last word may overshoot and is cut, possibly between the two bytes of a kanji.
    chunk.resize(kChunkSize);
    return chunk;
}

void Receive(ReceiveLog& log, CommLogMemo* view, std::size_t bytes, bool text) {
    std::vector<std::vector<std::uint8_t>> chunks;
    // Only 64 distinct chunks are generated, then reused in turn, which bounds the memory held
    // here.
    for (std::uint32_t seed = 0; seed < 64; ++seed)
        chunks.push_back(text ? TextChunk(seed) : RandomChunk(seed));
    // Whole chunks only, so the total rounds up: 1 MiB takes 205 chunks, 1,049,600 bytes.
    for (std::size_t done = 0, i = 0; done < bytes; done += kChunkSize, ++i) {
        log.Append(chunks[i % chunks.size()]);
        if (view != nullptr) view->LogAppended();
    }
}

std::size_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The value is in kB after padding, which stoull skips; it stops at the unit.
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

}  // namespace tarvik::bench
