#pragma once

// Rewriting a file where it is, for a folder that takes no new file, so that
// whatever the moment of a kill the file reads as its old or its new
// content, at any size. The new content first goes into a journal (see
// RewriteJournal.h) in the user's settings folder when it exists, else in
// the user's own temporary folder, and reaches the disk there;
// only then is it written over the old content, the rest cut off and the
// file flushed, and the journal removed. A rewrite killed before its journal
// was complete never touched the file: the old content stays. One killed
// after that is finished from the journal by the next read, so the file then
// holds the new content. A journal in a temporary folder that the system
// empties at a restart keeps a rewrite whole across a kill, not across a
// power cut.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::profile {

// Makes content the whole content of target, an existing file this user may
// read and write. Rewrites of one file by several processes take turns
// where the file system keeps locks.
// False when the file was not written and keeps its old content; also when
// neither journal folder takes the journal. A write that fails half-way (a
// full disk) puts the old content back.
bool RewriteInPlace(const std::filesystem::path& target, std::string_view content);

// Finishes a rewrite of target that a killed process left, waiting for one
// that runs now: a complete journal is written into target (when this user
// may write it) and removed, a cut-short one is removed. The content of a
// complete journal, which is what target reads as; nothing when there was
// none. A journal of a target that is gone is removed unused.
std::optional<std::string> FinishInterruptedRewrite(const std::filesystem::path& target);

// Whether a journal of target is there: a rewrite runs or was cut short.
bool RewriteLeftUnfinished(const std::filesystem::path& target);

}  // namespace tarvik::profile
