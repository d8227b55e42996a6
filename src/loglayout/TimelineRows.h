#pragma once

// The rows of the timeline: received bytes, data sent and the line's events
// in order of time. Received bytes start a new row when the gap since the
// byte before them reaches the idle gap, when an event comes between, and
// after kTimelineRowBytes bytes; sent data is cut into rows of the same size.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "logformat/ReceiveLog.h"
#include "logformat/TimelineLog.h"
#include "loglayout/LogLayoutStream.h"
#include "platform/comm/TimeStamp.h"

namespace tarvik {

inline constexpr std::size_t kTimelineRowBytes = 16;

struct TimelineRow {
    comm::TimeStamp time{};
    comm::TimeStamp previous{};  // the time of the row before (its own time for the first row)
    EventKind kind = EventKind::Received;
    std::vector<std::uint8_t> bytes;  // received or sent data
    std::string text;                 // the text of any other event (CP932), or a piece of it
};

// Where reading stands between two rows: enough to read on from there.
struct TimelinePlace {
    std::uint64_t position = 0;   // the next log byte not yet in a row
    std::size_t event = 0;        // the next event not yet started
    std::size_t eventOffset = 0;  // of the data or text of event - 1 already in rows
    bool inEvent = false;         // event - 1 has rows still to come
    std::uint64_t mark = 0;       // the arrival mark at or before `position`
    comm::TimeStamp previous{};   // the time of the row before
    bool first = true;            // no row has been read yet
};

// Reads the rows in order.
class TimelineReader {
  public:
    // Event texts longer than this many bytes go on several rows.
    static constexpr std::size_t kEventTextBytes = 96;

    TimelineReader(const ReceiveLog& log, const TimelineLog& timeline,
                   std::chrono::microseconds idleGap, const TimelinePlace& place = {});

    // The next row; false at the end of what the log and the events held
    // when the reader was made or last followed them.
    bool Next(TimelineRow& row);
    // Goes past the next row without taking its bytes; false at the end.
    bool Skip();
    // Goes past up to `maxRows` rows; how many (0 at the end). Full rows of
    // bytes that arrived together are passed in one step.
    std::uint64_t SkipRows(std::uint64_t maxRows);
    // Takes in what the log and the events gained since.
    void Follow();
    const TimelinePlace& Place() const { return place_; }
    // The time of the log byte at `position` (after the reader's place).
    comm::TimeStamp TimeAt(std::uint64_t position);

  private:
    bool Advance(TimelineRow* row);
    void EventRow(TimelineRow* row);
    void ReceivedRow(TimelineRow* row);
    std::size_t EventRowSize() const;
    void LoadMark(std::uint64_t index);
    comm::ArrivalMark MarkNumbered(std::uint64_t index);
    void LoadNextEvent();

    const ReceiveLog* log_;
    const TimelineLog* timeline_;
    std::chrono::microseconds idleGap_;
    TimelinePlace place_;
    std::uint64_t logEnd_ = 0;
    std::uint64_t markCount_ = 0;
    std::size_t eventCount_ = 0;
    comm::TimeStamp markTime_{};
    std::uint64_t nextMarkPosition_ = 0;
    // Marks read ahead from the timeline, from mark number aheadFirst_ on:
    // the marks of a long capture are passed one after another.
    std::vector<comm::ArrivalMark> ahead_;
    std::uint64_t aheadFirst_ = 0;
    comm::TimeStamp nextEventTime_{};
    TimelineEvent current_;  // event - 1 while its rows are read
};

}  // namespace tarvik
