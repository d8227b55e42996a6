#pragma once

// A scratch file that no other program sees: created without a name (or its
// name removed at once), so the system takes its space back when it is closed,
// also when the process is killed. The receive log keeps the bytes it holds
// beyond its memory budget in one.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace tarvik {

// Why a temporary file could not be created or could not grow.
enum class TempFileFault {
    None,
    NoFolder,     // no folder to put the file in would take one
    DiskFull,     // the file system (or the user's quota or file-size limit) has no room
    WriteFailed,  // any other write error
};

class TempFile {
  public:
    virtual ~TempFile() = default;

    // Writes all of `bytes` at `offset`; what went wrong when not.
    virtual TempFileFault Write(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
    // Fills `out` from `offset`; false when the bytes could not be read back.
    virtual bool Read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

// A new unnamed file in the first of `folders` that takes one (a missing folder
// is created); nothing when none does.
std::unique_ptr<TempFile> CreateTempFile(const std::vector<std::filesystem::path>& folders);

// Where the user's temporary files go, in order of preference: on Linux
// $TMPDIR, then the user's cache folder ($XDG_CACHE_HOME or ~/.cache, under
// tarvik); on Windows the system's temporary folder, then the user's local
// application data folder.
std::vector<std::filesystem::path> TempFileFolders();

}  // namespace tarvik
