#include "sendtext/SendText.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace tarvik {
namespace {

constexpr char kEscape = '\\';
constexpr const char* kInvalidSendFormat = "invalid send format.";
constexpr const char* kInvalidFormatCharacter = "invalid format character";

std::optional<std::uint8_t> HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    return std::nullopt;
}

// The value of the hexadecimal digit at pos; a missing byte is no digit.
std::uint8_t HexDigitAt(std::string_view text, std::size_t pos) {
    const std::optional<std::uint8_t> value =
        pos < text.size() ? HexDigitValue(text[pos]) : std::nullopt;
    if (!value) throw std::runtime_error(kInvalidFormatCharacter);
    return *value;
}

// Appends the byte of the escape whose backslash is at pos and returns the
// number of text bytes it takes. A backslash at the end of the text has no
// byte after it, which matches none of the escapes. Of a hexadecimal escape
// the high digit is checked before the low one is looked at.
std::size_t AppendEscape(std::string_view text, std::size_t pos, std::vector<std::uint8_t>& bytes) {
    if (pos + 1 >= text.size()) throw std::runtime_error(kInvalidSendFormat);
    switch (text[pos + 1]) {
        case 'r':
        case 'R':
            bytes.push_back(0x0D);
            return 2;
        case 'n':
        case 'N':
            bytes.push_back(0x0A);
            return 2;
        case kEscape:
            bytes.push_back(0x5C);
            return 2;
        case 'x':
        case 'X': {
            const std::uint8_t high = HexDigitAt(text, pos + 2);
            const std::uint8_t low = HexDigitAt(text, pos + 3);
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
            return 4;
        }
        default:
            throw std::runtime_error(kInvalidSendFormat);
    }
}

}  // namespace

std::vector<std::uint8_t> ParseSendText(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t escape = std::min(text.find(kEscape, pos), text.size());
        bytes.insert(bytes.end(), text.begin() + static_cast<std::ptrdiff_t>(pos),
                     text.begin() + static_cast<std::ptrdiff_t>(escape));
        pos = escape;
        if (pos < text.size()) pos += AppendEscape(text, pos, bytes);
    }
    return bytes;
}

}  // namespace tarvik
