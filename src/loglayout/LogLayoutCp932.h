#pragma once

// Text mode reads the log as CP932: one or two bytes make a character, a
// double-byte character is full width (two columns), everything else half width
// (one column), and a CR LF pair breaks the row. The structure follows from the
// bytes alone; the Unicode character is looked up only for what is shown.

#include <array>
#include <cstdint>

#include "platform/codepage/Cp932.h"

namespace tarvik {

// One unit of text: a character, or the two bytes CR LF (in every encoding
// of the text mode; CP932 characters take one or two bytes, others up to 4).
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

// What a byte means for the layout, by table for the fast scan: most bytes are
// one half-width character on their own; a lead byte or CR needs the next byte.
enum TextByteKind : std::uint8_t { kSingleByte, kLeadByte, kCarriageReturn };
const std::array<TextByteKind, 256>& TextByteKinds();

// The unit that starts with a byte of `kind`; `next` is the byte after it, or
// -1 when there is none (a lead byte or CR at the end then stands alone).
constexpr TextUnit ClassifyTextUnit(TextByteKind kind, int next) {
    if (kind == kLeadByte && next >= 0 && IsCp932TrailByte(static_cast<std::uint8_t>(next)))
        return {2, 2, false};
    if (kind == kCarriageReturn && next == 0x0A) return {2, 0, true};
    return {1, 1, false};
}

// True when what `byte` starts depends on the byte after it (a lead byte or CR).
inline bool TextUnitNeedsNext(std::uint8_t byte) {
    return TextByteKinds()[byte] != kSingleByte;
}

inline TextUnit ClassifyTextUnit(std::uint8_t byte, int next) {
    return ClassifyTextUnit(TextByteKinds()[byte], next);
}

// The character of a unit that is not a line break.
TextChar DecodeTextUnit(std::uint8_t byte, int next);

}  // namespace tarvik
