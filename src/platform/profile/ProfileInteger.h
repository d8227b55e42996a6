#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvik {

// Reads a settings-file integer: an optional sign, then decimal digits, or
// hexadecimal digits after "0x", "0X" or "$". Decimal must fit a 32-bit
// signed integer; hexadecimal may use all 32 bits ("$FFFFFFFF" is -1).
// Anything else, an empty text included, gives nothing.
std::optional<std::int32_t> ParseProfileInteger(std::string_view text);

}  // namespace tarvik
