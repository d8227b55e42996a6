/*
 * Keeps arrival marks and line events in two ReceiveLog stores. Marks are records of one fixed
 * size, appended to the plain stream and found by multiplying their index; events vary in size, so
 * each is an entry of its own. Put and Get copy raw values, so a reader must take the fields in
 * the order and types the writer used. Both look-ups halve the range, which needs marks added in
 * order of offset and events in order of time.
 */
#include "logformat/TimelineLog.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tarvik {

namespace {

ReceiveLog::Options SmallStore() {
    ReceiveLog::Options options;
    // 64 KiB blocks under a 1 MiB budget keep up to 16 blocks of each store in memory.
    options.blockSize = std::size_t{64} << 10;
    options.memoryBudget = std::size_t{1} << 20;
    return options;
}

template <typename Value>
void Put(std::vector<std::uint8_t>& out, Value value) {
    const auto at = out.size();
    out.resize(at + sizeof value);
    std::memcpy(out.data() + at, &value, sizeof value);
}

template <typename Value>
Value Get(std::span<const std::uint8_t>& in) {
    Value value{};
    // `in` shrinks by each value taken, so this also catches a read past the last mark, where the
    // run is empty.
    if (in.size() < sizeof value) throw std::runtime_error("timeline record cut short");
    std::memcpy(&value, in.data(), sizeof value);
    in = in.subspan(sizeof value);
    return value;
}

// A time as its record holds it: microseconds since 1970.
comm::TimeStamp GetTime(std::span<const std::uint8_t>& in) {
    return comm::TimeStamp{std::chrono::microseconds{Get<comm::TimeStamp::rep>(in)}};
}

comm::ArrivalMark GetMark(std::span<const std::uint8_t>& in) {
    comm::ArrivalMark mark;
    mark.offset = Get<std::uint64_t>(in);
    mark.time = GetTime(in);
    return mark;
}

}  // namespace

TimelineLog::TimelineLog() : TimelineLog(SmallStore()) {}

TimelineLog::TimelineLog(const ReceiveLog::Options& options) : times_(options), events_(options) {
    // A mark cut by a block's end could not be read from one run of BytesAt.
    if (options.blockSize % kMarkSize != 0) {
        throw std::invalid_argument("timeline block size must hold whole marks");
    }
}

void TimelineLog::AddArrivals(std::uint64_t start, std::span<const comm::ArrivalMark> marks) {
    pending_.clear();
    for (const comm::ArrivalMark& mark : marks) {
        // Measured from the last mark kept, not the last seen: with a resolution of 1 ms, times 0,
        // 0.6 and 1.2 ms keep the first and third. A time earlier than the last kept is dropped
        // too.
        if (anyMark_ && mark.time - lastMarkTime_ < comm::kArrivalResolution) continue;
        anyMark_ = true;
        lastMarkTime_ = mark.time;
        Put(pending_, start + mark.offset);
        Put(pending_, mark.time.time_since_epoch().count());
    }
    if (!pending_.empty()) times_.AppendToStream(pending_);
}

void TimelineLog::AddEvent(const TimelineEvent& event) {
    std::vector<std::uint8_t> record;
    Put(record, event.time.time_since_epoch().count());
    Put(record, static_cast<std::uint8_t>(event.kind));
    // Only the text's length is stored; the data takes whatever is left of the entry.
    Put(record, static_cast<std::uint32_t>(event.text.size()));
    record.insert(record.end(), event.text.begin(), event.text.end());
    record.insert(record.end(), event.bytes.begin(), event.bytes.end());
    events_.Append(record);
}

void TimelineLog::Clear() {
    times_.Clear();
    events_.Clear();
    // Lets the first mark after clearing in, whatever its time.
    anyMark_ = false;
    lastMarkTime_ = {};
}

// Marks never straddle a block, since a block holds whole marks.
comm::ArrivalMark TimelineLog::Mark(std::uint64_t index) const {
    const ReceiveLog::Bytes run = times_.BytesAt(index * kMarkSize);
    std::span<const std::uint8_t> in = run.bytes;
    return GetMark(in);
}

void TimelineLog::Marks(std::uint64_t first, std::size_t count,
                        std::vector<comm::ArrivalMark>& marks) const {
    marks.clear();
    const std::uint64_t end = std::min<std::uint64_t>(MarkCount(), first + count);
    for (std::uint64_t index = first; index < end;) {
        const ReceiveLog::Bytes run = times_.BytesAt(index * kMarkSize);
        std::span<const std::uint8_t> in = run.bytes;
        // Ends at the block's last whole mark; the outer loop then fetches the next block.
        for (; index < end && in.size() >= kMarkSize; ++index) marks.push_back(GetMark(in));
    }
}

std::uint64_t TimelineLog::MarkAt(std::uint64_t position) const {
    std::uint64_t low = 0;
    std::uint64_t high = MarkCount();
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        // Marks before `low` start at or before `position`, those from `high` on after it. With
        // offsets 0, 160, 320 and position 200, `low` ends at 2 and the result is mark 1.
        if (Mark(middle).offset <= position) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low == 0 ? MarkCount() : low - 1;
}

TimelineEvent TimelineLog::Event(std::size_t index) const {
    const std::vector<std::uint8_t> record = events_.Entry(index);
    std::span<const std::uint8_t> in = record;
    TimelineEvent event;
    event.time = GetTime(in);
    event.kind = static_cast<EventKind>(Get<std::uint8_t>(in));
    const auto textSize = Get<std::uint32_t>(in);
    if (in.size() < textSize) throw std::runtime_error("timeline record cut short");
    event.text.assign(in.begin(), in.begin() + textSize);
    event.bytes.assign(in.begin() + textSize, in.end());
    return event;
}

std::size_t TimelineLog::EventAt(comm::TimeStamp time) const {
    std::size_t low = 0;
    std::size_t high = EventCount();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        // Each probe reads and decodes a whole event; when all are earlier than `time`, the result
        // is EventCount().
        if (Event(middle).time < time) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

}  // namespace tarvik
