/*
 * Answers reads of a settings file from a cached copy of its text and gathers writes in a list
 * until they go into the file together. A read looks through the gathered writes first and then
 * the cached text, with the same value rules for both. UpdateFile does not build on the cached
 * copy: it works on a fresh read, makes the result the new cache and empties the list.
 */
#include "platform/profile/IniFile.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/profile/FileContent.h"
#include "platform/profile/ProfileInteger.h"
#include "platform/profile/ProfileLines.h"

namespace tarvik {
namespace {

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::string FullPathText(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return Utf8(error ? path : full);
}

}  // namespace

TIniFile::TIniFile(std::filesystem::path fileName) : fileName_(std::move(fileName)) {}

const std::string& TIniFile::Content() const {
    // A failed read is cached as empty text, so it is not tried again on the next call.
    if (!content_) content_ = profile::ReadFileContent(fileName_).value_or(std::string());
    return *content_;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident,
                                 std::string_view deflt) const {
    section = profile::TrimBlanks(section);
    ident = profile::TrimBlanks(ident);
    // The last write of the key wins, as it will in the file.
    const auto written = std::find_if(writes_.rbegin(), writes_.rend(), [&](const auto& entry) {
        return profile::NamesEqual(entry.section, section) && profile::NamesEqual(entry.key, ident);
    });
    if (written != writes_.rend()) {
        // The kept value is still as the caller gave it. Trimming and ReadableValue bring it to
        // what FindProfileValue would return: a blank followed by "a b" in double quotes reads as
        // a b.
        return std::string(profile::ReadableValue(profile::TrimBlanks(written->value)));
    }
    return std::string(profile::FindProfileValue(Content(), section, ident).value_or(deflt));
}

int TIniFile::ReadInteger(std::string_view section, std::string_view ident, int deflt) const {
    // The empty default never parses, so a missing key and text such as "12x" both end at deflt,
    // while "$10" gives 16.
    return ParseProfileInteger(ReadString(section, ident, "")).value_or(deflt);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool deflt) const {
    return ReadInteger(section, ident, deflt ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view ident,
                           std::string_view value) {
    profile::ProfileEntry entry{std::string(profile::TrimBlanks(section)),
                                std::string(profile::TrimBlanks(ident)), std::string(value)};
    // Checked before the entry is kept, because UpdatedProfileContent needs writable entries; a
    // refused write leaves the list as it was.
    if (!profile::EntryWritable(entry.section, entry.key, entry.value)) ThrowWriteFailure();
    writes_.push_back(std::move(entry));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, int value) {
    WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::UpdateFile() {
    // Read again so that changes which reached the file after the cache was loaded are carried
    // over.
    std::optional<std::string> current = profile::ReadFileContent(fileName_);
    if (!current) ThrowWriteFailure();
    std::string updated = profile::UpdatedProfileContent(*current, writes_);
    if (!profile::ReplaceFileContent(fileName_, updated)) ThrowWriteFailure();
    // Reached only once the file is replaced. After a throw above, the cache and the kept writes
    // are unchanged, so the call can be repeated.
    content_ = std::move(updated);
    writes_.clear();
}

void TIniFile::ThrowWriteFailure() const {
    throw EIniFileException(FullPathText(fileName_) + " に書き込めません");
}

}  // namespace tarvik
