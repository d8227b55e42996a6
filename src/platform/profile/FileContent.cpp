#include "platform/profile/FileContent.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <system_error>

#include "platform/profile/FileHandle.h"
#include "platform/profile/InPlaceRewrite.h"

namespace tarvik::profile {
namespace {

// The content of file, read while no rewrite in place by another process
// runs; nothing when a rewrite was left unfinished meanwhile, or on a read
// error (then broken says so).
std::optional<std::string> ReadUnlessUnfinished(const std::filesystem::path& file,
                                                const std::optional<std::filesystem::path>& target,
                                                bool& broken) {
    // A rewrite in place holds the file's lock until it is done.
    FileHandle lock = FileHandle::OpenExisting(file, false);
    if (lock) lock.Lock(false);
    if (target && RewriteLeftUnfinished(*target)) return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    broken = !stream;
    if (broken) return std::nullopt;
    std::string content;
    // Room for the whole file at once: a large file is not copied over and
    // over as the text grows. A file that grows meanwhile is still read whole.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (!error) content.reserve(static_cast<std::size_t>(size));
    std::array<char, 64 * 1024> chunk;
    while (stream.read(chunk.data(), chunk.size()) || stream.gcount() > 0) {
        content.append(chunk.data(), static_cast<std::size_t>(stream.gcount()));
    }
    broken = stream.bad();
    if (broken) return std::nullopt;
    return content;
}

}  // namespace

std::optional<std::string> ReadFileContent(const std::filesystem::path& file) {
    const std::optional<std::filesystem::path> target = ResolveLinkTarget(file);
    // Twice at most: a rewrite killed between the first look for its journal
    // and the read is finished before the second read.
    for (int attempt = 0;; ++attempt) {
        if (target) {
            if (std::optional<std::string> finished = FinishInterruptedRewrite(*target)) {
                return finished;
            }
        }
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(file, error);
        if (status.type() == std::filesystem::file_type::not_found) return std::string();
        if (error || status.type() != std::filesystem::file_type::regular) return std::nullopt;
        bool broken = false;
        std::optional<std::string> content =
            ReadUnlessUnfinished(file, attempt == 0 ? target : std::nullopt, broken);
        if (content || broken) return content;
    }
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
