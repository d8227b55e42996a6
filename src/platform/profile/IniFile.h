#pragma once

// A settings file read and written key by key through the private-profile
// functions.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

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

    // Reading never fails: a missing file, section or key, or a value that
    // does not convert, gives the default.
    std::string ReadString(std::string_view section, std::string_view ident,
                           std::string_view deflt) const;
    int ReadInteger(std::string_view section, std::string_view ident, int deflt) const;
    // Any integer other than 0 is true.
    bool ReadBool(std::string_view section, std::string_view ident, bool deflt) const;

    // Each write updates the file at once; a failure throws EIniFileException.
    void WriteString(std::string_view section, std::string_view ident, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view ident, int value);
    void WriteBool(std::string_view section, std::string_view ident, bool value);

  private:
    std::filesystem::path fileName_;
};

}  // namespace tarvik
