#pragma once

// An open file, closed when the object goes, with the few operations a
// rewrite of the settings file in place needs: a lock shared with the other
// processes that rewrite or read the same file, whole-file reading, writing
// from the start, cutting and flushing to the disk. Defined once per
// platform.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::profile {

class FileHandle {
  public:
    // A kill can stop a large write of the system's anywhere; writing in
    // pieces of this size makes such a cut one between two writes, where a
    // test can place a kill.
    static constexpr std::size_t kWritePiece = 64 * 1024;

    // A file that exists, for reading, or for reading and writing; never
    // created. Not open (false) when that fails.
    static FileHandle OpenExisting(const std::filesystem::path& file, bool forWriting);
    // A new file that only this user may read or write. Not open when
    // anything, a symbolic link included, is already at that path.
    static FileHandle CreatePrivate(const std::filesystem::path& file);
    // A plain file of this user's own, for reading; a symbolic link or a
    // file of another user is not opened. (Windows refuses links only: the
    // folders it is used in are the user's own.)
    static FileHandle OpenOwn(const std::filesystem::path& file);

    FileHandle() = default;
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    explicit operator bool() const { return handle_ != kClosed; }

    // Waits until no other process holds the file's lock (or, for a shared
    // lock, until none holds it exclusively), then holds it until Unlock or
    // the close. Only processes that lock the file wait for each other.
    bool Lock(bool exclusive);
    void Unlock();

    // The whole content, read from the start; nothing on a read error.
    std::optional<std::string> ReadAll();
    // Writes content from the start of the file, over what is there, in
    // pieces of at most kWritePiece bytes.
    bool WriteFromStart(std::string_view content);
    // Cuts the file to size bytes.
    bool CutAt(std::uint64_t size);
    // Waits until what was written is on the disk.
    bool Flush();
    // Closes the file; false when the system reported an error.
    bool Close();

  private:
    static constexpr std::intptr_t kClosed = -1;
    explicit FileHandle(std::intptr_t handle) : handle_(handle) {}

    std::intptr_t handle_ = kClosed;
};

// Waits until the names in folder (a new or removed file) are on the disk;
// true where the system does that on its own.
bool FlushFolder(const std::filesystem::path& folder);

}  // namespace tarvik::profile
