#pragma once

// What the timeline knows besides the received bytes: when they arrived and
// the events of the line. Both live beside the receive log, in files of
// their own once they outgrow a small memory budget, and are cleared with it.
//
// Arrival times are kept per run, not per byte: a mark says that the bytes
// from its offset in the log on, up to the next mark, arrived at its time. A
// mark within the resolution of the one kept before it adds nothing, so the
// index holds at most one mark per read and per millisecond: for reads of 160
// bytes or more at most a tenth of the bytes. Past a small memory budget the
// index lives in its file, and keeps no per-chunk record in memory.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "logformat/ReceiveLog.h"
#include "logformat/TimelineEvent.h"
#include "platform/comm/TimeStamp.h"

namespace tarvik {

class TimelineLog {
  public:
    static constexpr std::size_t kMarkSize = 16;

    TimelineLog();
    // Both stores are made with `options` (tests give small blocks and budgets).
    explicit TimelineLog(const ReceiveLog::Options& options);

    // The arrival marks of one chunk whose first byte is at `start` in the
    // log (their offsets count from there). A mark within the resolution of
    // the last one kept is dropped.
    void AddArrivals(std::uint64_t start, std::span<const comm::ArrivalMark> marks);
    void AddEvent(const TimelineEvent& event);
    void Clear();

    std::uint64_t MarkCount() const { return times_.ByteCount() / kMarkSize; }
    // A mark as kept: its offset is in the whole log.
    comm::ArrivalMark Mark(std::uint64_t index) const;
    // Marks first .. first + count - 1, as far as they exist, into `marks`
    // (emptied first): one look-up per block instead of one per mark.
    void Marks(std::uint64_t first, std::size_t count, std::vector<comm::ArrivalMark>& marks) const;
    // The index of the last mark at or before `position`; MarkCount() when
    // there is none.
    std::uint64_t MarkAt(std::uint64_t position) const;
    // Bytes the time index takes, and of them those in its file.
    std::uint64_t IndexBytes() const { return times_.ByteCount(); }
    std::uint64_t IndexBytesInFile() const { return times_.BytesInFile(); }

    std::size_t EventCount() const { return events_.EntryCount(); }
    TimelineEvent Event(std::size_t index) const;
    // The index of the first event at or after `time`.
    std::size_t EventAt(comm::TimeStamp time) const;

  private:
    ReceiveLog times_;
    ReceiveLog events_;
    bool anyMark_ = false;
    comm::TimeStamp lastMarkTime_{};
    std::vector<std::uint8_t> pending_;  // the records of one AddArrivals
};

}  // namespace tarvik
