#include "logformat/LogWriter.h"

#include <algorithm>

namespace tarvik {

namespace {

constexpr std::size_t kWriteSize = std::size_t{256} << 10;
// Bytes rendered at one time: a token is at most 7 characters, so the buffer
// stays below kWriteSize plus 7 times this.
constexpr std::size_t kRenderSlice = std::size_t{32} << 10;

}  // namespace

LogRenderingWriter::LogRenderingWriter(const ReceiveLog& log, TLogDisplayMode mode,
                                       std::ostream& out)
    : log_(&log), mode_(mode), out_(&out), total_(log.ByteCount()) {
    pending_.reserve(kWriteSize + 8 * kRenderSlice);
}

bool LogRenderingWriter::Step(std::uint64_t bytes) {
    const std::uint64_t stop = std::min(total_, done_ + std::max<std::uint64_t>(bytes, 1));
    while (done_ < stop) {
        const auto run = log_->BytesAt(done_).bytes;
        const auto available = std::min<std::uint64_t>(run.size(), stop - done_);
        const auto take =
            static_cast<std::size_t>(std::min<std::uint64_t>(available, kRenderSlice));
        // The log was cleared under the writer: what it held is gone.
        if (take == 0) return false;
        if (mode_ == dmText && pending_.empty() && take >= kRenderSlice) {
            // Text mode writes the bytes themselves, without a copy, a whole
            // block of the log at a time.
            out_->write(reinterpret_cast<const char*>(run.data()),
                        static_cast<std::streamsize>(available));
            if (!*out_) return false;
            written_ += available;
            done_ += available;
        } else {
            AppendLogEntry(pending_, run.first(take), mode_);
            done_ += take;
        }
        if (pending_.size() >= kWriteSize && !Flush()) return false;
    }
    if (done_ == total_) {
        if (!Flush()) return false;
        out_->flush();
    }
    return static_cast<bool>(*out_);
}

bool LogRenderingWriter::Flush() {
    out_->write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    written_ += pending_.size();
    pending_.clear();
    return static_cast<bool>(*out_);
}

bool WriteLogRendering(const ReceiveLog& log, TLogDisplayMode mode, std::ostream& out) {
    LogRenderingWriter writer(log, mode, out);
    return writer.Step(log.ByteCount());
}

}  // namespace tarvik
