/*
 * Takes and reads a fixed view of the log: Snapshot copies the block pointers and shares the file,
 * and BytesAt finds a position as the log does, but without a cache, so a block in the file is
 * read again at each call.
 */
#include "logformat/ReceiveLogSnapshot.h"

#include <algorithm>
#include <stdexcept>

namespace tarvik {

ReceiveLogSnapshot ReceiveLog::Snapshot() const {
    ReceiveLogSnapshot snapshot;
    snapshot.blockSize_ = options_.blockSize;
    snapshot.bytes_ = bytes_;
    // Copies pointers, not bytes: a block the log later moves to the file or clears stays alive
    // and non-null here.
    snapshot.blocks_.assign(blocks_.begin(), blocks_.end());
    snapshot.file_ = file_;
    return snapshot;
}

ReceiveLog::Bytes ReceiveLogSnapshot::BytesAt(std::uint64_t position) const {
    if (position >= bytes_) return {};
    const auto index = static_cast<std::size_t>(position / blockSize_);
    const auto offset = static_cast<std::size_t>(position % blockSize_);
    const std::uint64_t blockStart = position - offset;
    const auto size =
        static_cast<std::size_t>(std::min<std::uint64_t>(blockSize_, bytes_ - blockStart));
    std::shared_ptr<const std::uint8_t[]> data = blocks_[index];
    if (!data) {
        // Read just what the snapshot holds: a block the log is still filling
        // is never in the file.
        auto read = std::make_shared_for_overwrite<std::uint8_t[]>(size);
        if (!file_->Read(blockStart, {read.get(), size}))
            throw std::runtime_error("受信ログの一時ファイルを読み出せません");
        data = std::move(read);
    }
    return {data, std::span(data.get() + offset, size - offset)};
}

}  // namespace tarvik
