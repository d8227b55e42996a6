#pragma once

// Bytes of the line shown to a person: as hexadecimal pairs and as text.

#include <cstdint>
#include <span>
#include <string>

namespace tarvik::run {

// "41 54 0D"
std::string HexText(std::span<const std::uint8_t> bytes);

// The bytes decoded as CP932 into UTF-8, with every control character shown
// as its send-text escape (\r, \n, \x1B), so the line can be written back.
std::string EscapedText(std::span<const std::uint8_t> bytes);

}  // namespace tarvik::run
