#pragma once

// Private-profile (INI) files with the rules of the Windows functions of the
// same names. Texts are stored as raw 8-bit bytes.
//
// A line "[name]" opens a section; a line "key=value" in a section holds one
// value. Section and key names match without regard to ASCII case, blanks
// (space, tab) around names and values are dropped, lines starting with ';'
// are comments. Lines end in CRLF or LF when read, and are written with CRLF.

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvik {

// The value of key in section, or deflt when the file, section or key is
// missing or the file cannot be read. Of repeated keys the first one counts.
// One enclosing pair of single or double quotes is dropped and the value is
// cut to 2047 bytes. Never fails.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view deflt, const std::filesystem::path& file);

// Sets key in section to value: an existing key's line is rewritten in its
// place, a new key goes after the last entry of its section, a new section
// at the end of the file, a missing file is created. Every other line stays
// as it was. The file is replaced as a whole (see ReplaceFileContent), so a
// failed or interrupted write leaves the old file. Returns false when the
// file could not be written, and also for names or a value that would not
// read back as written: a line break anywhere, an empty key name, '=' in the
// key or a key starting with '[' or ';', ']' in the section name.
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file);

}  // namespace tarvik
