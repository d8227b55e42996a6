#include "platform/profile/IniFile.h"

#include <system_error>
#include <utility>

#include "platform/profile/PrivateProfile.h"
#include "platform/profile/ProfileInteger.h"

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

std::string TIniFile::ReadString(std::string_view section, std::string_view ident,
                                 std::string_view deflt) const {
    return GetPrivateProfileString(section, ident, deflt, fileName_);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view ident, int deflt) const {
    return ParseProfileInteger(ReadString(section, ident, "")).value_or(deflt);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool deflt) const {
    return ReadInteger(section, ident, deflt ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view ident,
                           std::string_view value) {
    if (!WritePrivateProfileString(section, ident, value, fileName_)) {
        throw EIniFileException(FullPathText(fileName_) + " に書き込めません");
    }
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, int value) {
    WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

}  // namespace tarvik
