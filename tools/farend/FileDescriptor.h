/*
 * Holds a descriptor that has exactly one owner at a time: moving hands it on and leaves -1
 * behind, which marks an empty holder and keeps the number from being closed twice.
 */
#pragma once

// Owns one file descriptor and closes it when destroyed.

#include <unistd.h>

#include <utility>

namespace tarvik::farend {

class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        // Without this test a self-move would close the descriptor it is meant to keep.
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    void Reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

}  // namespace tarvik::farend
