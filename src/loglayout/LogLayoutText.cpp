#include "loglayout/LogLayoutText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "loglayout/LogLayoutStream.h"

namespace tarvik {

TextLayout::TextLayout(const ReceiveLog& log, int columns) : log_(&log) {
    SetColumns(columns);
}

void TextLayout::SetColumns(int columns) {
    columns_ = static_cast<std::uint64_t>(std::max(columns, 1));
    Reset();
}

void TextLayout::Reset() {
    Restart();
    Extend();
}

void TextLayout::Restart() {
    std::deque<Checkpoint>{Checkpoint{0, 0}}.swap(checkpoints_);
    end_ = Place{};
    pending_ = false;
}

namespace {

// Moves `place` over `unit` in rows of `columns`; true when the unit wrapped
// onto a new row.
inline bool Step(TextLayout::Place& place, TextUnit unit, std::uint64_t columns) {
    bool wrapped = false;
    if (unit.width > 0 && place.column > 0 && place.column + unit.width > columns) {
        ++place.row;
        place.column = 0;
        wrapped = true;
    }
    place.byte += unit.bytes;
    place.chars += unit.Characters();
    place.column += unit.width;
    if (unit.lineBreak) {
        ++place.row;
        place.column = 0;
    }
    return wrapped;
}

}  // namespace

void TextLayout::NewRow(const Place& before, const Place& after, bool wrapped) {
    if (after.row % kCheckpointRows != 0) return;
    checkpoints_.push_back(wrapped ? Checkpoint{before.byte, before.chars}
                                   : Checkpoint{after.byte, after.chars});
}

namespace {

// What the unit starting at a byte is, given the byte after it.
enum UnitCode : std::uint8_t { kSingleCode = 0, kPairCode = 1, kLineBreakCode = 2 };

constexpr TextUnit kUnitOfCode[] = {{1, 1, false}, {2, 2, false}, {2, 0, true}};

// Codes of the bytes [0, count) of `bytes`, each from the byte and the next
// one; free of branches so that random data costs no mispredictions.
void ClassifyBlock(const std::uint8_t* bytes, std::size_t count, std::uint8_t* codes) {
    for (std::size_t j = 0; j < count; ++j) {
        const std::uint8_t byte = bytes[j];
        const std::uint8_t next = bytes[j + 1];
        const bool pair = IsCp932LeadByte(byte) & IsCp932TrailByte(next);
        const bool lineBreak = (byte == 0x0D) & (next == 0x0A);
        codes[j] = static_cast<std::uint8_t>(pair | (lineBreak << 1));
    }
}

// How many of the codes from `codes` are single bytes, counting up to `limit`
// (the codes are readable 8 beyond it).
std::size_t SingleBytes(const std::uint8_t* codes, std::size_t limit) {
    static_assert(std::endian::native == std::endian::little);
    std::size_t count = 0;
    while (count < limit) {
        std::uint64_t word;
        std::memcpy(&word, codes + count, sizeof word);
        if (word != 0)
            return std::min(limit, count + static_cast<std::size_t>(std::countr_zero(word) / 8));
        count += sizeof word;
    }
    return limit;
}

}  // namespace

// This loop lays out the whole log when the width changes. It classifies a
// block of bytes at a time, then moves over the single bytes that still fit
// on the current row together and over a pair or line break by itself.
std::size_t TextLayout::AppendRun(std::span<const std::uint8_t> run) {
    constexpr std::size_t kBlock = 4096;
    std::array<std::uint8_t, kBlock + 8> codes{};
    const std::uint64_t columns = columns_;
    Place at = end_;
    std::size_t i = 0;
    // Every byte but the last has its next byte in the run.
    while (i + 1 < run.size()) {
        const std::size_t blockStart = i;
        const std::size_t blockEnd = std::min(i + kBlock, run.size() - 1);
        ClassifyBlock(run.data() + blockStart, blockEnd - blockStart, codes.data());
        std::fill_n(codes.begin() + static_cast<std::ptrdiff_t>(blockEnd - blockStart), 8, 0);
        while (i < blockEnd) {
            const std::uint64_t room = at.column < columns ? columns - at.column : 0;
            const std::size_t singles =
                SingleBytes(codes.data() + (i - blockStart),
                            static_cast<std::size_t>(std::min<std::uint64_t>(room, blockEnd - i)));
            at.byte += singles;
            at.chars += singles;
            at.column += singles;
            i += singles;
            if (i == blockEnd) break;
            const TextUnit unit = kUnitOfCode[codes[i - blockStart]];
            const Place before = at;
            const bool wrapped = Step(at, unit, columns);
            if (at.row != before.row) NewRow(before, at, wrapped);
            i += unit.bytes;
        }
    }
    if (i + 1 == run.size() && TextByteKinds()[run[i]] == kSingleByte) {
        const Place before = at;
        const bool wrapped = Step(at, TextUnit{1, 1, false}, columns);
        if (at.row != before.row) NewRow(before, at, wrapped);
        ++i;
    }
    end_ = at;
    return i;
}

// A slice may end inside a run: the run is cut there, and a lead byte or CR
// cut from its partner is read with it as at the end of any run.
bool TextLayout::ExtendBy(std::uint64_t maxBytes) {
    if (log_->ByteCount() < end_.byte) Restart();
    const std::uint64_t stop = end_.byte + std::min(maxBytes, log_->ByteCount() - end_.byte);
    LogByteStream stream(*log_, end_.byte);
    while (!stream.AtEnd() && stream.Position() < stop) {
        pending_ = false;
        const auto run = stream.Run().first(static_cast<std::size_t>(
            std::min<std::uint64_t>(stream.Run().size(), stop - stream.Position())));
        const std::size_t used = AppendRun(run);
        stream.Advance(used);
        if (used == run.size()) continue;
        // The last byte of the run pairs with the byte after it, if any.
        const int next = stream.PeekSecond();
        if (next < 0) {
            pending_ = true;
            return true;
        }
        const TextUnit unit = ClassifyTextUnit(stream.Peek(), next);
        const Place before = end_;
        const bool wrapped = Step(end_, unit, columns_);
        if (end_.row != before.row) NewRow(before, end_, wrapped);
        stream.Advance(unit.bytes);
    }
    return stream.AtEnd() || (pending_ && stream.Position() + 1 == log_->ByteCount());
}

std::uint64_t TextLayout::RowCount() const {
    const bool pendingWraps = pending_ && end_.column > 0 && end_.column + 1 > columns_;
    return end_.row + 1 + (pendingWraps ? 1 : 0);
}

TextLayout::Place TextLayout::CheckpointBefore(std::uint64_t row) const {
    const auto index = std::min<std::uint64_t>(row / kCheckpointRows, checkpoints_.size() - 1);
    const Checkpoint& c = checkpoints_[static_cast<std::size_t>(index)];
    return Place{c.byte, c.chars, index * kCheckpointRows, 0};
}

TextLayout::Place TextLayout::CheckpointBeforeOffset(std::uint64_t offset) const {
    const auto after =
        std::upper_bound(checkpoints_.begin(), checkpoints_.end(), offset,
                         [](std::uint64_t o, const Checkpoint& c) { return o < c.chars; });
    const auto index = static_cast<std::uint64_t>(after - checkpoints_.begin()) - 1;
    return Place{after[-1].byte, after[-1].chars, index * kCheckpointRows, 0};
}

template <typename Visit>
void TextLayout::Walk(Place from, Visit&& visit) const {
    for (LogByteStream stream(*log_, from.byte); !stream.AtEnd();) {
        const std::uint8_t byte = stream.Peek();
        const int next = TextUnitNeedsNext(byte) ? stream.PeekSecond() : 0;
        const TextUnit unit = ClassifyTextUnit(byte, next);
        Place at = from;
        Step(at, unit, columns_);
        // `at` is after the unit; the unit itself sits on the row where it ends
        // unless it is a line break, which closes the row before.
        Place unitPlace{from.byte, from.chars, unit.lineBreak ? at.row - 1 : at.row,
                        unit.lineBreak ? from.column : at.column - unit.width};
        if (!visit(unitPlace, unit, byte, next)) return;
        from = at;
        stream.Advance(unit.bytes);
    }
}

std::vector<LogRow> TextLayout::Rows(std::uint64_t first, std::size_t count) const {
    std::vector<LogRow> rows;
    const std::uint64_t last = std::min(first + count, RowCount());
    if (first >= last) return rows;
    constexpr std::uint64_t kUnseen = ~std::uint64_t{0};
    rows.resize(static_cast<std::size_t>(last - first), LogRow{kUnseen, {}, 0});
    Walk(CheckpointBefore(first), [&](const Place& at, TextUnit unit, std::uint8_t byte, int next) {
        if (at.row >= last) return false;
        if (at.row < first) return true;
        LogRow& laid = rows[static_cast<std::size_t>(at.row - first)];
        if (laid.start == kUnseen) laid.start = at.chars;
        if (unit.lineBreak) {
            laid.trailing = 2;
        } else {
            const TextChar c = DecodeTextUnit(byte, next);
            laid.cells.push_back(
                LogCell{c.text, c.glyph, static_cast<std::uint16_t>(at.column), unit.width});
        }
        return true;
    });
    // A row no unit lies on is the empty last row.
    for (auto& laid : rows)
        if (laid.start == kUnseen) laid.start = TextLength();
    return rows;
}

std::uint64_t TextLayout::RowOf(std::uint64_t offset) const {
    if (offset >= TextLength()) return RowCount() - 1;
    std::uint64_t found = 0;
    Walk(CheckpointBeforeOffset(offset), [&](const Place& at, TextUnit unit, std::uint8_t, int) {
        found = at.row;
        return at.chars + unit.Characters() <= offset;
    });
    return found;
}

std::u16string TextLayout::Text(std::uint64_t from, std::uint64_t to) const {
    to = std::min(to, TextLength());
    std::u16string text;
    if (from >= to) return text;
    text.reserve(static_cast<std::size_t>(to - from));
    Walk(CheckpointBeforeOffset(from),
         [&](const Place& at, TextUnit unit, std::uint8_t byte, int next) {
             if (at.chars >= to) return false;
             if (unit.lineBreak) {
                 if (at.chars >= from) text.push_back(u'\r');
                 if (at.chars + 1 >= from && at.chars + 1 < to) text.push_back(u'\n');
             } else if (at.chars >= from) {
                 text.push_back(DecodeTextUnit(byte, next).text);
             }
             return true;
         });
    return text;
}

}  // namespace tarvik
