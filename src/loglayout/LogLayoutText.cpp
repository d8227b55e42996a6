#include "loglayout/LogLayoutText.h"

#include <algorithm>
#include <array>
#include <bit>

#include "loglayout/LogLayoutCp932.h"
#include "loglayout/LogLayoutStream.h"
#include "platform/codepage/Cp932.h"

namespace tarvik {

TextLayout::TextLayout(const ReceiveLog& log, int columns, TextEncoding encoding)
    : log_(&log),
      encoding_(encoding),
      codec_(&TextCodecOf(encoding)),
      columns_(static_cast<std::uint64_t>(std::max(columns, 1))) {
    Restart();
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
    pending_ = 0;
}

namespace {

using UnitBytes = std::span<const std::uint8_t>;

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

// The units of up to 64 bytes that start at a unit's start, as bit masks (bit
// j for the byte at j): which bytes start a double-byte character and which
// start a CR LF. Bytes inside a unit are in neither.
struct WordUnits {
    std::uint64_t pairs = 0;
    std::uint64_t lineBreaks = 0;
};

// Bits of `candidates` at an even distance from the start of their run of
// consecutive set bits. Adding a run's lowest bit carries through the whole
// run, which marks the runs that start at an odd position.
std::uint64_t EvenInRuns(std::uint64_t candidates) {
    constexpr std::uint64_t kEven = 0x5555'5555'5555'5555;
    const std::uint64_t runStarts = candidates & ~(candidates << 1);
    const std::uint64_t oddRuns = candidates & ~(candidates + (runStarts & ~kEven));
    return (oddRuns & ~kEven) | (candidates & ~oddRuns & kEven);
}

// `bytes` holds count + 1 bytes (every byte has the byte after it). A lead
// byte followed by a trail byte starts a character unless it is itself the
// second byte of one; in a row of such bytes every other one starts a
// character, from the first on, since every lead byte is also a trail byte.
// A CR is never a lead or trail byte.
WordUnits ScanWord(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t candidates = 0;
    std::uint64_t lineBreaks = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const bool pair = IsCp932Pair(bytes[j], bytes[j + 1]);
        const bool lineBreak = (bytes[j] == 0x0D) & (bytes[j + 1] == 0x0A);
        candidates |= std::uint64_t{pair} << j;
        lineBreaks |= std::uint64_t{lineBreak} << j;
    }
    return {EvenInRuns(candidates), lineBreaks};
}

// Bits from .. to - 1 (0 <= from <= to <= 64).
std::uint64_t BitRange(std::size_t from, std::size_t to) {
    const auto below = [](std::size_t n) {
        return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
    };
    return below(to) & ~below(from);
}

bool Bit(std::uint64_t mask, std::size_t at) {
    return at < 64 && ((mask >> at) & 1) != 0;
}

}  // namespace

std::size_t TextLayout::AppendRun(std::span<const std::uint8_t> run) {
    return encoding_ == TextEncoding::Cp932 ? AppendCp932Run(run) : AppendUnits(run);
}

