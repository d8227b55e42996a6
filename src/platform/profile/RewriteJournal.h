#pragma once

// The journal of a rewrite in place: a copy of the new content of a file,
// kept in a folder of the user's own until the file holds it on the disk,
// so that a rewrite cut short by a kill can be finished later. The journal
// names its file and carries a checksum, so a journal that was itself cut
// short, or one of another file, is told apart from a complete one.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::profile {

// The journal's file name for target: "<name>.<hash of the full path>.rewrite".
std::filesystem::path JournalName(const std::filesystem::path& target);

// The journal's bytes for a rewrite of target with content.
std::string JournalText(const std::filesystem::path& target, std::string_view content);

// What a journal's bytes say.
struct JournalReading {
    enum class Kind {
        Complete,     // the whole new content of this target
        Incomplete,   // cut short or damaged: its rewrite never touched the target
        OtherTarget,  // a whole journal of another file
    } kind;
    std::string content;  // the new content, for a complete journal
};

JournalReading ReadJournal(std::string_view journal, const std::filesystem::path& target);

}  // namespace tarvik::profile
