/*
 * Compares the receive log with a record file and with the text of the log view. CompareWithRecord
 * walks the log's runs and the file's blocks in step; their boundaries need not line up, so each
 * round compares only what both have at hand. HexViewShowsLogEnd checks the text's length and then
 * just the tokens of the last 64 bytes.
 */
#include "LogCheck.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "MonitorFrm/logview/CommLogMemo.h"
#include "logformat/LogFormat.h"
#include "logformat/ReceiveLog.h"

namespace tarvik::bench {
namespace {

// The record, read a block at a time.
class RecordReader {
  public:
    explicit RecordReader(const std::filesystem::path& path) : in_(path, std::ios::binary) {
        if (!in_) throw std::runtime_error("cannot read " + path.string());
    }
    // The next bytes of the record (empty at its end).
    std::span<const std::uint8_t> Next() {
        in_.read(reinterpret_cast<char*>(block_.data()),
                 static_cast<std::streamsize>(block_.size()));
        // gcount is short for the last block and 0 after it, which gives the empty span. The span
        // points into block_, so the next call overwrites it.
        return std::span(block_).first(static_cast<std::size_t>(in_.gcount()));
    }

  private:
    std::ifstream in_;
    std::vector<std::uint8_t> block_ = std::vector<std::uint8_t>(1 << 20);
};

}  // namespace

LogComparison CompareWithRecord(const ReceiveLog& log, const std::filesystem::path& record) {
    LogComparison result;
    result.logBytes = log.ByteCount();
    RecordReader reader(record);
    std::span<const std::uint8_t> pending = reader.Next();
    std::uint64_t position = 0;
    while (position < log.ByteCount() && !result.firstDifference) {
        const ReceiveLog::Bytes run = log.BytesAt(position);
        std::span<const std::uint8_t> entry = run.bytes;
        while (!entry.empty()) {
            if (pending.empty()) pending = reader.Next();
            if (pending.empty()) {
                // The record ended first, so the difference lies at its end.
                result.firstDifference = position;
                break;
            }
            // With 100 bytes left of the run and 30 of the block, 30 are compared; then a new
            // block is read and the run goes on at its 31st byte.
            const std::size_t n = std::min(entry.size(), pending.size());
            const auto common = entry.first(n);
            const auto [logAt, recordAt] =
                std::mismatch(common.begin(), common.end(), pending.begin());
            if (logAt != common.end()) {
                result.firstDifference =
                    position + static_cast<std::uint64_t>(logAt - common.begin());
                break;
            }
            position += n;
            entry = entry.subspan(n);
            pending = pending.subspan(n);
        }
    }
    // position counts the bytes matched and pending those read but not matched; the loop below
    // adds the rest of the file.
    result.recordBytes = position + pending.size();
    for (auto rest = reader.Next(); !rest.empty(); rest = reader.Next()) {
        result.recordBytes += rest.size();
    }
    if (!result.firstDifference && result.recordBytes != result.logBytes) {
        // The shorter is a prefix of the longer: 100 bytes logged and 120 recorded give 100.
        result.firstDifference = std::min(result.recordBytes, result.logBytes);
    }
    return result;
}

bool HexViewShowsLogEnd(const CommLogMemo& view, const ReceiveLog& log) {
    constexpr std::uint64_t kTailBytes = 64;
    const std::uint64_t bytes = log.ByteCount();
    if (view.Mode() != dmHex || view.TextLength() != 3 * bytes) return false;
    const std::uint64_t tail = std::min(kTailBytes, bytes);
    std::vector<std::uint8_t> last;
    while (last.size() < tail) {
        // A run may stop short of the log's end. In a log of 1000 bytes the tail starts at 936,
        // and after a run of 40 the next is taken at 976.
        const auto run = log.BytesAt(bytes - tail + last.size()).bytes;
        last.insert(last.end(), run.begin(), run.end());
    }
    const std::string expected = FormatLogEntry(last, dmHex);
    return view.TextRange(3 * (bytes - tail), 3 * bytes).toStdString() == expected;
}

}  // namespace tarvik::bench
