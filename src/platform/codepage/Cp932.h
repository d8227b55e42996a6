#pragma once

// The program's 8-bit code page, CP932 (Shift-JIS with the Windows
// extensions), against the UTF-8 of the rest of the system.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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

namespace cp932_detail {
// Bit 0: a lead byte; bit 1: a trail byte.
inline constexpr std::array<std::uint8_t, 256> kByteRoles = [] {
    std::array<std::uint8_t, 256> roles{};
    for (std::size_t b = 0; b < roles.size(); ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        roles[b] = static_cast<std::uint8_t>((IsCp932LeadByte(byte) ? 1 : 0) |
                                             (IsCp932TrailByte(byte) ? 2 : 0));
    }
    return roles;
}();
}  // namespace cp932_detail

// True when `byte` and `next` make one double-byte character: a lead byte
// followed by a trail byte. The one rule by which everything that reads CP932
// groups its bytes; `next` is -1 when the bytes end after `byte`. By table
// and without branches, as the text mode's layout asks it for every byte.
constexpr bool IsCp932Pair(std::uint8_t byte, int next) {
    using cp932_detail::kByteRoles;
    return next >= 0 &&
           (kByteRoles[byte] & (kByteRoles[static_cast<std::uint8_t>(next)] >> 1) & 1) != 0;
}

// The number of bytes, 1 or 2, of the character at the start of bytes
// (which must not be empty).
inline std::size_t Cp932CharacterSize(std::span<const std::uint8_t> bytes) {
    return IsCp932Pair(bytes[0], bytes.size() >= 2 ? bytes[1] : -1) ? 2 : 1;
}
inline std::size_t Cp932CharacterSize(std::string_view bytes) {
    return Cp932CharacterSize(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace tarvik
