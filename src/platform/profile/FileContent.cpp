#include "platform/profile/FileContent.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <system_error>

#include "platform/profile/FileHandle.h"
#include "platform/profile/InPlaceRewrite.h"

namespace tarvik::profile {

std::optional<std::string> ReadFileContent(const std::filesystem::path& file) {
    if (const std::optional<std::filesystem::path> target = ResolveLinkTarget(file)) {
        if (std::optional<std::string> finished = FinishInterruptedRewrite(*target)) {
            return finished;
        }
    }
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::not_found) return std::string();
    if (error || status.type() != std::filesystem::file_type::regular) return std::nullopt;

    // A rewrite in place by another process holds the file's lock until it
    // is done; reading meanwhile would see part of the new content.
    FileHandle lock = FileHandle::OpenExisting(file, false);
    if (lock) lock.Lock(false);
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string content;
    // Room for the whole file at once: a large file is not copied over and
    // over as the text grows. A file that grows meanwhile is still read whole.
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (!error) content.reserve(static_cast<std::size_t>(size));
    std::array<char, 64 * 1024> chunk;
    while (stream.read(chunk.data(), chunk.size()) || stream.gcount() > 0) {
        content.append(chunk.data(), static_cast<std::size_t>(stream.gcount()));
    }
    if (stream.bad()) return std::nullopt;
    return content;
}

std::optional<std::filesystem::path> ResolveLinkTarget(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    constexpr int kMaxLinks = 40;
    fs::path path = file;
    for (int links = 0; links <= kMaxLinks; ++links) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(path, error);
        if (status.type() != fs::file_type::symlink) {
            if (error && status.type() != fs::file_type::not_found) return std::nullopt;
            return path;
        }
        const fs::path link = fs::read_symlink(path, error);
        if (error) return std::nullopt;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return std::nullopt;
}

}  // namespace tarvik::profile
