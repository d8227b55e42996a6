/*
 * Presents the timeline as text rows of one fixed length, so that offsets and row numbers convert
 * by arithmetic. ExtendBy drives tail_ forward, counts rows and stores a reading place at every
 * kCheckpointRows rows; the queries start a fresh reader at a checkpoint and walk to the row they
 * need. rows_, checkpoints_ and tail_ must describe the same reading, so Reset and
 * RewindForNewData set them together. New data is taken in by ExtendBy, and until then the queries
 * stay within rows_.
 */
#include "loglayout/TimelineLayout.h"

#include <algorithm>

#include "loglayout/LogLayoutCp932.h"
#include "loglayout/TimelineFields.h"

namespace tarvik {

// Only pointers are kept, so the log and the timeline must outlive the layout.
TimelineLayout::TimelineLayout(const ReceiveLog& log, const TimelineLog& timeline,
                               std::chrono::microseconds idleGap, std::int64_t utcOffsetSeconds)
    : log_(&log), timeline_(&timeline), idleGap_(idleGap), utcOffset_(utcOffsetSeconds) {
    Reset();
}

void TimelineLayout::Reset() {
    rows_ = 0;
    // The checkpoint before row 0 is always present; the searches and the size() - 1 below rely on
    // it.
    checkpoints_.assign(1, TimelinePlace{});
    tail_.emplace(*log_, *timeline_, idleGap_);
    seenBytes_ = log_->ByteCount();
    seenEvents_ = timeline_->EventCount();
}

// New bytes may join the last row, and an event may sort before rows laid
// out already (the engine reports a cycle's events after its chunk): the
// rows from the last place before both are read again.
void TimelineLayout::RewindForNewData() {
    comm::TimeStamp earliest = comm::TimeStamp::max();
    // Only the first unseen event is looked at, which relies on the later ones not being earlier.
    if (timeline_->EventCount() > seenEvents_) earliest = timeline_->Event(seenEvents_).time;
    if (log_->ByteCount() > seenBytes_) {
        const std::uint64_t mark = timeline_->MarkAt(seenBytes_);
        if (mark < timeline_->MarkCount()) {
            earliest = std::min(earliest, timeline_->Mark(mark).time);
        } else if (timeline_->MarkCount() > 0) {
            earliest = std::min(earliest, timeline_->Mark(0).time);
        }
    }
    std::size_t keep = checkpoints_.size() - 1;
    // A checkpoint at or past the end goes too, so that the last row is read again and can grow:
    // with 2048 rows, checkpoint 2 is dropped and reading resumes at row 1024. One is also dropped
    // when the row before it is not earlier than the new data, since an event might belong ahead
    // of that row.
    while (keep > 0 && (keep * kCheckpointRows >= rows_ || checkpoints_[keep].previous >= earliest))
        --keep;
    checkpoints_.resize(keep + 1);
    rows_ = keep * kCheckpointRows;
    tail_.emplace(*log_, *timeline_, idleGap_, checkpoints_[keep]);
    seenBytes_ = log_->ByteCount();
    seenEvents_ = timeline_->EventCount();
}

bool TimelineLayout::ExtendBy(std::uint64_t maxBytes) {
    // Smaller counts mean the log or the events were emptied, so the old places no longer hold.
    // Reset also updates the seen counts, so no rewind follows.
    if (log_->ByteCount() < seenBytes_ || timeline_->EventCount() < seenEvents_) Reset();
    if (log_->ByteCount() != seenBytes_ || timeline_->EventCount() != seenEvents_) {
        RewindForNewData();
    }
    // The budget is in log bytes; rows of events do not move the position and so use none of it.
    const std::uint64_t from = tail_->Place().position;
    while (tail_->Place().position - from < maxBytes) {
        // Asks for no more rows than are left up to the next checkpoint, as a bulk skip could
        // otherwise jump over it: at row 1000, at most 24.
        const std::uint64_t skipped = tail_->SkipRows(kCheckpointRows - rows_ % kCheckpointRows);
        // True means everything held so far is laid out; false, that the budget ran out first.
        if (skipped == 0) return true;
        rows_ += skipped;
        if (rows_ % kCheckpointRows == 0) checkpoints_.push_back(tail_->Place());
    }
    return false;
}

TimelineReader TimelineLayout::ReaderAt(std::uint64_t row) const {
    // Row 2500 starts from checkpoint 2, at row 2048, and skips 452 rows.
    const std::uint64_t checkpoint =
        std::min<std::uint64_t>(row / kCheckpointRows, checkpoints_.size() - 1);
    TimelineReader reader(*log_, *timeline_, idleGap_, checkpoints_[checkpoint]);
    std::uint64_t at = checkpoint * kCheckpointRows;
    while (at < row) {
        const std::uint64_t skipped = reader.SkipRows(row - at);
        if (skipped == 0) break;
        at += skipped;
    }
    return reader;
}

LogRow TimelineLayout::MakeRow(std::uint64_t index, const TimelineRow& row) const {
    const std::string line = TimelineLine(FormatTimelineFields(row, utcOffset_));
    LogRow out;
    out.start = index * kRowStride;
    out.trailing = 2;
    std::uint16_t column = 0;
    // The limit counts cells, not columns, so a row with full-width characters is wider on screen
    // but has the same length in the text. What goes beyond it is cut off.
    for (std::size_t i = 0; i < line.size() && out.cells.size() < kRowCharacters;) {
        const auto byte = static_cast<std::uint8_t>(line[i]);
        // -1 tells the decoder that no byte follows.
        const int next = i + 1 < line.size() ? static_cast<std::uint8_t>(line[i + 1]) : -1;
        const TextUnit unit = ClassifyTextUnit(byte, next);
        const TextChar character = DecodeTextUnit(byte, next);
        out.cells.push_back({character.text, character.glyph, column, unit.width});
        column = static_cast<std::uint16_t>(column + unit.width);
        i += unit.bytes;
    }
    // Filling up to exactly kRowCharacters cells is what lets RowOf and Text divide by kRowStride.
    while (out.cells.size() < kRowCharacters) {
        out.cells.push_back({u' ', u' ', column, 1});
        ++column;
    }
    return out;
}

std::vector<LogRow> TimelineLayout::Rows(std::uint64_t first, std::size_t count) const {
    std::vector<LogRow> rows;
    if (first >= rows_) {
        // The empty row after the last one, which RowCount includes; it has no line end.
        if (first == rows_ && count > 0) rows.push_back(LogRow{rows_ * kRowStride, {}, 0});
        return rows;
    }
    TimelineReader reader = ReaderAt(first);
    TimelineRow row;
    for (std::uint64_t index = first; index < rows_ && rows.size() < count; ++index) {
        if (!reader.Next(row)) break;
        rows.push_back(MakeRow(index, row));
    }
    // The closing empty row is added only if the reading really got to the end, not after an early
    // break.
    if (rows.size() < count && first + rows.size() == rows_) {
        rows.push_back(LogRow{rows_ * kRowStride, {}, 0});
    }
    return rows;
}

std::uint64_t TimelineLayout::RowOf(std::uint64_t offset) const {
    // An offset at the end of the text gives the closing empty row.
    return std::min(offset / kRowStride, rows_);
}

std::u16string TimelineLayout::Text(std::uint64_t from, std::uint64_t to) const {
    to = std::min(to, TextLength());
    std::u16string text;
    if (from >= to) return text;
    const std::uint64_t first = from / kRowStride;
    // `to` is exclusive: 0 to 182 touches row 0 only.
    const std::uint64_t last = (to - 1) / kRowStride;
    for (const LogRow& row : Rows(first, static_cast<std::size_t>(last - first + 1))) {
        std::u16string line;
        for (const LogCell& cell : row.cells) AppendUtf16(line, cell.text);
        if (row.trailing == 2) line += u"\r\n";
        // Clips to the part asked for: from offset 190, row 1 starts at 182 and gives its text
        // from character 8.
        const std::uint64_t begin = std::max(from, row.start) - row.start;
        const std::uint64_t end = std::min<std::uint64_t>(to - row.start, line.size());
        if (begin < end) text += line.substr(begin, end - begin);
    }
    return text;
}

std::uint64_t TimelineLayout::RowAtTime(comm::TimeStamp time) const {
    std::size_t low = 0;
    std::size_t high = checkpoints_.size();
    // The last checkpoint whose row before it is earlier than `time`.
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        // Strictly earlier, so that if rows with exactly this time lie on both sides of a
        // checkpoint, the search starts before the first of them.
        if (checkpoints_[middle].previous < time) {
            low = middle;
        } else {
            high = middle;
        }
    }
    TimelineReader reader(*log_, *timeline_, idleGap_, checkpoints_[low]);
    TimelineRow row;
    for (std::uint64_t index = low * kCheckpointRows; index < rows_; ++index) {
        if (!reader.Next(row)) break;
        if (row.time >= time) return index;
    }
    return rows_;
}

