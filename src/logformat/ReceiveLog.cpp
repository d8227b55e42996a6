/*
 * Stores appended chunks as one byte stream in equal blocks, with a list of the positions where
 * entries start. Appending fills the last block, then moves full blocks beyond the budget to a
 * file; reading turns a position into a block index and offset, and takes the block from memory
 * or, through a small cache, from the file. bytes_ marks both the next write and the end of
 * reading. Const reads change the cache without a lock, so one log must not be read from two
 * threads at once.
 */
#include "logformat/ReceiveLog.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tarvik {

ReceiveLog::ReceiveLog() : ReceiveLog(Options{}) {}

ReceiveLog::ReceiveLog(Options options) : options_(std::move(options)) {}

ReceiveLog::~ReceiveLog() = default;

void ReceiveLog::Append(std::span<const std::uint8_t> chunk) {
    // Recorded before the bytes go in, so an empty chunk's entry has the same start as the entry
    // after it.
    starts_.push_back(bytes_);
    AppendToStream(chunk);
}

void ReceiveLog::AppendToStream(std::span<const std::uint8_t> chunk) {
    while (!chunk.empty()) {
        const std::size_t used = static_cast<std::size_t>(bytes_ % options_.blockSize);
        // With blocks of 4 bytes and 6 stored, a chunk of 5 puts 2 here and 3 in a new block.
        const std::size_t take = std::min(chunk.size(), options_.blockSize - used);
        std::memcpy(Room(), chunk.data(), take);
        bytes_ += take;
        chunk = chunk.subspan(take);
    }
    MoveOldBlocksToFile();
}

// Where the next byte goes: a new block when the last one is full.
std::uint8_t* ReceiveLog::Room() {
    const std::size_t used = static_cast<std::size_t>(bytes_ % options_.blockSize);
    // Zero means an empty log or a full last block. Call this only with a byte to write, or a
    // second call at the same boundary adds another block.
    if (used == 0)
        blocks_.push_back(std::make_shared_for_overwrite<std::uint8_t[]>(options_.blockSize));
    return blocks_.back().get() + used;
}

// Full blocks beyond the budget go to the file, oldest first. A failure leaves
// the block in memory and stops further tries until the log is cleared.
void ReceiveLog::MoveOldBlocksToFile() {
    // At least one block stays, so the last one, which may still be filling, is never moved.
    const std::size_t budgetBlocks =
        std::max<std::size_t>(options_.memoryBudget / options_.blockSize, 1);
    while (fault_ == TempFileFault::None && blocks_.size() - firstInMemory_ > budgetBlocks) {
        if (!file_) {
            file_ = options_.createFile();
            if (!file_) {
                fault_ = TempFileFault::NoFolder;
                return;
            }
        }
        // A block's place in the file equals its place in the stream, so no table of offsets is
        // needed.
        const std::uint64_t offset = std::uint64_t{firstInMemory_} * options_.blockSize;
        fault_ = file_->Write(offset, {blocks_[firstInMemory_].get(), options_.blockSize});
        if (fault_ != TempFileFault::None) return;
        // Released only after the write succeeded; the null slot stays so that later blocks keep
        // their index.
        blocks_[firstInMemory_++].reset();
    }
}

void ReceiveLog::Clear() {
    std::deque<std::uint64_t>().swap(starts_);
    std::vector<Block>().swap(blocks_);
    // Block indexes start again at 0, so a cached block left here would be returned for new data.
    cache_.clear();
    file_.reset();
    bytes_ = 0;
    firstInMemory_ = 0;
    fault_ = TempFileFault::None;
}

std::vector<std::uint8_t> ReceiveLog::Entry(std::size_t index) const {
    // The last entry has no following start and runs to the end of the stream.
    const std::uint64_t end = index + 1 < starts_.size() ? starts_[index + 1] : bytes_;
    std::vector<std::uint8_t> entry;
    entry.reserve(static_cast<std::size_t>(end - starts_[index]));
    for (std::uint64_t at = starts_[index]; at < end;) {
        const auto run = BytesAt(at).bytes;
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(run.size(), end - at));
        entry.insert(entry.end(), run.begin(), run.begin() + static_cast<std::ptrdiff_t>(take));
        at += take;
    }
    return entry;
}

std::size_t ReceiveLog::EntryAt(std::uint64_t position) const {
    if (position >= bytes_) return starts_.size();
    // The last entry that starts at or before `position` is the non-empty one
    // holding it: empty entries before it share its start.
    auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
    // With starts 0, 3, 3, 5 and position 3, `after` is index 3 and the result 2, past the empty
    // entry 1.
    return static_cast<std::size_t>(after - starts_.begin()) - 1;
}

ReceiveLog::Bytes ReceiveLog::BytesAt(std::uint64_t position) const {
    if (position >= bytes_) return {};
    const auto index = static_cast<std::size_t>(position / options_.blockSize);
    const auto offset = static_cast<std::size_t>(position % options_.blockSize);
    const std::uint64_t blockStart = position - offset;
    const auto size =
        static_cast<std::size_t>(std::min<std::uint64_t>(options_.blockSize, bytes_ - blockStart));
    std::shared_ptr<const std::uint8_t[]> data =
        index >= firstInMemory_ ? blocks_[index] : FileBlock(index);
    return {data, std::span(data.get() + offset, size - offset)};
}

std::shared_ptr<const std::uint8_t[]> ReceiveLog::FileBlock(std::size_t index) const {
    const auto cached = std::find_if(cache_.begin(), cache_.end(),
                                     [index](const CachedBlock& c) { return c.index == index; });
    if (cached != cache_.end()) {
        // Copied first, because erasing invalidates the iterator.
        CachedBlock found = *cached;
        cache_.erase(cached);
        cache_.push_front(found);
        return found.data;
    }
    auto data = std::make_shared_for_overwrite<std::uint8_t[]>(options_.blockSize);
    if (!file_->Read(std::uint64_t{index} * options_.blockSize, {data.get(), options_.blockSize}))
        throw std::runtime_error("受信ログの一時ファイルを読み出せません");
    cache_.push_front({index, data});
    if (cache_.size() > kCachedBlocks) cache_.pop_back();
    return data;
}

std::uint64_t ReceiveLog::BytesInFile() const {
    return std::uint64_t{firstInMemory_} * options_.blockSize;
}

}  // namespace tarvik
