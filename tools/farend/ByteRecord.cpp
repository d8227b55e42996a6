/*
 * Writes bytes to a file through stdio and turns every failed step into an exception, including
 * those that appear only at closing.
 */
#include "farend/ByteRecord.h"

#include <stdexcept>

#include "farend/SystemFailure.h"

namespace tarvik::farend {

ByteRecord::ByteRecord(std::filesystem::path path)
    : path_(std::move(path)), file_(std::fopen(path_.c_str(), "wb")) {
    if (!file_) ThrowSystemFailure("cannot create " + path_.string());
}

void ByteRecord::Append(std::span<const std::uint8_t> bytes) {
    if (!file_) throw std::logic_error("append to the closed record " + path_.string());
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
        ThrowSystemFailure("cannot write " + path_.string());
    }
}

void ByteRecord::Close() {
    if (!file_) return;
    // Released first, so the closer cannot close the file a second time if this throws.
    std::FILE* file = file_.release();
    bool flushed = std::fflush(file) == 0;
    // Kept because fclose may overwrite errno.
    int flushError = errno;
    bool closed = std::fclose(file) == 0;
    if (!flushed) errno = flushError;
    if (!flushed || !closed) ThrowSystemFailure("cannot complete " + path_.string());
}

}  // namespace tarvik::farend
