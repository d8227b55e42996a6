/*
 * Holds the helpers that need no particular layout: UTF-16 encoding and the search from a text
 * offset back to a log byte.
 */
#include "loglayout/LogLayout.h"

namespace tarvik {

void AppendUtf16(std::u16string& text, char32_t character) {
    if (character < 0x10000) {
        text.push_back(static_cast<char16_t>(character));
        return;
    }
    // For U+1F600 this is 0xF600: the upper ten bits give 0xD83D, the lower ten 0xDE00.
    const char32_t above = character - 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (above >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (above & 0x3FF)));
}

std::uint64_t ByteAtOffset(const LogLayout& layout, std::uint64_t offset, std::uint64_t byteCount) {
    // The first byte whose offset is at least `offset` lies in [low, high].
    std::uint64_t low = 0;
    // byteCount itself is the answer when every byte shows before `offset`.
    std::uint64_t high = byteCount;
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (layout.OffsetOfByte(middle) >= offset) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

}  // namespace tarvik
