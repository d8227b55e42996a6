#include "farend/CP932SampleText.h"

#include <array>
#include <cstdio>

namespace tarvik::farend {
namespace {

// Each line is chosen to exercise a decoder: kana and kanji, half-width katakana
// (single bytes 0xA1..0xDF), characters whose second byte is 0x5C (the
// backslash), and the NEC and IBM extensions only CP932 has.
constexpr std::array<std::string_view, 5> kLines = {
    // "テスト送信：日本語のテキストです。"
    "\x83\x65\x83\x58\x83\x67\x91\x97\x90\x4d\x81\x46\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65"
    "\x83\x4c\x83\x58\x83\x67\x82\xc5\x82\xb7\x81\x42",
    // "半角ｶﾀｶﾅ・全角カタカナ・ひらがな"
    "\x94\xbc\x8a\x70\xb6\xc0\xb6\xc5\x81\x45\x91\x53\x8a\x70\x83\x4a\x83\x5e\x83\x4a\x83\x69"
    "\x81\x45\x82\xd0\x82\xe7\x82\xaa\x82\xc8",
    // "表示・ソース・能力・予定（２バイト目が＼）"
    "\x95\x5c\x8e\xa6\x81\x45\x83\x5c\x81\x5b\x83\x58\x81\x45\x94\x5c\x97\xcd\x81\x45\x97\x5c"
    "\x92\xe8\x81\x69\x82\x51\x83\x6f\x83\x43\x83\x67\x96\xda\x82\xaa\x81\x5f\x81\x6a",
    // "機種依存文字：①②③㈱№～髙"
    "\x8b\x40\x8e\xed\x88\xcb\x91\xb6\x95\xb6\x8e\x9a\x81\x46\x87\x40\x87\x41\x87\x42\x87\x8a"
    "\x87\x82\x81\x60\xfb\xfc",
    "ASCII: The quick brown fox jumps over the lazy dog 0123456789",
};

}  // namespace

std::string CP932SampleBlock(unsigned long long number) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "No.%06llu ", number % 1000000ULL);
    std::string block = prefix;
    for (std::string_view line : kLines) {
        block += line;
        block += "\r\n";
    }
    return block;
}

}  // namespace tarvik::farend