// In CP932 this loop lays out the whole log when the width changes, so it
// works a row at a time, not a character at a time: apart from line breaks, a
// character takes as many columns as bytes, so a row of `columns_` columns
// ends `room` bytes on, or one byte earlier when a double-byte character would
// cross the edge. The bytes are scanned 64 at a time into masks of where
// characters and line breaks start.
std::size_t TextLayout::AppendCp932Run(std::span<const std::uint8_t> run) {
    const std::uint64_t columns = columns_;
    Place at = end_;
    std::size_t i = 0;
    // A row starts at `at`: every kCheckpointRows-th one is kept.
    const auto startRow = [&] {
        if (at.row % kCheckpointRows == 0) checkpoints_.push_back({at.byte, at.chars});
    };
    // Every byte but the last has its next byte in the run.
    while (i + 1 < run.size()) {
        const std::size_t count = std::min<std::size_t>(64, run.size() - 1 - i);
        const WordUnits units = ScanWord(run.data() + i, count);
        // The last unit may end one byte past the word.
        const std::size_t wordEnd =
            count + (Bit(units.pairs | units.lineBreaks, count - 1) ? 1 : 0);
        std::size_t cursor = 0;
        while (cursor < wordEnd) {
            const std::uint64_t breaksAhead = units.lineBreaks & ~BitRange(0, cursor);
            const std::size_t nextBreak =
                breaksAhead != 0 ? static_cast<std::size_t>(std::countr_zero(breaksAhead))
                                 : wordEnd;
            if (cursor == nextBreak) {
                at.byte += 2;
                at.chars += 2;
                ++at.row;
                at.column = 0;
                startRow();
                cursor += 2;
                continue;
            }
            const std::uint64_t width = Bit(units.pairs, cursor) ? 2 : 1;
            if (at.column > 0 && at.column + width > columns) {
                ++at.row;
                at.column = 0;
                startRow();
            }
            // The units from the cursor that fit on the row: at least the
            // first, which an empty row takes however wide.
            const std::uint64_t room = columns > at.column ? columns - at.column : 0;
            std::size_t end = std::min<std::uint64_t>(cursor + std::max(room, width), nextBreak);
            if (end < nextBreak && Bit(units.pairs, end - 1)) --end;
            const std::size_t taken = end - cursor;
            const auto pairs = static_cast<std::size_t>(
                std::popcount(units.pairs & BitRange(cursor, std::min<std::size_t>(end, 64))));
            at.byte += taken;
            at.chars += taken - pairs;
            at.column += taken;
            cursor = end;
        }
        i += wordEnd;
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

// The other encodings a unit at a time: a character takes one to four bytes
// and its columns depend on the character.
std::size_t TextLayout::AppendUnits(std::span<const std::uint8_t> run) {
    Place at = end_;
    std::size_t i = 0;
    while (i < run.size()) {
        TextUnit unit{1, 1, false};
        if (!codec_->StandsAlone(run[i])) {
            const FoundUnit found = codec_->UnitAt(run.subspan(i));
            if (found.cut) break;
            unit = found.unit;
        }
        const Place before = at;
        const bool wrapped = Step(at, unit, columns_);
        if (at.row != before.row) NewRow(before, at, wrapped);
        i += unit.bytes;
    }
    end_ = at;
    return i;
}

std::size_t TextLayout::AppendUnitAt(const LogByteStream& stream) {
    std::array<std::uint8_t, TextCodec::kMaxUnitBytes> bytes{};
    const auto window = std::span(bytes).first(codec_->MaxUnitBytes());
    const FoundUnit found = codec_->UnitAt(window.first(stream.Peek(window)));
    if (found.cut) return 0;
    const Place before = end_;
    const bool wrapped = Step(end_, found.unit, columns_);
    if (end_.row != before.row) NewRow(before, end_, wrapped);
    return found.unit.bytes;
}

// A slice may end inside a run: the run is cut there, and a unit cut short by
// it is read across as at the end of any run.
bool TextLayout::ExtendBy(std::uint64_t maxBytes) {
    if (log_->ByteCount() < end_.byte) Restart();
    const std::uint64_t stop = end_.byte + std::min(maxBytes, log_->ByteCount() - end_.byte);
    LogByteStream stream(*log_, end_.byte);
    while (!stream.AtEnd() && stream.Position() < stop) {
        pending_ = 0;
        const auto run = stream.Run().first(static_cast<std::size_t>(
            std::min<std::uint64_t>(stream.Run().size(), stop - stream.Position())));
        const std::size_t used = AppendRun(run);
        stream.Advance(used);
        if (used == run.size()) continue;
        const std::size_t unitBytes = AppendUnitAt(stream);
        if (unitBytes == 0) {
            pending_ = static_cast<std::uint8_t>(log_->ByteCount() - stream.Position());
            return true;
        }
        stream.Advance(unitBytes);
    }
    return stream.AtEnd() || (pending_ > 0 && stream.Position() + pending_ == log_->ByteCount());
}

std::uint64_t TextLayout::RowCount() const {
    const bool pendingWraps = pending_ > 0 && end_.column > 0 && end_.column + 1 > columns_;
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

TextLayout::Place TextLayout::CheckpointBeforeByte(std::uint64_t position) const {
    const auto after =
        std::upper_bound(checkpoints_.begin(), checkpoints_.end(), position,
                         [](std::uint64_t p, const Checkpoint& c) { return p < c.byte; });
    const auto index = static_cast<std::uint64_t>(after - checkpoints_.begin()) - 1;
    return Place{after[-1].byte, after[-1].chars, index * kCheckpointRows, 0};
}

template <typename Visit>
void TextLayout::Walk(Place from, Visit&& visit) const {
    std::array<std::uint8_t, TextCodec::kMaxUnitBytes> bytes{};
    const auto window = std::span(bytes).first(codec_->MaxUnitBytes());
    for (LogByteStream stream(*log_, from.byte); !stream.AtEnd();) {
        const TextUnit unit = codec_->UnitAt(window.first(stream.Peek(window))).unit;
        Place at = from;
        Step(at, unit, columns_);
        // `at` is after the unit; the unit itself sits on the row where it ends
        // unless it is a line break, which closes the row before.
        Place unitPlace{from.byte, from.chars, unit.lineBreak ? at.row - 1 : at.row,
                        unit.lineBreak ? from.column : at.column - unit.width};
        if (!visit(unitPlace, unit, std::span<const std::uint8_t>(bytes.data(), unit.bytes)))
            return;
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
    Walk(CheckpointBefore(first), [&](const Place& at, TextUnit unit, UnitBytes bytes) {
        if (at.row >= last) return false;
        if (at.row < first) return true;
        LogRow& laid = rows[static_cast<std::size_t>(at.row - first)];
        if (laid.start == kUnseen) laid.start = at.chars;
        if (unit.lineBreak) {
            laid.trailing = 2;
        } else {
            const TextChar c = codec_->Decode(bytes);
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
    Walk(CheckpointBeforeOffset(offset), [&](const Place& at, TextUnit unit, UnitBytes) {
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
    Walk(CheckpointBeforeOffset(from), [&](const Place& at, TextUnit unit, UnitBytes bytes) {
        if (at.chars >= to) return false;
        if (unit.lineBreak) {
            if (at.chars >= from) text.push_back(u'\r');
            if (at.chars + 1 >= from && at.chars + 1 < to) text.push_back(u'\n');
        } else if (at.chars >= from) {
            AppendUtf16(text, codec_->Decode(bytes).text);
        }
        return true;
    });
    return text;
}

std::uint64_t TextLayout::OffsetOfByte(std::uint64_t position) const {
    std::uint64_t offset = TextLength();
    Walk(CheckpointBeforeByte(position), [&](const Place& at, TextUnit unit, UnitBytes) {
        if (at.byte + unit.bytes <= position) return true;
        // A CR LF's LF is the second of its two characters.
        offset = at.chars + (unit.lineBreak && position > at.byte ? 1 : 0);
        return false;
    });
    return offset;
}

std::pair<std::uint64_t, std::uint64_t> TextLayout::OffsetsOfBytes(std::uint64_t position,
                                                                   std::uint64_t length) const {
    return {OffsetOfByte(position), OffsetOfByte(position + length)};
}

}  // namespace tarvik
