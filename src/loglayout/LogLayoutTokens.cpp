/*
 * Adds up token widths to turn log bytes into columns and back, and cuts that line of columns into
 * rows of fixed width. Extending moves the index forward and, when widths vary, keeps the running
 * column at each 16384th byte. Lookups start from the kept column at or before their target and
 * count on from there, while finding a row is plain division. Text and rows therefore cover just
 * the bytes extended over so far, and a new width leaves the index as it is.
 */
#include "loglayout/LogLayoutTokens.h"

#include <algorithm>

#include "loglayout/LogLayoutStream.h"

namespace tarvik {

namespace {

constexpr std::uint64_t kHexTokenWidth = 3;

}  // namespace

TokenColumns::TokenColumns(TLogDisplayMode mode) : uniform_(mode == dmHex) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        // Widths come from the same LogToken that Text prints, so counted columns and printed
        // characters agree.
        widths_[byte] = static_cast<std::uint8_t>(LogToken(byte, mode).size());
    }
}

void TokenColumns::Clear() {
    bytes_ = 0;
    columns_ = 0;
    std::deque<std::uint64_t>().swap(stepColumns_);
}

bool TokenColumns::Extend(const ReceiveLog& log, std::uint64_t maxBytes) {
    if (log.ByteCount() < bytes_) Clear();
    const std::uint64_t stop = bytes_ + std::min(maxBytes, log.ByteCount() - bytes_);
    if (uniform_) {
        bytes_ = stop;
        columns_ = bytes_ * kHexTokenWidth;
        return bytes_ == log.ByteCount();
    }
    // The widths are summed a step at a time, so the inner loop does nothing else.
    for (LogByteStream stream(log, bytes_); bytes_ < stop;) {
        const auto run = stream.Run().first(
            static_cast<std::size_t>(std::min<std::uint64_t>(stream.Run().size(), stop - bytes_)));
        for (std::size_t at = 0; at < run.size();) {
            // Entry n is the column of byte n * 16384. The piece below stops at the next multiple,
            // so none is stepped over wherever the runs end. A call that stops right on a multiple
            // leaves that entry to the next call.
            if (bytes_ % kStep == 0) stepColumns_.push_back(columns_);
            const auto piece = static_cast<std::size_t>(
                std::min<std::uint64_t>(run.size() - at, kStep - bytes_ % kStep));
            std::uint64_t columns = 0;
            for (const std::uint8_t byte : run.subspan(at, piece)) columns += widths_[byte];
            columns_ += columns;
            bytes_ += piece;
            at += piece;
        }
        stream.Advance(run.size());
    }
    return bytes_ == log.ByteCount();
}

TokenColumns::Location TokenColumns::Locate(const ReceiveLog& log, std::uint64_t column) const {
    if (column >= columns_) return {bytes_, 0};
    if (uniform_) return {column / kHexTokenWidth, column % kHexTokenWidth};
    // Entry 0 is column 0 and the column is below the total here, so an entry at or before it
    // exists and the scan ends within the indexed bytes.
    const auto step = std::upper_bound(stepColumns_.begin(), stepColumns_.end(), column) - 1;
    std::uint64_t byte = static_cast<std::uint64_t>(step - stepColumns_.begin()) * kStep;
    std::uint64_t start = *step;
    for (LogByteStream stream(log, byte);; stream.Advance(1), ++byte) {
        const std::uint64_t width = widths_[stream.Peek()];
        if (column < start + width) return {byte, column - start};
        start += width;
    }
}

std::uint64_t TokenColumns::ColumnOf(const ReceiveLog& log, std::uint64_t position) const {
    // A position past the indexed bytes gives the end column, which is how a range that reaches
    // the last byte gets its end.
    if (position >= bytes_) return columns_;
    if (uniform_) return position * kHexTokenWidth;
    std::uint64_t column = stepColumns_[static_cast<std::size_t>(position / kStep)];
    for (LogByteStream stream(log, position - position % kStep); stream.Position() < position;) {
        const auto run = stream.Run().first(static_cast<std::size_t>(
            std::min<std::uint64_t>(stream.Run().size(), position - stream.Position())));
        for (const std::uint8_t byte : run) column += widths_[byte];
        stream.Advance(run.size());
    }
    return column;
}

