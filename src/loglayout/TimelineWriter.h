#pragma once

// Saving the timeline: the rows as the tab shows them, as text (CP932, CR LF
// after each row) or as CSV for spreadsheets (UTF-8 with a byte-order mark,
// a heading record, fields quoted where needed). Written row by row, so a
// long save shows its progress and can stop between steps.

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "logformat/ReceiveLog.h"
#include "logformat/TimelineLog.h"
#include "loglayout/TimelineRows.h"

namespace tarvik {

enum class TimelineFileFormat { Text, Csv };

class TimelineWriter {
  public:
    // The rows of what the log and the events hold now.
    TimelineWriter(const ReceiveLog& log, const TimelineLog& timeline,
                   std::chrono::microseconds idleGap, std::int64_t utcOffsetSeconds,
                   TimelineFileFormat format, std::ostream& out);

    // Writes rows until about `bytes` more log bytes are in them, or to the
    // end. False when the stream failed.
    bool Step(std::uint64_t bytes);
    bool Done() const { return done_; }

    std::uint64_t LogBytesDone() const { return reader_.Place().position; }
    std::uint64_t LogBytesTotal() const { return total_; }
    std::uint64_t Written() const { return written_; }

  private:
    bool Write(const std::string& text);

    TimelineReader reader_;
    std::int64_t utcOffset_;
    TimelineFileFormat format_;
    std::ostream* out_;
    std::uint64_t total_;
    std::uint64_t written_ = 0;
    bool done_ = false;
};

}  // namespace tarvik
