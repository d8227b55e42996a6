/*
 * Reads or sets a single value, loading the file anew on each call and keeping nothing in between.
 * Both functions trim the names first, since FindProfileValue and EntryWritable compare or check
 * them as given.
 */
#include "platform/profile/PrivateProfile.h"

#include <optional>

#include "platform/profile/FileContent.h"
#include "platform/profile/ProfileLines.h"
#include "platform/profile/ProfileUpdate.h"

namespace tarvik {

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view deflt, const std::filesystem::path& file) {
    const std::optional<std::string> content = profile::ReadFileContent(file);
    if (!content) return std::string(deflt);
    const std::optional<std::string_view> value =
        profile::FindProfileValue(*content, profile::TrimBlanks(section), profile::TrimBlanks(key));
    // The value found is a view into content, so it is copied before content goes out of scope.
    return std::string(value.value_or(deflt));
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file) {
    const profile::ProfileEntry entry{std::string(profile::TrimBlanks(section)),
                                      std::string(profile::TrimBlanks(key)), std::string(value)};
    if (!profile::EntryWritable(entry.section, entry.key, entry.value)) return false;
    const std::optional<std::string> content = profile::ReadFileContent(file);
    // Going on with empty text after a failed read would replace the whole file with this one
    // entry.
    if (!content) return false;
    return profile::ReplaceFileContent(file, profile::UpdatedProfileContent(*content, {&entry, 1}));
}

}  // namespace tarvik
