/*
 * Pairs an ASCII byte with a visible glyph: control codes keep their own text, as 0x09 with
 * U+2409, but NUL's text becomes U+2400 too.
 */
#include "loglayout/TextUnit.h"

namespace tarvik {

namespace {

constexpr char16_t kControlPictures = u'\u2400';  // U+2400 + control code
constexpr char16_t kDeletePicture = u'\u2421';

}  // namespace

TextChar AsciiTextChar(std::uint8_t byte) {
    if (byte == 0x00) return {kControlPictures, kControlPictures};
    if (byte < 0x20) return {byte, static_cast<char32_t>(kControlPictures + byte)};
    if (byte == 0x7F) return {byte, kDeletePicture};
    return {byte, byte};
}

}  // namespace tarvik
