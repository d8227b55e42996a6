#pragma once

#include <array>
#include <string_view>

namespace tarvik {

// The texts the eight control-character buttons insert or send: a caption
// and a four-character hexadecimal escape that ParseSendText turns into the
// one control byte.
struct ControlText {
    std::string_view caption;
    std::string_view text;
};

// In the order of the buttons' Tag, 1 to 8 (index Tag - 1).
inline constexpr std::array<ControlText, 8> kControlTexts{{
    {"STX", "\\x02"},
    {"ETX", "\\x03"},
    {"EOT", "\\x04"},
    {"ENQ", "\\x05"},
    {"ACK", "\\x06"},
    {"NAK", "\\x15"},
    {"CR", "\\x0d"},
    {"LF", "\\x0a"},
}};

}  // namespace tarvik
