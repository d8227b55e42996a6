/*
 * Keeps scratch data in a file that Windows deletes when its handle closes. CreateTempFile tries
 * the folders in order and gives the first handle it gets to a Win32TempFile, which owns it until
 * destroyed. Write and Read split large spans into pieces and give the position of each piece
 * through At, so neither depends on where the last call ended.
 */
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "platform/tempfile/TempFile.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// The handle is opened without FILE_FLAG_OVERLAPPED, so calls still finish before they return and
// the structure only carries the position. Offset 0x100000002 becomes Offset 2 and OffsetHigh 1.
OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    place.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return place;
}

// Windows takes a 32-bit count, and a plain cast would turn 4 GiB into 0. With the limit of 1 GiB
// the callers' loops move 3 GiB in three pieces or more.
DWORD Piece(std::size_t size) {
    return static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 30));
}

class Win32TempFile final : public TempFile {
  public:
    explicit Win32TempFile(HANDLE handle) : handle_(handle) {}
    // This close is what deletes the file, so the handle must have one owner; hence no copying.
    ~Win32TempFile() override { ::CloseHandle(handle_); }
    Win32TempFile(const Win32TempFile&) = delete;
    Win32TempFile& operator=(const Win32TempFile&) = delete;

    TempFileFault Write(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            OVERLAPPED place = At(offset);
            DWORD written = 0;
            if (!::WriteFile(handle_, bytes.data(), Piece(bytes.size()), &written, &place)) {
                const DWORD error = ::GetLastError();
                return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL
                           ? TempFileFault::DiskFull
                           : TempFileFault::WriteFailed;
            }
            // Without this a write that succeeds but takes nothing would repeat forever.
            if (written == 0) return TempFileFault::DiskFull;
            bytes = bytes.subspan(written);
            offset += written;
        }
        return TempFileFault::None;
    }

    bool Read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        while (!out.empty()) {
            OVERLAPPED place = At(offset);
            DWORD read = 0;
            // Reaching the end of the file before out is full is a failure too, and out may then
            // be partly filled.
            if (!::ReadFile(handle_, out.data(), Piece(out.size()), &read, &place) || read == 0)
                return false;
            out = out.subspan(read);
            offset += read;
        }
        return true;
    }

  private:
    HANDLE handle_;
};

// The file is deleted when its handle closes; it is marked temporary so the
// system keeps it in its cache rather than writing it out where it can.
HANDLE OpenUnnamed(const fs::path& folder) {
    wchar_t name[MAX_PATH + 1];
    // With 0 as the number, the call picks a free name and creates an empty file to hold it. That
    // is why CREATE_ALWAYS follows: CREATE_NEW would fail on that file.
    if (::GetTempFileNameW(folder.c_str(), L"tvk", 0, name) == 0) return INVALID_HANDLE_VALUE;
    const HANDLE handle =
        ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // The empty file from GetTempFileNameW is still there when the open fails, and no handle
    // exists to delete it.
    if (handle == INVALID_HANDLE_VALUE) ::DeleteFileW(name);
    return handle;
}

}  // namespace

std::unique_ptr<TempFile> CreateTempFile(const std::vector<fs::path>& folders) {
    for (const fs::path& folder : folders) {
        std::error_code ignored;
        fs::create_directories(folder, ignored);
        const HANDLE handle = OpenUnnamed(folder);
        if (handle != INVALID_HANDLE_VALUE) return std::make_unique<Win32TempFile>(handle);
    }
    return nullptr;
}

std::vector<fs::path> TempFileFolders() {
    std::vector<fs::path> folders;
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    // When the buffer is too small the return value is the size needed and temp holds no path, so
    // a length over MAX_PATH is skipped.
    if (length > 0 && length <= MAX_PATH) folders.emplace_back(std::wstring(temp, length));
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local != nullptr && *local != 0)
        folders.push_back(fs::path(local) / L"tarvik");
    return folders;
}

}  // namespace tarvik
