#pragma once

// Hex and character mode: the rendering is one endless line of ASCII tokens,
// one token per byte, cut into rows of a fixed number of columns. A position in
// the text is its column on that line, so finding a row needs only the column
// where each byte's token starts.

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "logformat/LogFormat.h"
#include "logformat/ReceiveLog.h"
#include "loglayout/LogLayout.h"

namespace tarvik {

// Column of the token of any byte. Hex tokens are all 3 wide, so it is
// arithmetic; character tokens are 2 to 7 wide, so the column at every
// kStep-th byte is kept and the rest is counted from there.
class TokenColumns {
  public:
    // A column is found by counting at most this many tokens; a log of 10 GB
    // keeps 5 MB of columns.
    static constexpr std::uint64_t kStep = 16384;

    explicit TokenColumns(TLogDisplayMode mode);

    void Clear();
    // Indexes at most `maxBytes` of the bytes the log gained since the last
    // call; true when every byte of the log is indexed.
    bool Extend(const ReceiveLog& log, std::uint64_t maxBytes);

    std::uint64_t Columns() const { return columns_; }

    struct Location {
        std::uint64_t byte;    // byte whose token holds the column (ByteCount() at the end)
        std::uint64_t offset;  // the column's place inside that token
    };
    Location Locate(const ReceiveLog& log, std::uint64_t column) const;
    // The column where the token of the byte at `position` starts.
    std::uint64_t ColumnOf(const ReceiveLog& log, std::uint64_t position) const;

  private:
    bool uniform_;
    std::array<std::uint8_t, 256> widths_{};
    std::uint64_t bytes_ = 0;
    std::uint64_t columns_ = 0;
    std::deque<std::uint64_t> stepColumns_;  // grows without copying, as the text checkpoints
};

class TokenLayout final : public LogLayout {
  public:
    // Lays out nothing until extended.
    TokenLayout(const ReceiveLog& log, TLogDisplayMode mode, int columns);

    void Reset() override;
    bool ExtendBy(std::uint64_t maxBytes) override;
    void SetColumns(int columns) override;
    bool WidthChangeLaysOutAgain() const override { return false; }

    std::uint64_t RowCount() const override;
    std::uint64_t TextLength() const override { return columns_.Columns(); }
    std::vector<LogRow> Rows(std::uint64_t first, std::size_t count) const override;
    std::uint64_t RowOf(std::uint64_t offset) const override;
    std::u16string Text(std::uint64_t from, std::uint64_t to) const override;
    std::uint64_t OffsetOfByte(std::uint64_t position) const override;
    // Each token ends with a space that shows no byte.
    std::pair<std::uint64_t, std::uint64_t> OffsetsOfBytes(std::uint64_t position,
                                                           std::uint64_t length) const override;

  private:
    const ReceiveLog* log_;
    TLogDisplayMode mode_;
    TokenColumns columns_;
    std::uint64_t rowWidth_ = 1;
};

}  // namespace tarvik
