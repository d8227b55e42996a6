#pragma once

// What the timeline knows besides the received bytes: when they arrived and
// the events of the line. Both live beside the receive log, in files of
// their own once they outgrow a small memory budget, and are cleared with it.
//
// Arrival times are kept per run, not per byte: a mark says that the bytes
// from its position on, up to the next mark, arrived at its time. A mark
// within the resolution of the one before it adds nothing, so the index
// needs at most one mark per read and per millisecond.

#include <cstdint>
#include <span>
#include <vector>

#include "logformat/ReceiveLog.h"
#include "logformat/TimelineEvent.h"

namespace tarvik {

struct TimeMark {
    std::uint64_t position = 0;  // in the byte stream of the receive log
    EventTime time = 0;
    bool operator==(const TimeMark&) const = default;
};

class TimelineLog {
  public:
    // Marks closer in time than this to the mark before them are not kept.
    static constexpr EventTime kResolution = 1000;
    static constexpr std::size_t kMarkSize = 16;

    TimelineLog();
    // Both stores are made with `options` (tests give small blocks and budgets).
    explicit TimelineLog(const ReceiveLog::Options& options);

    // The arrival marks of one chunk; their positions are in the whole log.
    void AddArrivals(std::span<const TimeMark> marks);
    void AddEvent(const TimelineEvent& event);
    void Clear();

    std::uint64_t MarkCount() const { return times_.ByteCount() / kMarkSize; }
    TimeMark Mark(std::uint64_t index) const;
    // Marks first .. first + count - 1, as far as they exist, into `marks`
    // (emptied first): one look-up per block instead of one per mark.
    void Marks(std::uint64_t first, std::size_t count, std::vector<TimeMark>& marks) const;
    // The index of the last mark at or before `position`; MarkCount() when
    // there is none.
    std::uint64_t MarkAt(std::uint64_t position) const;
    // Bytes the time index takes.
    std::uint64_t IndexBytes() const { return times_.ByteCount(); }

    std::size_t EventCount() const { return events_.EntryCount(); }
    TimelineEvent Event(std::size_t index) const;
    // The index of the first event at or after `time`.
    std::size_t EventAt(EventTime time) const;

  private:
    ReceiveLog times_;
    ReceiveLog events_;
    bool anyMark_ = false;
    EventTime lastMarkTime_ = 0;
    std::vector<std::uint8_t> pending_;  // the records of one AddArrivals
};

}  // namespace tarvik
