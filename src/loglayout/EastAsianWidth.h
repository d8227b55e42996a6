#pragma once

// How many columns a character takes in the log view's grid of half-width
// columns.

namespace tarvik {

// True for the characters drawn full width (two columns): CJK ideographs,
// kana, Hangul, CJK symbols and punctuation, fullwidth forms and the common
// emoji blocks. Half-width katakana and everything else take one column.
bool IsWideCharacter(char32_t character);

}  // namespace tarvik
