#pragma once

// Finding and setting values in the content of a private-profile file, with
// the line rules of ProfileLines.h.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvik::profile {

struct ProfileEntry {
    std::string section;
    std::string key;
    std::string value;
};

// The value of key in section as a reader gets it (see ReadableValue), or
// nothing when the section or key is missing. Of repeated keys the first one
// counts.
std::optional<std::string_view> FindProfileValue(std::string_view content, std::string_view section,
                                                 std::string_view key);

// Whether a section, key and value (names without blanks around them) read
// back as written: no line break anywhere, a key that is not empty and holds
// no '=' nor starts with '[' or ';', a section name without ']'.
bool EntryWritable(std::string_view section, std::string_view key, std::string_view value);

// The content after setting every entry, in one pass, with the result of
// setting them one after the other: an existing key's line is rewritten in
// its place with the file's spelling of the key, a new key goes after the
// last entry of the first section of its name, a missing section is added at
// the end; every other line stays as it was. A key given twice takes its
// last value and the spelling it was first given. Lines are written with
// CRLF. The entries must be writable.
std::string UpdatedProfileContent(std::string_view content, std::span<const ProfileEntry> entries);

}  // namespace tarvik::profile
