#pragma once

// Shared by the log view benchmarks: the application, the view and logs of a
// given size.

#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "MonitorFrm/logview/CommLogMemo.h"
#include "logformat/ReceiveLog.h"

namespace tarvik::bench {

constexpr std::size_t kChunkSize = 5 << 10;

// A QApplication on the offscreen platform unless another one is chosen, with
// the font the window uses.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv);
// A shown view of 800 x 600 pixels over `log`.
std::unique_ptr<CommLogMemo> MakeView(const ReceiveLog& log);
// A chunk of random bytes (every value, CR LF and CP932 lead bytes included).
std::vector<std::uint8_t> RandomChunk(std::uint32_t seed);
// A chunk of CP932 text lines: ASCII, kanji, half-width katakana, CR LF.
std::vector<std::uint8_t> TextChunk(std::uint32_t seed);
// Feeds `bytes` bytes in 5 KiB chunks (random ones, or text) to the log and
// the view, as the window does.
void Receive(ReceiveLog& log, CommLogMemo* view, std::size_t bytes, bool text = false);
// Resident set size of this process in bytes.
std::size_t ResidentBytes();

}  // namespace tarvik::bench
