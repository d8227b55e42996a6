#pragma once

// Whether the window holds what the far end sent: the receive log byte for
// byte against the far end's record of its sent bytes, and the log view's
// hex rendering at its end.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tarvik {
class CommLogMemo;
class ReceiveLog;
}  // namespace tarvik

namespace tarvik::bench {

struct LogComparison {
    std::uint64_t logBytes = 0;
    std::uint64_t recordBytes = 0;
    // Position of the first byte that differs, or where the shorter one ends.
    std::optional<std::uint64_t> firstDifference;
    bool Equal() const { return !firstDifference; }
};

LogComparison CompareWithRecord(const ReceiveLog& log, const std::filesystem::path& record);

// The view shows the log in hex mode: its text is 3 characters per byte and
// ends with the hex tokens of the log's last bytes.
bool HexViewShowsLogEnd(const CommLogMemo& view, const ReceiveLog& log);

}  // namespace tarvik::bench
