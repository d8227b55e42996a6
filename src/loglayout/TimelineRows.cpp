#include "loglayout/TimelineRows.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <limits>
#include <stdexcept>

#include "logformat/LogFormat.h"
#include "platform/codepage/Cp932.h"

namespace tarvik {

namespace {

constexpr EventTime kNever = std::numeric_limits<EventTime>::max();
constexpr std::size_t kDeltaWidth = 9;  // "+9999.999"
constexpr std::size_t kKindWidth = 6;   // "エラー": three full-width characters
constexpr std::size_t kHexWidth = kTimelineRowBytes * 3 - 1;

std::string Cp932(std::string_view utf8) {
    auto text = Utf8ToCp932(utf8);
    if (!text) throw std::logic_error("timeline text without a CP932 form");
    return std::move(*text);
}

const std::string& KindText(EventKind kind) {
    static const std::array<std::string, 5> texts{Cp932("受信"), Cp932("送信"), Cp932("制御"),
                                                  Cp932("状態"), Cp932("エラー")};
    return texts.at(static_cast<std::size_t>(kind));
}

void AppendTwoDigits(std::string& out, long long value) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

long long FloorDiv(long long value, long long divisor) {
    const long long quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

std::string ClockText(EventTime time, std::int64_t utcOffsetSeconds) {
    constexpr long long kDayMs = 86'400'000;
    const long long ms = FloorDiv(time, 1000) + utcOffsetSeconds * 1000;
    const long long ofDay = ms - FloorDiv(ms, kDayMs) * kDayMs;
    std::string text;
    AppendTwoDigits(text, ofDay / 3'600'000);
    text += ':';
    AppendTwoDigits(text, ofDay / 60'000 % 60);
    text += ':';
    AppendTwoDigits(text, ofDay / 1000 % 60);
    text += '.';
    const long long millis = ofDay % 1000;
    text += static_cast<char>('0' + millis / 100);
    AppendTwoDigits(text, millis % 100);
    return text;
}

// Rounded to the millisecond, as the times are shown.
std::string DeltaText(EventTime delta) {
    const long long ms = FloorDiv(delta + 500, 1000);
    const long long magnitude = ms < 0 ? -ms : ms;
    std::string text = ms < 0 ? "-" : "+";
    text += std::to_string(magnitude / 1000);
    text += '.';
    const long long millis = magnitude % 1000;
    text += static_cast<char>('0' + millis / 100);
    AppendTwoDigits(text, millis % 100);
    return text;
}

std::string HexText(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (std::uint8_t byte : bytes) text += LogToken(byte, dmHex);
    if (!text.empty()) text.pop_back();
    return text;
}

// CP932 characters as they are; control characters by their names as in the
// character mode; a byte that starts no character (or a lead byte whose
// trail byte is in the next row) as its hex code in brackets.
std::string DataText(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte < 0x20) {
            std::string_view name = LogToken(byte, dmCharacter);
            text += name.substr(0, name.size() - 1);
        } else if (byte < 0x7F || (byte >= 0xA1 && byte <= 0xDF)) {
            text += static_cast<char>(byte);
        } else if (IsCp932LeadByte(byte) && i + 1 < bytes.size() &&
                   IsCp932TrailByte(bytes[i + 1])) {
            text += static_cast<char>(byte);
            text += static_cast<char>(bytes[++i]);
        } else {
            std::string_view hex = LogToken(byte, dmHex);
            text += '[';
            text += hex.substr(0, 2);
            text += ']';
        }
    }
    return text;
}

// A text on one line: an event's text may hold line breaks.
std::string EventText(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}

void PadTo(std::string& text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
}

std::string CsvField(const std::string& utf8) {
    if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
    std::string quoted = "\"";
    for (char c : utf8) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

}  // namespace

TimelineReader::TimelineReader(const ReceiveLog& log, const TimelineLog& timeline,
                               EventTime idleGap, const TimelinePlace& place)
    : log_(&log), timeline_(&timeline), idleGap_(idleGap), place_(place) {
    if (place_.inEvent) current_ = timeline_->Event(place_.event - 1);
    Follow();
}

void TimelineReader::Follow() {
    logEnd_ = log_->ByteCount();
    markCount_ = timeline_->MarkCount();
    ahead_.clear();  // the timeline may have been emptied since
    eventCount_ = timeline_->EventCount();
    LoadMark(place_.mark);
    LoadNextEvent();
}

void TimelineReader::LoadMark(std::uint64_t index) {
    place_.mark = index;
    markTime_ = index < markCount_ ? MarkNumbered(index).time : 0;
    nextMarkPosition_ = index + 1 < markCount_ ? MarkNumbered(index + 1).position
                                               : std::numeric_limits<std::uint64_t>::max();
}

TimeMark TimelineReader::MarkNumbered(std::uint64_t index) {
    constexpr std::size_t kMarksAhead = 4096;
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
EventTime TimelineReader::TimeAt(std::uint64_t position) {
    while (position >= nextMarkPosition_) LoadMark(place_.mark + 1);
    return markTime_;
}

bool TimelineReader::Next(TimelineRow& row) {
    row = TimelineRow{};
    return Advance(&row);
}

bool TimelineReader::Skip() {
    return Advance(nullptr);
}

std::uint64_t TimelineReader::SkipRows(std::uint64_t maxRows) {
    if (maxRows == 0) return 0;
    if (!place_.inEvent && place_.position < logEnd_) {
        const EventTime at = TimeAt(place_.position);
        // Up to the next mark every byte has this time, and no event comes
        // between: each row there is a full one.
        if (at < nextEventTime_) {
            const std::uint64_t segmentEnd = std::min(nextMarkPosition_, logEnd_);
            const std::uint64_t full =
                std::min(maxRows, (segmentEnd - place_.position) / kTimelineRowBytes);
            if (full > 0) {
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
        if (!haveByte && place_.event >= eventCount_) return false;
        if (haveByte && TimeAt(place_.position) < nextEventTime_) {
            ReceivedRow(row);
            return true;
        }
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
        if (size + next > kEventTextBytes) break;
        size += next;
    }
    return size;
}

void TimelineReader::EventRow(TimelineRow* row) {
    const std::size_t size = EventRowSize();
    if (row != nullptr) {
        row->time = current_.time;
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
    const EventTime time = TimeAt(start);
    EventTime previous = time;
    std::uint64_t end = start;
    while (end < limit) {
        const EventTime at = TimeAt(end);
        const EventTime gap = at - previous;
        if (end > start && ((gap > 0 && gap >= idleGap_) || nextEventTime_ <= at)) break;
        previous = at;
        end = std::min(limit, nextMarkPosition_);
    }
    if (row != nullptr) {
        row->time = time;
        row->previous = place_.first ? time : place_.previous;
        row->kind = EventKind::Received;
        LogByteStream bytes(*log_, start);
        while (bytes.Position() < end) {
            const auto run = bytes.Run().first(
                std::min<std::uint64_t>(bytes.Run().size(), end - bytes.Position()));
            row->bytes.insert(row->bytes.end(), run.begin(), run.end());
            bytes.Advance(run.size());
        }
    }
    place_.position = end;
    place_.previous = time;
    place_.first = false;
}

EventTime WallClockNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t LocalUtcOffsetSeconds(EventTime time) {
    const std::time_t seconds = static_cast<std::time_t>(FloorDiv(time, 1'000'000));
    std::tm local{};
    std::tm utc{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
    gmtime_s(&utc, &seconds);
#else
    localtime_r(&seconds, &local);
    gmtime_r(&seconds, &utc);
#endif
    local.tm_isdst = 0;
    utc.tm_isdst = 0;
    // Both broken-down times read back as if local: their difference is the offset.
    return static_cast<std::int64_t>(std::difftime(std::mktime(&local), std::mktime(&utc)));
}

TimelineFields FormatTimelineFields(const TimelineRow& row, std::int64_t utcOffsetSeconds) {
    const bool data = row.kind == EventKind::Received || row.kind == EventKind::Sent;
    return {
        ClockText(row.time, utcOffsetSeconds),
        DeltaText(row.time - row.previous),
        KindText(row.kind),
        HexText(row.bytes),
        data ? DataText(row.bytes) : row.text,
    };
}

namespace {

// The time, delta and kind columns of a line, up to where the hex column starts.
std::string LineBeforeHex(const TimelineFields& fields) {
    std::string line = fields.time + ' ';
    std::string delta = fields.delta;
    if (delta.size() < kDeltaWidth) delta.insert(0, kDeltaWidth - delta.size(), ' ');
    line += delta + ' ';
    std::string kind = fields.kind;
    PadTo(kind, kKindWidth);
    return line + kind + ' ';
}

}  // namespace

std::size_t TimelineHexColumn(const TimelineFields& fields) {
    const std::string before = LineBeforeHex(fields);
    std::size_t characters = 0;
    for (std::string_view rest = before; !rest.empty(); ++characters) {
        rest.remove_prefix(Cp932CharacterSize(rest));
    }
    return characters;
}

std::string TimelineLine(const TimelineFields& fields) {
    std::string line = LineBeforeHex(fields);
    std::string hex = fields.hex;
    PadTo(hex, kHexWidth);
    line += hex + ' ' + EventText(fields.text);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string TimelineCsvRecord(const TimelineFields& fields) {
    return CsvField(fields.time) + ',' + CsvField(fields.delta) + ',' +
           CsvField(Cp932ToUtf8(fields.kind)) + ',' + CsvField(fields.hex) + ',' +
           CsvField(Cp932ToUtf8(fields.text)) + "\r\n";
}

std::string TimelineCsvHeading() {
    return "\xEF\xBB\xBF"
           "時刻,差分,種別,16進,テキスト\r\n";
}

}  // namespace tarvik
