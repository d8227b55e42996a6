/*
 * Turns one timeline row into its display fields, then joins those fields as an aligned CP932 line
 * or a UTF-8 CSV record. FormatTimelineFields comes first, and its result feeds TimelineLine,
 * TimelineHexColumn and TimelineCsvRecord. The line and the hex column both build on
 * LineBeforeHex, so the column reported always matches the line drawn. Padding counts CP932 bytes,
 * which works as display columns because a full-width character takes two bytes and two columns.
 */
#include "loglayout/TimelineFields.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <span>
#include <stdexcept>

#include "logformat/LogFormat.h"
#include "platform/codepage/Cp932.h"

namespace tarvik {

namespace {

constexpr std::size_t kDeltaWidth = 9;  // "+9999.999"
constexpr std::size_t kKindWidth = 6;   // "エラー": three full-width characters
// Two digits and a space per byte, less the last space: 16 bytes take 47 characters.
constexpr std::size_t kHexWidth = kTimelineRowBytes * 3 - 1;

std::string Cp932(std::string_view utf8) {
    auto text = Utf8ToCp932(utf8);
    // Only the fixed labels of this file come through here, so a failed conversion means a wrong
    // literal, not bad input.
    if (!text) throw std::logic_error("timeline text without a CP932 form");
    return std::move(*text);
}

const std::string& KindText(EventKind kind) {
    // The kind's numeric value is the index, so the order here must match the enum's; at() throws
    // for a value beyond the table.
    static const std::array<std::string, 5> texts{Cp932("受信"), Cp932("送信"), Cp932("制御"),
                                                  Cp932("状態"), Cp932("エラー")};
    return texts.at(static_cast<std::size_t>(kind));
}

// Expects 0 to 99: 7 gives "07", while 100 would not give a digit.
void AppendTwoDigits(std::string& out, long long value) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

std::string ClockText(comm::TimeStamp time, std::int64_t utcOffsetSeconds) {
    using std::chrono::floor;
    // The offset is added before the day is cut off, so 23:30 UTC with an offset of 32400 shows as
    // 08:30. Flooring keeps the time of day non-negative even before the epoch.
    const auto local =
        floor<std::chrono::milliseconds>(time) + std::chrono::seconds{utcOffsetSeconds};
    const long long ofDay = (local - floor<std::chrono::days>(local)).count();
    std::string text;
    // For example, 3723004 ms of the day gives 01:02:03.004.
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
std::string DeltaText(std::chrono::microseconds delta) {
    // Adding half a millisecond before flooring rounds to the nearest: 1500 us gives +0.002, -1500
    // us gives -0.001, and -400 us gives +0.000.
    const long long ms =
        std::chrono::floor<std::chrono::milliseconds>(delta + std::chrono::microseconds{500})
            .count();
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
    // Drops the separator after the last token; pop_back on an empty string would be undefined.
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
        } else if (Cp932CharacterSize(std::span(bytes).subspan(i)) == 2) {
            // Both bytes are taken at once, and the extra step of i keeps the trail byte from
            // being read as a character of its own.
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
    // Safe to do bytewise, since no CP932 trail byte has the value of CR or LF. CR LF becomes two
    // spaces.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}

// Longer text is not cut; it pushes the later columns to the right.
void PadTo(std::string& text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
}

std::string CsvField(const std::string& utf8) {
    if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
    std::string quoted = "\"";
    for (char c : utf8) {
        // A quote inside the field is doubled, so a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

}  // namespace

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
    // Right-aligned: "+0.015" gets three spaces in front.
    if (delta.size() < kDeltaWidth) delta.insert(0, kDeltaWidth - delta.size(), ' ');
    line += delta + ' ';
    std::string kind = fields.kind;
    PadTo(kind, kKindWidth);
    return line + kind + ' ';
}

}  // namespace

// Counts characters, not bytes: a two-character kind with two spaces of padding puts the hex at
// character 28, the three-character one at 27.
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
    // Padded even when there are no bytes, so the text column of event rows lines up with that of
    // data rows.
    PadTo(hex, kHexWidth);
    line += hex + ' ' + EventText(fields.text);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// Unlike TimelineLine, this keeps line breaks in the text, inside quotes.
std::string TimelineCsvRecord(const TimelineFields& fields) {
    return CsvField(fields.time) + ',' + CsvField(fields.delta) + ',' +
           CsvField(Cp932ToUtf8(fields.kind)) + ',' + CsvField(fields.hex) + ',' +
           CsvField(Cp932ToUtf8(fields.text)) + "\r\n";
}

std::string TimelineCsvHeading() {
    // The heading's order must follow that of the fields in TimelineCsvRecord.
    return "\xEF\xBB\xBF"
           "時刻,差分,種別,16進,テキスト\r\n";
}

}  // namespace tarvik
