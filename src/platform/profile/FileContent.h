#pragma once

// Whole-file reading and crash-safe replacing of the settings file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::profile {

// The bytes of the file; an empty text when there is no file at that path;
// nothing when something is there but cannot be read (a folder, no access,
// an I/O error).
std::optional<std::string> ReadFileContent(const std::filesystem::path& file);

// Makes content the file's whole content, so that at any moment the file
// holds either its old or its new content, never a mixture or a truncated
// one: the content goes into a new file in the same folder, reaches the disk,
// and is then renamed over the old file. A symbolic link is followed, so the
// file it points to is replaced. A file that exists keeps its permission
// bits. A read-only file (no write permission bit, or not writable for this
// user) is not replaced, for root too: the write fails as writing into it
// would. Returns false when the file was not replaced.
bool ReplaceFileContent(const std::filesystem::path& file, std::string_view content);

}  // namespace tarvik::profile
