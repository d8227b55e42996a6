#pragma once

// The program's 8-bit code page, CP932 (Shift-JIS with the Windows
// extensions), against the UTF-8 of the rest of the system.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

// The CP932 bytes of a UTF-8 text, or nothing when the text holds a
// character that CP932 has no code for, or is not valid UTF-8. Nothing is
// ever replaced by '?'.
std::optional<std::string> Utf8ToCp932(std::string_view utf8);

// The UTF-8 text of CP932 bytes. A byte that starts no character, a double
// byte code with no character, and a lead byte cut off at the end each
// become one U+FFFD, so every byte of the input shows up in the output.
std::string Cp932ToUtf8(std::string_view bytes);

// The first byte of a double-byte character: 0x81 to 0x9F, 0xE0 to 0xFC.
constexpr bool IsCp932LeadByte(std::uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The second byte of a double-byte character: 0x40 to 0x7E, 0x80 to 0xFC.
constexpr bool IsCp932TrailByte(std::uint8_t b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// The number of bytes, 1 or 2, of the character at the start of bytes
// (which must not be empty): a lead byte followed by a trail byte makes two.
inline std::size_t Cp932CharacterSize(std::string_view bytes) {
    const bool pair = bytes.size() >= 2 && IsCp932LeadByte(static_cast<std::uint8_t>(bytes[0])) &&
                      IsCp932TrailByte(static_cast<std::uint8_t>(bytes[1]));
    return pair ? 2 : 1;
}

}  // namespace tarvik
