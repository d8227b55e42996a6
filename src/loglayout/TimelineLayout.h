#pragma once

// The timeline as a layout of the log view: one row of the view per row of
// the timeline, each the same number of characters (padded with spaces) and
// ended by CR LF, so a row's place in the text is its number times the row's
// length. Rows do not wrap. Only a reading place is kept for every
// kCheckpointRows rows; the rows in sight are read again from the nearest one.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "logformat/ReceiveLog.h"
#include "logformat/TimelineLog.h"
#include "loglayout/LogLayout.h"
#include "loglayout/TimelineRows.h"

namespace tarvik {

class TimelineLayout final : public LogLayout {
  public:
    static constexpr std::uint64_t kRowCharacters = 180;
    static constexpr std::uint64_t kRowStride = kRowCharacters + 2;  // with CR LF
    static constexpr std::uint64_t kCheckpointRows = 1024;

    TimelineLayout(const ReceiveLog& log, const TimelineLog& timeline,
                   std::chrono::microseconds idleGap, std::int64_t utcOffsetSeconds);

    void Reset() override;
    bool ExtendBy(std::uint64_t maxBytes) override;
    void SetColumns(int) override {}
    bool WidthChangeLaysOutAgain() const override { return false; }
    int FixedColumns() const override { return static_cast<int>(kRowCharacters); }

    std::uint64_t RowCount() const override { return rows_ + 1; }
    std::uint64_t TextLength() const override { return rows_ * kRowStride; }
    std::vector<LogRow> Rows(std::uint64_t first, std::size_t count) const override;
    std::uint64_t RowOf(std::uint64_t offset) const override;
    std::u16string Text(std::uint64_t from, std::uint64_t to) const override;
    // The byte's hex pair in the row of received bytes that holds it.
    std::uint64_t OffsetOfByte(std::uint64_t position) const override;
    // From the first byte's hex pair to the last one's, which may be in
    // another row.
    std::pair<std::uint64_t, std::uint64_t> OffsetsOfBytes(std::uint64_t position,
                                                           std::uint64_t length) const override;
    // New bytes may join the last row.
    std::uint64_t SettledLength() const override {
        return rows_ > 0 ? TextLength() - kRowStride : 0;
    }

    // The first row at or after `time`, or the row count when there is none.
    std::uint64_t RowAtTime(comm::TimeStamp time) const;

  private:
    TimelineReader ReaderAt(std::uint64_t row) const;
    void RewindForNewData();
    LogRow MakeRow(std::uint64_t index, const TimelineRow& row) const;

    const ReceiveLog* log_;
    const TimelineLog* timeline_;
    std::chrono::microseconds idleGap_;
    std::int64_t utcOffset_;
    std::uint64_t rows_ = 0;
    std::vector<TimelinePlace> checkpoints_;  // before rows 0, kCheckpointRows, ...
    std::optional<TimelineReader> tail_;      // after the last row laid out
    std::uint64_t seenBytes_ = 0;             // what the log and the events held
    std::size_t seenEvents_ = 0;              // when the tail last followed them
};

}  // namespace tarvik
