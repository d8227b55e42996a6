#pragma once

// The line grammar of private-profile files, shared by reading and writing.

#include <cstddef>
#include <string_view>

namespace tarvik::profile {

enum class LineKind {
    Blank,    // nothing but blanks
    Comment,  // first non-blank is ';'
    Section,  // "[name]", anything after the closing bracket ignored
    Entry,    // "key=value"
    Other,    // anything else: kept, never matched
};

struct ProfileLine {
    LineKind kind = LineKind::Other;
    std::string_view name;   // section or key name, blanks around it dropped
    std::string_view value;  // of an entry: the text after '=', blanks around it dropped
};

ProfileLine ClassifyLine(std::string_view line);

// The text without the blanks (space, tab) at its start and end.
std::string_view TrimBlanks(std::string_view text);

// Names match without regard to ASCII case; other bytes must be equal.
bool NamesEqual(std::string_view a, std::string_view b);

// The value a reader gets: one enclosing pair of single or double quotes
// dropped, then cut to kMaxValueSize bytes.
inline constexpr std::size_t kMaxValueSize = 2047;
std::string_view ReadableValue(std::string_view value);

// Yields the lines of a file's content without their line ends. A line ends
// at LF or at the end of the content; a CR just before either belongs to the
// line end, so CRLF and LF files read alike.
class LineSplitter {
  public:
    explicit LineSplitter(std::string_view content) : rest_(content) {}
    bool Next(std::string_view& line);

  private:
    std::string_view rest_;
};

}  // namespace tarvik::profile
