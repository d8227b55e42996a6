#pragma once

// What the find bar looks for: a byte sequence, written as a send text, so
// that any byte can be found exactly with the syntax the user already knows.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/codepage/TextEncoding.h"

namespace tarvik {

struct SearchPattern {
    std::vector<std::uint8_t> bytes;
    // False: ASCII letters match in either case; other bytes match exactly.
    bool matchCase = true;
};

// The pattern a find text stands for: typed characters in `encoding`, escapes
// as in a send text. Throws std::runtime_error with the encoder's or the
// send-text parser's own message when the text cannot be encoded or parsed.
SearchPattern ParseSearchPattern(TextEncoding encoding, std::string_view utf8, bool matchCase);

}  // namespace tarvik
