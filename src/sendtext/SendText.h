#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tarvik {

// Turns a send text into the bytes it stands for. Every byte other than a
// backslash stands for itself; a backslash starts an escape: \r or \R (0x0D),
// \n or \N (0x0A), \\ (0x5C), \x or \X and exactly two hexadecimal digits.
// The scan is by bytes, so the second byte of a Shift-JIS character that
// happens to be 0x5C starts an escape too.
//
// Throws std::runtime_error with the text "invalid send format." when a
// backslash is followed by anything else or by nothing, and "invalid format
// character" when a hexadecimal digit is bad or missing. A failure yields no
// partial result.
std::vector<std::uint8_t> ParseSendText(std::string_view text);

}  // namespace tarvik
