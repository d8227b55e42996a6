#include "loglayout/EastAsianWidth.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tarvik {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// The blocks whose characters are East Asian Wide or Fullwidth, in order.
constexpr std::array kWideRanges{
    Range{0x1100, 0x115F},    // Hangul Jamo initial consonants
    Range{0x231A, 0x231B},    // watch, hourglass
    Range{0x2329, 0x232A},    // angle brackets
    Range{0x23E9, 0x23EC},    // emoji media controls
    Range{0x23F0, 0x23F0},    // alarm clock
    Range{0x23F3, 0x23F3},    // hourglass with flowing sand
    Range{0x25FD, 0x25FE},    // medium small squares
    Range{0x2614, 0x2615},    // umbrella, hot beverage
    Range{0x2648, 0x2653},    // zodiac
    Range{0x26A1, 0x26A1},    // high voltage
    Range{0x26AA, 0x26AB},    // medium circles
    Range{0x26BD, 0x26BE},    // soccer ball, baseball
    Range{0x26C4, 0x26C5},    // snowman, sun behind cloud
    Range{0x26D4, 0x26D4},    // no entry
    Range{0x26EA, 0x26EA},    // church
    Range{0x26F2, 0x26F5},    // fountain .. sailboat
    Range{0x26FA, 0x26FD},    // tent .. fuel pump
    Range{0x2705, 0x2705},    // check mark button
    Range{0x270A, 0x270B},    // raised fists
    Range{0x2728, 0x2728},    // sparkles
    Range{0x274C, 0x274C},    // cross mark
    Range{0x2753, 0x2755},    // question and exclamation marks
    Range{0x2757, 0x2757},    // exclamation mark
    Range{0x2795, 0x2797},    // heavy plus, minus, division
    Range{0x27B0, 0x27B0},    // curly loop
    Range{0x27BF, 0x27BF},    // double curly loop
    Range{0x2B1B, 0x2B1C},    // large squares
    Range{0x2B50, 0x2B50},    // star
    Range{0x2B55, 0x2B55},    // large circle
    Range{0x2E80, 0x303E},    // CJK radicals, Kangxi, CJK symbols and punctuation
    Range{0x3041, 0x33FF},    // kana, Bopomofo, Hangul compatibility Jamo, CJK compatibility
    Range{0x3400, 0x4DBF},    // CJK extension A
    Range{0x4E00, 0x9FFF},    // CJK unified ideographs
    Range{0xA000, 0xA4CF},    // Yi
    Range{0xA960, 0xA97F},    // Hangul Jamo extended A
    Range{0xAC00, 0xD7A3},    // Hangul syllables
    Range{0xF900, 0xFAFF},    // CJK compatibility ideographs
    Range{0xFE10, 0xFE19},    // vertical forms
    Range{0xFE30, 0xFE6F},    // CJK compatibility forms, small form variants
    Range{0xFF00, 0xFF60},    // fullwidth forms (the half-width katakana follow)
    Range{0xFFE0, 0xFFE6},    // fullwidth signs
    Range{0x16FE0, 0x18AFF},  // ideographic symbols, Tangut
    Range{0x1B000, 0x1B2FF},  // kana supplement and extensions, Nushu
    Range{0x1F004, 0x1F004},  // mahjong tile red dragon
    Range{0x1F0CF, 0x1F0CF},  // playing card black joker
    Range{0x1F18E, 0x1F18E},  // AB button
    Range{0x1F191, 0x1F19A},  // squared words
    Range{0x1F200, 0x1F2FF},  // enclosed ideographic supplement
    Range{0x1F300, 0x1F64F},  // pictographs, emoticons
    Range{0x1F680, 0x1F6FF},  // transport and map symbols
    Range{0x1F7E0, 0x1F7EB},  // large coloured circles and squares
    Range{0x1F90C, 0x1F9FF},  // supplemental symbols and pictographs
    Range{0x1FA70, 0x1FAFF},  // symbols and pictographs extended A
    Range{0x20000, 0x2FFFD},  // CJK extensions B..F, compatibility supplement
    Range{0x30000, 0x3FFFD},  // CJK extensions G, H
};

constexpr bool RangesInOrder() {
    for (std::size_t i = 1; i < kWideRanges.size(); ++i)
        if (kWideRanges[i - 1].last >= kWideRanges[i].first) return false;
    return true;
}
static_assert(RangesInOrder(), "the wide ranges are sorted and do not overlap");

bool InWideRange(char32_t character) {
    const auto after =
        std::upper_bound(kWideRanges.begin(), kWideRanges.end(), character,
                         [](char32_t c, const Range& range) { return c < range.first; });
    return after != kWideRanges.begin() && character <= after[-1].last;
}

// The Basic Multilingual Plane by bit, looked up in the layout's inner loop.
class BmpWidths {
  public:
    static const BmpWidths& Get() {
        static const BmpWidths widths;
        return widths;
    }
    bool Wide(char32_t character) const {
        return ((bits_[character >> 6] >> (character & 63)) & 1) != 0;
    }

  private:
    BmpWidths() {
        for (char32_t c = 0; c < 0x10000; ++c)
            if (InWideRange(c)) bits_[c >> 6] |= std::uint64_t{1} << (c & 63);
    }
    std::array<std::uint64_t, 0x10000 / 64> bits_{};
};

}  // namespace

bool IsWideCharacter(char32_t character) {
    if (character < 0x1100) return false;
    if (character < 0x10000) return BmpWidths::Get().Wide(character);
    return InWideRange(character);
}

}  // namespace tarvik
