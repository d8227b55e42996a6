#pragma once

// Names of the temporary files a replace writes beside the file it replaces:
// ".<name>.<process id>.<n>.tmp".

#include <filesystem>
#include <optional>
#include <string>

namespace tarvik::profile {

std::filesystem::path TempFileName(const std::filesystem::path& target, unsigned long processId,
                                   unsigned counter);

// The process id in the name of a temporary file of target; nothing for
// any other name.
std::optional<unsigned long> TempFileOwner(const std::filesystem::path& target,
                                           const std::filesystem::path& candidate);

// Removes the temporary files of target whose process is gone, as
// processAlive tells. A file that cannot be removed stays; the replace that
// follows does not depend on it.
template <typename ProcessAlive>
void RemoveStaleTempFiles(const std::filesystem::path& target, ProcessAlive processAlive) {
    std::error_code error;
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::optional<unsigned long> owner = TempFileOwner(target, it->path());
        if (owner && !processAlive(*owner)) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

}  // namespace tarvik::profile
