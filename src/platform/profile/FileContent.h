#pragma once

// Whole-file reading and crash-safe replacing of the settings file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::profile {

// The bytes of the file; an empty text when there is no file at that path;
// the new content when a rewrite in place of it was cut short by a kill
// (see FinishInterruptedRewrite);
// nothing when something is there but cannot be read (a folder, no access,
// an I/O error).
std::optional<std::string> ReadFileContent(const std::filesystem::path& file);

// The file a path stands for: the path itself, or the end of its chain of
// symbolic links, also when that end does not exist yet. Nothing for a
// link that cannot be read or a chain of more than 40 links.
std::optional<std::filesystem::path> ResolveLinkTarget(const std::filesystem::path& file);

// Makes content the file's whole content, so that at any moment the file
// holds either its old or its new content, never a mixture or a truncated
// one: the content goes into a new file in the same folder
// (".<name>.<process id>.<n>.tmp"), reaches the disk, and is then renamed
// over the old file. Such temporary files left by processes that are gone
// (killed while saving) are removed first. A symbolic link is followed to
// its target (see ResolveLinkTarget), so the link stays a link and a
// missing target is created. A file that exists keeps its permission bits.
// When the folder takes no new file but the file may be written, the file
// is rewritten in place through a journal (see InPlaceRewrite.h): a kill
// then leaves the old content, or the new one once the next read has
// finished the rewrite; at any size. A read-only file (no write permission bit, or
// not writable for this user) is not replaced, for root too: the write
// fails as writing into it would. Returns false when the file was not
// written.
bool ReplaceFileContent(const std::filesystem::path& file, std::string_view content);

}  // namespace tarvik::profile
