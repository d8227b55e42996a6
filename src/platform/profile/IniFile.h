#pragma once

// A settings file read once and written once: the first read loads the
// whole file, writes are collected and UpdateFile puts them all into the file
// in one replace, so a failure or a kill leaves either the old or the new
// set of values.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile/ProfileUpdate.h"

namespace tarvik {

// A write to the settings file failed; the text is "<full path> に書き込めません".
class EIniFileException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TIniFile {
  public:
    explicit TIniFile(std::filesystem::path fileName);

    const std::filesystem::path& FileName() const { return fileName_; }

    // Reading never fails: a missing or unreadable file, section or key, or
    // a value that does not convert, gives the default. A value written
    // before and not yet in the file reads as it will read from the file.
    std::string ReadString(std::string_view section, std::string_view ident,
                           std::string_view deflt) const;
    int ReadInteger(std::string_view section, std::string_view ident, int deflt) const;
    // Any integer other than 0 is true.
    bool ReadBool(std::string_view section, std::string_view ident, bool deflt) const;

    // Each write is kept until UpdateFile. Names or a value that would not
    // read back as written throw EIniFileException at once.
    void WriteString(std::string_view section, std::string_view ident, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view ident, int value);
    void WriteBool(std::string_view section, std::string_view ident, bool value);

    // Reads the file as it is now and replaces it once with every kept write
    // applied (the rules of WritePrivateProfileString); a missing file is
    // created. A failure throws EIniFileException and changes nothing.
    void UpdateFile();

  private:
    const std::string& Content() const;
    [[noreturn]] void ThrowWriteFailure() const;

    std::filesystem::path fileName_;
    mutable std::optional<std::string> content_;  // loaded by the first read
    std::vector<profile::ProfileEntry> writes_;
};

}  // namespace tarvik
