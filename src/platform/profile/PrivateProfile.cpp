#include "platform/profile/PrivateProfile.h"

#include <optional>

#include "platform/profile/FileContent.h"
#include "platform/profile/ProfileLines.h"

namespace tarvik {
namespace {

using profile::ClassifyLine;
using profile::LineKind;
using profile::LineSplitter;
using profile::NamesEqual;
using profile::ProfileLine;
using profile::TrimBlanks;

constexpr std::string_view kLineEnd = "\r\n";

std::optional<std::string_view> FindValue(std::string_view content, std::string_view section,
                                          std::string_view key) {
    LineSplitter lines(content);
    bool inSection = false;
    for (std::string_view text; lines.Next(text);) {
        const ProfileLine line = ClassifyLine(text);
        if (line.kind == LineKind::Section) {
            inSection = NamesEqual(line.name, section);
        } else if (inSection && line.kind == LineKind::Entry && NamesEqual(line.name, key)) {
            return profile::ReadableValue(line.value);
        }
    }
    return std::nullopt;
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != text.npos;
}

// Names (already without blanks around them) and a value that read back as
// written.
bool Writable(std::string_view section, std::string_view key, std::string_view value) {
    return !HasLineBreak(section) && !HasLineBreak(key) && !HasLineBreak(value) &&
           section.find(']') == section.npos && !key.empty() && key.find('=') == key.npos &&
           key.front() != '[' && key.front() != ';';
}

// Where the key goes: the line that holds it, or else the line after which a
// new key is added: the last entry or unknown line of the first matching
// section, or that section's header, so comments and blank lines before the
// next section stay with it. No insertAfter means the section is missing.
struct Place {
    std::optional<std::size_t> keyLine;
    std::optional<std::size_t> insertAfter;
    std::string_view keyName;  // as the file spells it
};

Place FindPlace(std::string_view content, std::string_view section, std::string_view key) {
    Place place;
    LineSplitter lines(content);
    bool inSection = false;
    bool inFirstSection = false;
    std::size_t index = 0;
    for (std::string_view text; lines.Next(text); ++index) {
        const ProfileLine line = ClassifyLine(text);
        if (line.kind == LineKind::Section) {
            inSection = NamesEqual(line.name, section);
            inFirstSection = inSection && !place.insertAfter;
            if (inFirstSection) place.insertAfter = index;
        } else if (inSection && line.kind == LineKind::Entry && NamesEqual(line.name, key)) {
            place.keyLine = index;
            place.keyName = line.name;
            return place;
        } else if (inFirstSection &&
                   (line.kind == LineKind::Entry || line.kind == LineKind::Other)) {
            place.insertAfter = index;
        }
    }
    return place;
}

void AppendEntry(std::string& out, std::string_view key, std::string_view value) {
    out.append(key).append("=").append(value).append(kLineEnd);
}

std::string UpdatedContent(std::string_view content, std::string_view section, std::string_view key,
                           std::string_view value) {
    const Place place = FindPlace(content, section, key);
    std::string out;
    out.reserve(content.size() + section.size() + key.size() + value.size() + 8);
    LineSplitter lines(content);
    std::size_t index = 0;
    for (std::string_view text; lines.Next(text); ++index) {
        if (index == place.keyLine) {
            AppendEntry(out, place.keyName, value);
            continue;
        }
        out.append(text).append(kLineEnd);
        if (!place.keyLine && index == place.insertAfter) AppendEntry(out, key, value);
    }
    if (!place.insertAfter) {
        out.append("[").append(section).append("]").append(kLineEnd);
        AppendEntry(out, key, value);
    }
    return out;
}

}  // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view deflt, const std::filesystem::path& file) {
    const std::optional<std::string> content = profile::ReadFileContent(file);
    if (!content) return std::string(deflt);
    const std::optional<std::string_view> value =
        FindValue(*content, TrimBlanks(section), TrimBlanks(key));
    return std::string(value.value_or(deflt));
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file) {
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    if (!Writable(section, key, value)) return false;
    const std::optional<std::string> content = profile::ReadFileContent(file);
    if (!content) return false;
    return profile::ReplaceFileContent(file, UpdatedContent(*content, section, key, value));
}

}  // namespace tarvik
