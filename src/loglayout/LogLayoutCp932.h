#pragma once

// The text mode's units in CP932 (the default encoding, and the timeline's
// text column): one or two bytes make a character, a double-byte character is
// full width (two columns), everything else half width (one column), and a CR
// LF pair breaks the row. The structure follows from the bytes alone; the
// Unicode character is looked up only for what is shown.

#include <array>
#include <cstdint>

#include "loglayout/TextUnit.h"
#include "platform/codepage/Cp932.h"

namespace tarvik {

// What a byte means for the layout, by table for the fast scan: most bytes are
// one half-width character on their own; a lead byte or CR needs the next byte.
enum TextByteKind : std::uint8_t { kSingleByte, kLeadByte, kCarriageReturn };
const std::array<TextByteKind, 256>& TextByteKinds();

// The unit that starts with `byte`; `next` is the byte after it, or -1 when
// there is none (a lead byte or CR at the end then stands alone).
constexpr TextUnit ClassifyTextUnit(std::uint8_t byte, int next) {
    if (IsCp932Pair(byte, next)) return {2, 2, false};
    if (byte == 0x0D && next == 0x0A) return {2, 0, true};
    return {1, 1, false};
}

// True when what `byte` starts depends on the byte after it (a lead byte or CR).
inline bool TextUnitNeedsNext(std::uint8_t byte) {
    return TextByteKinds()[byte] != kSingleByte;
}

// The character of a unit that is not a line break.
TextChar DecodeTextUnit(std::uint8_t byte, int next);

}  // namespace tarvik
