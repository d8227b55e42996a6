/*
 * Cuts profile text into lines and sorts each line by its first non-blank character and by whether
 * it holds a ']' or '='. Names, values and lines are handed out as views into the caller's text,
 * so they last only as long as that text does.
 */
#include "platform/profile/ProfileLines.h"

#include <algorithm>

namespace tarvik::profile {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

ProfileLine ClassifyLine(std::string_view line) {
    const std::string_view text = TrimBlanks(line);
    if (text.empty()) return {LineKind::Blank, {}, {}};
    if (text.front() == ';') return {LineKind::Comment, {}, {}};
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return {LineKind::Other, {}, {}};
        // The first ']' ends the name, so "[ a ]x" gives "a" and "[]" an empty name.
        return {LineKind::Section, TrimBlanks(text.substr(1, close - 1)), {}};
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return {LineKind::Other, {}, {}};
    // Only the first '=' splits the line: "a = b=c" has the name "a" and the value "b=c".
    return {LineKind::Entry, TrimBlanks(text.substr(0, equals)),
            TrimBlanks(text.substr(equals + 1))};
}

bool NamesEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

std::string_view ReadableValue(std::string_view value) {
    // The size check keeps a lone quote from counting as both ends of a pair.
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    if (quoted) value = value.substr(1, value.size() - 2);
    return value.substr(0, kMaxValueSize);
}

bool LineSplitter::Next(std::string_view& line) {
    if (rest_.empty()) return false;
    const std::size_t end = std::min(rest_.find('\n'), rest_.size());
    line = rest_.substr(0, end);
    // The last line may lack an LF, and end + 1 would then pass the end of the text. For "a\nb"
    // the calls remove 2 bytes, then 1.
    rest_.remove_prefix(std::min(end + 1, rest_.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
}

}  // namespace tarvik::profile
