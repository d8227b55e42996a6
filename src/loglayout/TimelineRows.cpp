/*
 * Merges received bytes and events into rows in order of time, making one row at a time. Advance
 * compares the time of the next byte with that of the next event and hands over to ReceivedRow or
 * EventRow, which move place_ on. A copy of place_ lets another reader resume between the same two
 * rows. Skipping follows the same cutting rules as reading, so row numbers agree either way. The
 * ends of the log and the events are fixed by Follow, and later growth stays out until it is
 * called again.
 */
#include "loglayout/TimelineRows.h"

#include <algorithm>
#include <limits>

#include "platform/codepage/Cp932.h"

namespace tarvik {

namespace {

// Stands in when no event is left, so that received bytes compare as earlier.
constexpr comm::TimeStamp kNever = comm::TimeStamp::max();

}  // namespace

TimelineReader::TimelineReader(const ReceiveLog& log, const TimelineLog& timeline,
                               std::chrono::microseconds idleGap, const TimelinePlace& place)
    : log_(&log), timeline_(&timeline), idleGap_(idleGap), place_(place) {
    // place_.event already counts an event once it is started, hence the - 1. Its remaining rows
    // need its data again.
    if (place_.inEvent) current_ = timeline_->Event(place_.event - 1);
    Follow();
}

void TimelineReader::Follow() {
    logEnd_ = log_->ByteCount();
    markCount_ = timeline_->MarkCount();
    ahead_.clear();  // the timeline may have been emptied since
    eventCount_ = timeline_->EventCount();
    // Must come after the counts are refreshed and ahead_ is cleared, since it uses both.
    LoadMark(place_.mark);
    LoadNextEvent();
}

void TimelineReader::LoadMark(std::uint64_t index) {
    place_.mark = index;
    // Without marks the time is the default one and the next mark lies at the maximum, so TimeAt
    // never steps on. The last mark likewise holds to the end of the log.
    markTime_ = index < markCount_ ? MarkNumbered(index).time : comm::TimeStamp{};
    nextMarkPosition_ = index + 1 < markCount_ ? MarkNumbered(index + 1).offset
                                               : std::numeric_limits<std::uint64_t>::max();
}

comm::ArrivalMark TimelineReader::MarkNumbered(std::uint64_t index) {
    constexpr std::size_t kMarksAhead = 4096;
    // An index outside the window reloads it from that index on, so walking the marks in order
    // asks the timeline only once per window.
    if (index < aheadFirst_ || index - aheadFirst_ >= ahead_.size()) {
        aheadFirst_ = index;
        timeline_->Marks(index, kMarksAhead, ahead_);
    }
    return ahead_[static_cast<std::size_t>(index - aheadFirst_)];
}

void TimelineReader::LoadNextEvent() {
    nextEventTime_ = place_.event < eventCount_ ? timeline_->Event(place_.event).time : kNever;
}

// Bytes before the first mark take its time.
comm::TimeStamp TimelineReader::TimeAt(std::uint64_t position) {
    while (position >= nextMarkPosition_) LoadMark(place_.mark + 1);
    // The mark only moves forward, so positions must be asked for in rising order; an earlier one
    // would get the time of a later mark.
    return markTime_;
}

bool TimelineReader::Next(TimelineRow& row) {
    // Clears what an earlier call left, since ReceivedRow appends to the bytes.
    row = TimelineRow{};
    return Advance(&row);
}

bool TimelineReader::Skip() {
    return Advance(nullptr);
}

std::uint64_t TimelineReader::SkipRows(std::uint64_t maxRows) {
    if (maxRows == 0) return 0;
    if (!place_.inEvent && place_.position < logEnd_) {
        const comm::TimeStamp at = TimeAt(place_.position);
        // Up to the next mark every byte has this time, and no event comes
        // between: each row there is a full one.
        if (at < nextEventTime_) {
            // With 50 bytes left before the next mark, 3 full rows are passed at once. The other 2
            // bytes are left to Advance, as they may share a row with bytes after the mark.
            const std::uint64_t segmentEnd = std::min(nextMarkPosition_, logEnd_);
            const std::uint64_t full =
                std::min(maxRows, (segmentEnd - place_.position) / kTimelineRowBytes);
            if (full > 0) {
                // Leaves the place just as reading these rows one by one would.
                place_.position += full * kTimelineRowBytes;
                place_.previous = at;
                place_.first = false;
                return full;
            }
        }
    }
    return Advance(nullptr) ? 1 : 0;
}

// An event and a byte of the same time: the event was recorded first.
bool TimelineReader::Advance(TimelineRow* row) {
    if (!place_.inEvent) {
        const bool haveByte = place_.position < logEnd_;
        // The end is reached only when both the bytes and the events are used up.
        if (!haveByte && place_.event >= eventCount_) return false;
        if (haveByte && TimeAt(place_.position) < nextEventTime_) {
            ReceivedRow(row);
            return true;
        }
        // From here on the event being read is number place_.event - 1, and nextEventTime_ is
        // loaded for the one after it.
        current_ = timeline_->Event(place_.event++);
        LoadNextEvent();
        place_.eventOffset = 0;
    }
    EventRow(row);
    return true;
}

std::size_t TimelineReader::EventRowSize() const {
    const bool data = current_.kind == EventKind::Sent || current_.kind == EventKind::Received;
    const std::size_t total = data ? current_.bytes.size() : current_.text.size();
    const std::size_t left = total - place_.eventOffset;
    if (data) return std::min(kTimelineRowBytes, left);
    if (left <= kEventTextBytes) return left;
    // A piece of the text ends on a character boundary.
    std::size_t size = 0;
    const std::string_view rest = std::string_view(current_.text).substr(place_.eventOffset);
    while (size < rest.size()) {
        const std::size_t next = Cp932CharacterSize(rest.substr(size));
        // If 95 bytes are taken and a two-byte character follows, the piece stops at 95 and the
        // character opens the next row.
        if (size + next > kEventTextBytes) break;
        size += next;
    }
    return size;
}

void TimelineReader::EventRow(TimelineRow* row) {
    const std::size_t size = EventRowSize();
    // A null row means skipping: nothing is copied, but the place moves just the same.
    if (row != nullptr) {
        row->time = current_.time;
        // The first row takes its own time here, so its delta shows as zero.
        row->previous = place_.first ? current_.time : place_.previous;
        row->kind = current_.kind;
        if (current_.kind == EventKind::Sent || current_.kind == EventKind::Received) {
            const auto from =
                current_.bytes.begin() + static_cast<std::ptrdiff_t>(place_.eventOffset);
            row->bytes.assign(from, from + static_cast<std::ptrdiff_t>(size));
        } else {
            row->text = current_.text.substr(place_.eventOffset, size);
        }
    }
    place_.eventOffset += size;
    const bool data = current_.kind == EventKind::Sent || current_.kind == EventKind::Received;
    // An event with no data or text still gets one row: 0 < 0 is false, so it ends right after it.
    place_.inEvent = place_.eventOffset < (data ? current_.bytes.size() : current_.text.size());
    place_.previous = current_.time;
    place_.first = false;
}

// The row ends at a byte whose gap since the byte before reaches the idle
// gap, at an event that comes between, or after kTimelineRowBytes bytes.
// Bytes between two marks share a time, so only mark boundaries are tested.
void TimelineReader::ReceivedRow(TimelineRow* row) {
    const std::uint64_t start = place_.position;
    const std::uint64_t limit = std::min<std::uint64_t>(start + kTimelineRowBytes, logEnd_);
    const comm::TimeStamp time = TimeAt(start);
    comm::TimeStamp previous = time;
    std::uint64_t end = start;
    // Steps from mark to mark rather than byte by byte; TimeAt(end) moves the next mark beyond
    // end, so each pass makes progress.
    while (end < limit) {
        const comm::TimeStamp at = TimeAt(end);
        const auto gap = at - previous;
        // The end > start test gives every row at least one byte. Testing for a gap above zero
        // keeps an idle gap of 0 from splitting bytes of equal time. With an idle gap of 10 ms,
        // marks 12 ms apart split the row and marks 8 ms apart do not.
        if (end > start && ((gap > gap.zero() && gap >= idleGap_) || nextEventTime_ <= at)) break;
        previous = at;
        end = std::min(limit, nextMarkPosition_);
    }
    if (row != nullptr) {
        row->time = time;
        row->previous = place_.first ? time : place_.previous;
        row->kind = EventKind::Received;
        LogByteStream bytes(*log_, start);
        while (bytes.Position() < end) {
            // A run may reach past the end of the row, and a row may need several runs.
            const auto run = bytes.Run().first(
                std::min<std::uint64_t>(bytes.Run().size(), end - bytes.Position()));
            row->bytes.insert(row->bytes.end(), run.begin(), run.end());
            bytes.Advance(run.size());
        }
    }
    place_.position = end;
    // The row's start time, not that of its last byte, so deltas run from row start to row start.
    place_.previous = time;
    place_.first = false;
}

}  // namespace tarvik