TokenLayout::TokenLayout(const ReceiveLog& log, TLogDisplayMode mode, int columns)
    : log_(&log), mode_(mode), columns_(mode) {
    SetColumns(columns);
}

void TokenLayout::Reset() {
    columns_.Clear();
    Extend();
}

bool TokenLayout::ExtendBy(std::uint64_t maxBytes) {
    return columns_.Extend(*log_, maxBytes);
}

// Hex rows hold whole tokens; character tokens vary in width and are cut
// wherever the row ends.
void TokenLayout::SetColumns(int columns) {
    const auto width = static_cast<std::uint64_t>(std::max(columns, 1));
    // 80 columns become 78, or 26 hex tokens; a width of 1 or 2 becomes 3, so the row width is
    // never zero.
    rowWidth_ = mode_ == dmHex ? std::max(width - width % kHexTokenWidth, kHexTokenWidth) : width;
}

// The caret after a text that fills its last row stays at the end of that row.
std::uint64_t TokenLayout::RowCount() const {
    // Rounds up: at width 80, 160 columns make 2 rows and 161 make 3. With no columns there is
    // still one row.
    return std::max<std::uint64_t>(1, (columns_.Columns() + rowWidth_ - 1) / rowWidth_);
}

std::uint64_t TokenLayout::RowOf(std::uint64_t offset) const {
    // Offset 160 at width 80 divides to row 2, but with 160 columns the last row is 1.
    return std::min(offset / rowWidth_, RowCount() - 1);
}

std::u16string TokenLayout::Text(std::uint64_t from, std::uint64_t to) const {
    to = std::min(to, TextLength());
    std::u16string text;
    if (from >= to) return text;
    text.reserve(static_cast<std::size_t>(to - from));
    const auto location = columns_.Locate(*log_, from);
    // Just the first token is cut at its front: in hex, offset 4 is byte 1 with one character
    // skipped.
    auto skip = static_cast<std::size_t>(location.offset);
    for (LogByteStream stream(*log_, location.byte); text.size() < to - from; stream.Advance(1)) {
        const auto token = LogToken(stream.Peek(), mode_).substr(skip);
        const auto take = std::min(token.size(), static_cast<std::size_t>(to - from) - text.size());
        text.append(token.begin(), token.begin() + static_cast<std::ptrdiff_t>(take));
        skip = 0;
    }
    return text;
}

std::vector<LogRow> TokenLayout::Rows(std::uint64_t first, std::size_t count) const {
    std::vector<LogRow> rows;
    const std::uint64_t last = std::min(first + count, RowCount());
    if (first >= last) return rows;
    const std::u16string text = Text(first * rowWidth_, last * rowWidth_);
    rows.reserve(static_cast<std::size_t>(last - first));
    for (std::uint64_t row = first; row < last; ++row) {
        LogRow& laid = rows.emplace_back();
        laid.start = row * rowWidth_;
        const std::size_t begin = static_cast<std::size_t>(laid.start - first * rowWidth_);
        const std::size_t end = std::min(text.size(), begin + static_cast<std::size_t>(rowWidth_));
        for (std::size_t i = begin; i < end; ++i)
            laid.cells.push_back(
                LogCell{text[i], text[i], static_cast<std::uint16_t>(i - begin), 1});
    }
    return rows;
}

std::uint64_t TokenLayout::OffsetOfByte(std::uint64_t position) const {
    return columns_.ColumnOf(*log_, position);
}

std::pair<std::uint64_t, std::uint64_t> TokenLayout::OffsetsOfBytes(std::uint64_t position,
                                                                    std::uint64_t length) const {
    // In hex, 3 bytes from byte 2 span columns 6 to 15, and the end drops to 14 to leave out the
    // last token's space.
    return {OffsetOfByte(position), OffsetOfByte(position + length) - 1};
}

}  // namespace tarvik
