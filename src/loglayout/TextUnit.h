#pragma once

// The units the text mode lays out, in every encoding it decodes: a
// character, or the two bytes CR LF that break the row.

#include <cstdint>

namespace tarvik {

// One unit of text: a character, or the two bytes CR LF (CP932 characters
// take one or two bytes, those of the other encodings up to 4).
struct TextUnit {
    std::uint8_t bytes;
    std::uint8_t width;  // columns: 0 for CR LF, else 1 or 2
    bool lineBreak;      // CR LF

    std::uint8_t Characters() const { return lineBreak ? 2 : 1; }
};

struct TextChar {
    char32_t text;   // the character: U+FFFD for what cannot be decoded, U+2400 for NUL
    char32_t glyph;  // what is drawn: control characters as their visible symbols
};

// A byte below 0x80, as every encoding of the text mode shows it: ASCII, with
// NUL, the other C0 controls and DEL drawn as their control pictures.
TextChar AsciiTextChar(std::uint8_t byte);

}  // namespace tarvik
