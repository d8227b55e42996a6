#pragma once

// A file that receives a copy of every byte of one direction of the line,
// so that a test can compare it with what the other side logged.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>

namespace tarvik::farend {

class ByteRecord {
  public:
    // Creates or truncates the file; throws std::system_error when it cannot.
    explicit ByteRecord(std::filesystem::path path);

    // Throws std::system_error when the bytes cannot be written.
    void Append(std::span<const std::uint8_t> bytes);
    // Flushes and closes; throws when the file could not be completed. Once
    // closed, further appends throw.
    void Close();

  private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::filesystem::path path_;
    std::unique_ptr<std::FILE, FileCloser> file_;
};

}  // namespace tarvik::farend