std::uint64_t TimelineLayout::OffsetOfByte(std::uint64_t position) const {
    // The last checkpoint whose rows start at or before the byte.
    const auto after = std::upper_bound(
        checkpoints_.begin(), checkpoints_.end(), position,
        [](std::uint64_t p, const TimelinePlace& place) { return p < place.position; });
    // Checkpoint 0 has position 0, so the search never returns begin() and after[-1] exists.
    const auto checkpoint = static_cast<std::uint64_t>(after - checkpoints_.begin()) - 1;
    TimelineReader reader(*log_, *timeline_, idleGap_, after[-1]);
    TimelineRow row;
    for (std::uint64_t index = checkpoint * kCheckpointRows; index < rows_; ++index) {
        const std::uint64_t start = reader.Place().position;
        if (!reader.Next(row)) break;
        // Passes rows that end at or before the byte, and event rows as well, since they leave the
        // position where it was.
        if (reader.Place().position <= position) continue;
        const std::size_t hex = TimelineHexColumn(FormatTimelineFields(row, utcOffset_));
        // Each byte takes three characters in the hex column, so the third byte of a row is 6 past
        // its start.
        return index * kRowStride + hex + 3 * (position - start);
    }
    return TextLength();
}

std::pair<std::uint64_t, std::uint64_t> TimelineLayout::OffsetsOfBytes(std::uint64_t position,
                                                                       std::uint64_t length) const {
    // The end is exclusive, so 2 is added to cover both digits of the last byte. Expects a length
    // of at least 1.
    return {OffsetOfByte(position), OffsetOfByte(position + length - 1) + 2};
}

}  // namespace tarvik
