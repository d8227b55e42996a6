/*
 * Hands an open file from one object to another, leaving the source closed.
 */
#include "platform/profile/FileHandle.h"

#include <utility>

namespace tarvik::profile {

FileHandle::FileHandle(FileHandle&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    // Without this test a self-move would close the file.
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, kClosed);
    }
    return *this;
}

FileHandle::~FileHandle() {
    Close();
}

}  // namespace tarvik::profile
