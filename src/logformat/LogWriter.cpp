#include "logformat/LogWriter.h"

#include <algorithm>
#include <string>

namespace tarvik {

namespace {

constexpr std::size_t kWriteSize = std::size_t{64} << 10;
// Bytes rendered at one time: a token is at most 7 characters, so the buffer
// stays below kWriteSize plus 7 times this.
constexpr std::size_t kRenderSlice = std::size_t{8} << 10;

bool Flush(std::string& buffer, std::ostream& out) {
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    buffer.clear();
    return static_cast<bool>(out);
}

}  // namespace

bool WriteLogRendering(const ReceiveLog& log, TLogDisplayMode mode, std::ostream& out) {
    std::string buffer;
    buffer.reserve(kWriteSize + 8 * kRenderSlice);
    for (std::size_t i = 0; i < log.EntryCount(); ++i) {
        const auto entry = log.Entry(i);
        for (std::size_t done = 0; done < entry.size(); done += kRenderSlice) {
            AppendLogEntry(buffer, entry.subspan(done, std::min(kRenderSlice, entry.size() - done)),
                           mode);
            if (buffer.size() >= kWriteSize && !Flush(buffer, out)) return false;
        }
    }
    if (!Flush(buffer, out)) return false;
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace tarvik
