#pragma once

// Text mode: the log's bytes read as text in an encoding (CP932, UTF-8 or
// EUC-JP), decoded across entry boundaries (a character whose bytes came in
// two chunks is one character). A CR LF pair ends a row; a character that
// would pass the right edge starts the next one. Rows are found by scanning
// from the start of every kCheckpointRows-th row, which is kept with its byte
// and character offset. CP932 is laid out by a fast scan of 64 bytes at a
// time, the other encodings a unit at a time through their TextCodec.
//
// Offsets count characters: a character outside the Basic Multilingual Plane
// is one offset (one cell), though Text gives it as a surrogate pair.

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "logformat/ReceiveLog.h"
#include "loglayout/LogLayout.h"
#include "loglayout/LogLayoutEncoding.h"
#include "loglayout/LogLayoutStream.h"
#include "loglayout/TextUnit.h"
#include "platform/codepage/TextEncoding.h"

namespace tarvik {

class TextLayout final : public LogLayout {
  public:
    // A row is found by scanning at most this many rows; a log of 10 GB in rows
    // of 100 bytes keeps 6 MB of checkpoints.
    static constexpr std::uint64_t kCheckpointRows = 256;

    // Lays out nothing until extended.
    TextLayout(const ReceiveLog& log, int columns, TextEncoding encoding = TextEncoding::Cp932);

    void Reset() override;
    bool ExtendBy(std::uint64_t maxBytes) override;
    void SetColumns(int columns) override;
    bool WidthChangeLaysOutAgain() const override { return true; }

    std::uint64_t RowCount() const override;
    std::uint64_t TextLength() const override { return end_.chars + (pending_ > 0 ? 1 : 0); }
    std::vector<LogRow> Rows(std::uint64_t first, std::size_t count) const override;
    std::uint64_t RowOf(std::uint64_t offset) const override;
    std::u16string Text(std::uint64_t from, std::uint64_t to) const override;
    std::uint64_t OffsetOfByte(std::uint64_t position) const override;
    // Up to where the byte after the last one starts.
    std::pair<std::uint64_t, std::uint64_t> OffsetsOfBytes(std::uint64_t position,
                                                           std::uint64_t length) const override;
    // The bytes of a character or CR LF cut short by the end of the log show
    // as one character, which the next bytes may complete: the last
    // character may be replaced.
    std::uint64_t SettledLength() const override { return TextLength() > 0 ? TextLength() - 1 : 0; }

    // Where a walk through the text stands: at the start of a unit.
    struct Place {
        std::uint64_t byte = 0;
        std::uint64_t chars = 0;
        std::uint64_t row = 0;
        std::uint64_t column = 0;
    };

  private:
    // Forgets the layout: nothing of the log laid out.
    void Restart();
    struct Checkpoint {
        std::uint64_t byte;
        std::uint64_t chars;
    };

    // A unit went from `before` to `after` onto a new row: keeps the start of
    // every kCheckpointRows-th row.
    void NewRow(const Place& before, const Place& after, bool wrapped);
    // Lays out the whole units that lie in `run`; returns the bytes used (short
    // of the run's end only by a last unit that the end of the run cut short).
    std::size_t AppendRun(std::span<const std::uint8_t> run);
    std::size_t AppendCp932Run(std::span<const std::uint8_t> run);
    std::size_t AppendUnits(std::span<const std::uint8_t> run);
    // Lays out the unit at the stream's position, reading across runs; its
    // bytes, or 0 when the log ends before the unit does.
    std::size_t AppendUnitAt(const LogByteStream& stream);
    Place CheckpointBefore(std::uint64_t row) const;
    Place CheckpointBeforeOffset(std::uint64_t offset) const;
    Place CheckpointBeforeByte(std::uint64_t position) const;
    // Visits each unit from `from` to the end of the log (a unit cut short by
    // the very end as a unit of its own) until `visit` returns false.
    template <typename Visit>
    void Walk(Place from, Visit&& visit) const;

    const ReceiveLog* log_;
    TextEncoding encoding_;
    const TextCodec* codec_;
    std::uint64_t columns_ = 1;
    // A deque: a log of gigabytes has millions of checkpoints, and a vector would
    // double its memory and copy them all on the window thread as it grows.
    std::deque<Checkpoint> checkpoints_;
    Place end_;  // after the last unit laid out
    // Bytes at the end (a unit they cut short) wait for the next ones to be read.
    std::uint8_t pending_ = 0;
};

}  // namespace tarvik
