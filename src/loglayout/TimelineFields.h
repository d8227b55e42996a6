#pragma once

// The fields of a timeline row as the tab shows and saves them, and a row as
// a line of the tab and the saved text or as a CSV record.

#include <cstddef>
#include <cstdint>
#include <string>

#include "loglayout/TimelineRows.h"

namespace tarvik {

// The fields of a row as the tab shows them: HH:MM:SS.mmm, the time since the
// row before (+S.mmm), the kind, the bytes in hex, and the text in CP932 with
// control characters by their names.
struct TimelineFields {
    std::string time;
    std::string delta;
    std::string kind;  // CP932
    std::string hex;
    std::string text;  // CP932
};
TimelineFields FormatTimelineFields(const TimelineRow& row, std::int64_t utcOffsetSeconds);

// One row as a line of the tab and of the saved text (CP932, no line end):
// the fields in aligned columns.
std::string TimelineLine(const TimelineFields& fields);
// The characters of that line before its hex column.
std::size_t TimelineHexColumn(const TimelineFields& fields);
// One row as a CSV record (UTF-8, CRLF at the end), fields quoted where a
// spreadsheet needs it.
std::string TimelineCsvRecord(const TimelineFields& fields);
// The CSV's byte-order mark and heading record.
std::string TimelineCsvHeading();

}  // namespace tarvik
