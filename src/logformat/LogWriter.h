#pragma once

// Saving the receive log: the rendering of the whole log in one display mode,
// written to a stream piece by piece so that no copy of the whole rendering is
// ever held in memory, and a long save can show its progress and stop between
// pieces.

#include <cstdint>
#include <ostream>
#include <string>

#include "logformat/LogFormat.h"
#include "logformat/ReceiveLog.h"

namespace tarvik {

// Writes the concatenated renderings of the entries the log held when the
// writer was made: hex and character mode one line of tokens, text mode the
// received bytes unchanged (0x00 included). Nothing is added. Bytes appended
// to the log meanwhile are not part of it.
class LogRenderingWriter {
  public:
    LogRenderingWriter(const ReceiveLog& log, TLogDisplayMode mode, std::ostream& out);

    // Renders and writes about `bytes` more of the log's bytes, and everything
    // when that reaches the end. False when the stream failed.
    bool Step(std::uint64_t bytes);
    bool Done() const { return done_ == total_ && pending_.empty(); }

    std::uint64_t LogBytesDone() const { return done_; }
    std::uint64_t LogBytesTotal() const { return total_; }
    // Bytes of the rendering the stream has taken.
    std::uint64_t Written() const { return written_; }

  private:
    bool Flush();

    const ReceiveLog* log_;
    TLogDisplayMode mode_;
    std::ostream* out_;
    std::uint64_t total_;
    std::uint64_t done_ = 0;
    std::uint64_t written_ = 0;
    std::string pending_;
};

// The whole rendering at once. Returns false when the stream failed.
bool WriteLogRendering(const ReceiveLog& log, TLogDisplayMode mode, std::ostream& out);

}  // namespace tarvik
