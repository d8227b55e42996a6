/*
 * Saves the timeline to a stream in steps: the caller repeats Step until Done, or until it returns
 * false. Each step reads rows, formats them and gathers them in a buffer before writing.
 */
#include "loglayout/TimelineWriter.h"

#include "loglayout/TimelineFields.h"

namespace tarvik {

TimelineWriter::TimelineWriter(const ReceiveLog& log, const TimelineLog& timeline,
                               std::chrono::microseconds idleGap, std::int64_t utcOffsetSeconds,
                               TimelineFileFormat format, std::ostream& out)
    : reader_(log, timeline, idleGap),
      utcOffset_(utcOffsetSeconds),
      format_(format),
      out_(&out),
      total_(log.ByteCount()) {}

bool TimelineWriter::Write(const std::string& text) {
    out_->write(text.data(), static_cast<std::streamsize>(text.size()));
    written_ += text.size();
    return static_cast<bool>(*out_);
}

bool TimelineWriter::Step(std::uint64_t bytes) {
    // Nothing written yet means this is the first step, the only one that writes the CSV heading.
    if (written_ == 0 && format_ == TimelineFileFormat::Csv && !Write(TimelineCsvHeading())) {
        return false;
    }
    const std::uint64_t from = reader_.Place().position;
    std::string pending;
    TimelineRow row;
    // Event rows do not move the position, so a step goes on through them without using its
    // budget.
    while (reader_.Place().position - from < bytes) {
        if (!reader_.Next(row)) {
            done_ = true;
            break;
        }
        const TimelineFields fields = FormatTimelineFields(row, utcOffset_);
        pending += format_ == TimelineFileFormat::Csv ? TimelineCsvRecord(fields)
                                                      : TimelineLine(fields) + "\r\n";
        // Writing out at 64 KiB keeps the buffer small however many rows one step covers.
        if (pending.size() >= (std::size_t{1} << 16)) {
            if (!Write(pending)) return false;
            pending.clear();
        }
    }
    // Also runs after the last row, so the remainder is written and a failed stream is reported.
    return Write(pending);
}

}  // namespace tarvik
