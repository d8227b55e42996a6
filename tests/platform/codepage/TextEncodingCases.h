#pragma once

// Tables of text-encoding cases, shared by the unit tests and the Win32
// smoke program that runs them through the Windows code-page functions.

#include <optional>
#include <string_view>
#include <vector>

#include "platform/codepage/TextEncoding.h"

namespace tarvik::encoding_cases {

using namespace std::string_view_literals;

constexpr TextEncoding kCp932 = TextEncoding::Cp932;
constexpr TextEncoding kUtf8 = TextEncoding::Utf8;
constexpr TextEncoding kEucJp = TextEncoding::EucJp;

#define TARVIK_FFFD "\xEF\xBF\xBD"

// Bytes and the text they decode to.
struct DecodeCase {
    TextEncoding encoding;
    std::string_view bytes;
    std::string_view text;
};

// A text and its bytes, or nothing when the encoding cannot hold it.
struct EncodeCase {
    TextEncoding encoding;
    std::string_view text;
    std::optional<std::string_view> bytes;
};

// A text that cannot be encoded and the message that refuses it.
struct RefusalCase {
    TextEncoding encoding;
    std::string_view text;
    std::string_view message;
};

inline const std::vector<DecodeCase> kDecodeCases = {
    // CP932 as text mode has always shown it.
    DecodeCase{kCp932, "AT\r\n", "AT\r\n"}, DecodeCase{kCp932, "\x95\x5C\x8E\xA6", "表示"},
    DecodeCase{kCp932, "\x80\x82\xA0", TARVIK_FFFD "あ"},
    DecodeCase{kCp932, "\x85\x40z", TARVIK_FFFD "z"},
    DecodeCase{kCp932, "\x81\x20x", TARVIK_FFFD " x"}, DecodeCase{kCp932, "A\x82", "A" TARVIK_FFFD},
    // UTF-8: one to four bytes.
    DecodeCase{kUtf8, "", ""}, DecodeCase{kUtf8, "\0a\x7F"sv, "\0a\x7F"sv},
    DecodeCase{kUtf8, "温度 23℃\r\n", "温度 23℃\r\n"},
    DecodeCase{kUtf8, "\xC3\xA9\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", "é😀\xF4\x8F\xBF\xBF"},
    // UTF-8 that is not: each maximal start of a sequence is one U+FFFD.
    DecodeCase{kUtf8, "\x80", TARVIK_FFFD}, DecodeCase{kUtf8, "\xBF\xBF", TARVIK_FFFD TARVIK_FFFD},
    DecodeCase{kUtf8,
               "\xE6\xB8"
               "A",
               TARVIK_FFFD "A"},
    DecodeCase{kUtf8, "a\xF0\x9F\x98", "a" TARVIK_FFFD},
    DecodeCase{kUtf8, "\xF0\x9F\x98\xE6\xB8\xA9", TARVIK_FFFD "温"},
    DecodeCase{kUtf8, "\xC0\xAF", TARVIK_FFFD TARVIK_FFFD},                  // overlong '/'
    DecodeCase{kUtf8, "\xE0\x80\xAF", TARVIK_FFFD TARVIK_FFFD TARVIK_FFFD},  // overlong '/'
    DecodeCase{kUtf8, "\xED\xA0\x80", TARVIK_FFFD TARVIK_FFFD TARVIK_FFFD},  // a surrogate
    DecodeCase{kUtf8, "\xF4\x90\x80\x80",
               TARVIK_FFFD TARVIK_FFFD TARVIK_FFFD TARVIK_FFFD},  // above U+10FFFF
    DecodeCase{kUtf8, "\xF5\xFE\xFF", TARVIK_FFFD TARVIK_FFFD TARVIK_FFFD},
    // EUC-JP: JIS X 0208, half-width katakana after SS2, JIS X 0212 after SS3.
    DecodeCase{kEucJp, "\xB2\xB9\xC5\xD9\r\n", "温度\r\n"},
    DecodeCase{kEucJp, "\x8E\xB1\x8E\xDE", "ｱﾞ"}, DecodeCase{kEucJp, "\x8F\xB0\xA1x", "丂x"},
    DecodeCase{kEucJp, "\x8F\xA2\xAF", "˘"},
    // EUC-JP that is not.
    DecodeCase{kEucJp, "\x80\xFF", "\u0080" TARVIK_FFFD},  // C1 controls are single bytes
    DecodeCase{kEucJp,
               "\xB2"
               "A",
               TARVIK_FFFD "A"},
    DecodeCase{kEucJp, "\x8E\xE0", TARVIK_FFFD TARVIK_FFFD},
    DecodeCase{kEucJp,
               "\x8F\xB0"
               "A",
               TARVIK_FFFD "A"},
    DecodeCase{kEucJp, "\xA9\xA1", TARVIK_FFFD},  // an unassigned code is one U+FFFD
    DecodeCase{kEucJp, "\xC5\xD9\xB2", "度" TARVIK_FFFD},
    DecodeCase{kEucJp, "\xC5\xD9\x8F\xB0", "度" TARVIK_FFFD}};

inline const std::vector<EncodeCase> kEncodeCases = {
    EncodeCase{kCp932, "表\\x41", "\x95\x5C\\x41"}, EncodeCase{kCp932, "€", std::nullopt},
    EncodeCase{kUtf8, "", ""}, EncodeCase{kUtf8, "温度\\r\\n", "\xE6\xB8\xA9\xE5\xBA\xA6\\r\\n"},
    EncodeCase{kUtf8, "😀€한", "\xF0\x9F\x98\x80\xE2\x82\xAC\xED\x95\x9C"},
    EncodeCase{kUtf8, "a\xFF", std::nullopt}, EncodeCase{kUtf8, "\xE6\xB8", std::nullopt},
    EncodeCase{kEucJp, "温度\\n", "\xB2\xB9\xC5\xD9\\n"}, EncodeCase{kEucJp, "ｱ", "\x8E\xB1"},
    EncodeCase{kEucJp, "丂", "\x8F\xB0\xA1"},  // JIS X 0212
    // No code in EUC-JP: refused, never a '?'.
    EncodeCase{kEucJp, "€", std::nullopt}, EncodeCase{kEucJp, "😀", std::nullopt},
    EncodeCase{kEucJp, "a한", std::nullopt}};

inline const std::vector<RefusalCase> kRefusalCases = {
    RefusalCase{kCp932, "a€b😀", "「€」(U+20AC) は CP932 (シフトJIS) で表せない文字です"},
    RefusalCase{kCp932, "表😀", "「😀」(U+1F600) は CP932 (シフトJIS) で表せない文字です"},
    RefusalCase{kEucJp, "温度①", "「①」(U+2460) は EUC-JP で表せない文字です"},
    RefusalCase{kUtf8, "ab\xE6\xB8", "テキストを UTF-8 に変換できません"}};

#undef TARVIK_FFFD

}  // namespace tarvik::encoding_cases
