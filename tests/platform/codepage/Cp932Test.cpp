#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/codepage/Cp932.h"

namespace tarvik {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string Byte(int b) {
    return std::string(1, static_cast<char>(b));
}

struct EncodeCase {
    std::string_view utf8;
    std::optional<std::string_view> cp932;
};

class Utf8ToCp932Cases : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Utf8ToCp932Cases, Encodes) {
    const std::optional<std::string> bytes = Utf8ToCp932(GetParam().utf8);
    ASSERT_EQ(bytes.has_value(), GetParam().cp932.has_value()) << GetParam().utf8;
    if (bytes) {
        EXPECT_EQ(*bytes, *GetParam().cp932) << GetParam().utf8;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8ToCp932Cases,
    ::testing::Values(EncodeCase{"", ""}, EncodeCase{"AT\\r\\n ~", "AT\\r\\n ~"},
                      EncodeCase{"a\0b"sv, "a\0b"sv},
                      // Characters whose second byte is a backslash.
                      EncodeCase{"表", "\x95\x5C"}, EncodeCase{"ソ", "\x83\x5C"},
                      EncodeCase{"能十", "\x94\x5C\x8F\x5C"}, EncodeCase{"あ", "\x82\xA0"},
                      // Half-width katakana are single bytes.
                      EncodeCase{"ｱﾞ", "\xB1\xDE"},
                      // Both wave dashes and both minus signs that Japanese input produces.
                      EncodeCase{"～", "\x81\x60"}, EncodeCase{"〜", "\x81\x60"},
                      EncodeCase{"－", "\x81\x7C"}, EncodeCase{"−", "\x81\x7C"},
                      // The yen sign is the backslash byte, as on a Japanese keyboard.
                      EncodeCase{"¥", "\x5C"},
                      // NEC and IBM extensions.
                      EncodeCase{"①㈱", "\x87\x40\x87\x8A"}, EncodeCase{"髙", "\xFB\xFC"},
                      // No code in CP932: refused, never a '?'.
                      EncodeCase{"€", std::nullopt}, EncodeCase{"a한b", std::nullopt},
                      EncodeCase{"é", std::nullopt}, EncodeCase{"😀", std::nullopt},
                      // Not UTF-8.
                      EncodeCase{"\xFF", std::nullopt}, EncodeCase{"\x82\xA0", std::nullopt},
                      EncodeCase{"abc\xE3\x81", std::nullopt}));

struct DecodeCase {
    std::string_view cp932;
    std::string_view utf8;
};

class Cp932ToUtf8Cases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Cp932ToUtf8Cases, Decodes) {
    EXPECT_EQ(Cp932ToUtf8(GetParam().cp932), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Cp932ToUtf8Cases,
    ::testing::Values(DecodeCase{"", ""}, DecodeCase{"AT\\r\\n\x7E", "AT\\r\\n~"},
                      DecodeCase{"\0\x01\x7F"sv, "\0\x01\x7F"sv},
                      DecodeCase{"\x95\x5C\x8E\xA6", "表示"}, DecodeCase{"\x83\x5Cn", "ソn"},
                      DecodeCase{"\xB1\xDE", "ｱﾞ"}, DecodeCase{"\x81\x60\x81\x7C", "～－"},
                      DecodeCase{"\x87\x40", "①"}, DecodeCase{"\xFB\xFC", "髙"},
                      // Bytes that start no character.
                      DecodeCase{"\x80", kReplacement}, DecodeCase{"\xA0", kReplacement},
                      DecodeCase{"\xFD\xFE\xFF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                      DecodeCase{"\x82\xA0\x80\x82\xA0", "あ\xEF\xBF\xBDあ"},
                      // A double-byte code with no character is one replacement.
                      DecodeCase{"\x85\x40z", "\xEF\xBF\xBDz"},
                      // A lead byte before a byte that cannot follow it: the second byte
                      // is still read as itself.
                      DecodeCase{"\x81\x20x", "\xEF\xBF\xBD x"},
                      DecodeCase{"\x82\x0D\x0A", "\xEF\xBF\xBD\r\n"},
                      // A lead byte cut off at the end.
                      DecodeCase{"A\x82", "A\xEF\xBF\xBD"}));

TEST(Cp932ToUtf8, LongTextWithBadBytesBeyondTheFirstBuffer) {
    std::string bytes;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        bytes += "\x82\xA0";
        expected += "あ";
        if (i % 1000 == 999) {
            bytes += "\x80";
            expected += kReplacement;
        }
    }
    EXPECT_EQ(Cp932ToUtf8(bytes), expected);
}

// Whatever follows a byte, neither of the two disappears: the pair decodes to
// one character, or the second byte decodes as it would alone.
TEST(Cp932ToUtf8, NoByteIsDropped) {
    for (int first = 0; first < 256; ++first) {
        const std::string alone = Cp932ToUtf8(Byte(first));
        EXPECT_FALSE(alone.empty()) << first;
        for (int second = 0; second < 256; ++second) {
            const std::string pair = Cp932ToUtf8(Byte(first) + Byte(second));
            const std::string secondAlone = Cp932ToUtf8(Byte(second));
            const bool separate = pair == alone + secondAlone;
            const bool oneCharacter = IsCp932Pair(static_cast<std::uint8_t>(first), second);
            EXPECT_TRUE(separate || oneCharacter) << first << " " << second;
        }
    }
}

TEST(Cp932, LeadByteRanges) {
    for (int b = 0; b < 256; ++b) {
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(IsCp932LeadByte(static_cast<std::uint8_t>(b)), lead) << b;
        // A byte that iconv pairs with a following 0x40 or 0x9F into one
        // character is a lead byte.
        for (int trail : {0x40, 0x9F}) {
            const std::string pair = Cp932ToUtf8(Byte(b) + Byte(trail));
            if (pair != Cp932ToUtf8(Byte(b)) + Cp932ToUtf8(Byte(trail)) && pair != kReplacement) {
                EXPECT_TRUE(lead) << b;
            }
        }
    }
    EXPECT_EQ(Cp932CharacterSize("\x95\x5C"), 2u);
    EXPECT_EQ(Cp932CharacterSize("\x95"), 1u);
    EXPECT_EQ(Cp932CharacterSize("\x95\x20"), 1u);
    EXPECT_EQ(Cp932CharacterSize("A\x95"), 1u);
}

// Every double-byte code that decodes comes back to a code of the same
// character (CP932 has duplicates, so not always the same bytes).
TEST(Cp932, DecodedTextEncodesBackToTheSameCharacters) {
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsCp932LeadByte(static_cast<std::uint8_t>(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string code = Byte(lead) + Byte(trail);
            const std::string text = Cp932ToUtf8(code);
            if (text.find(kReplacement) != std::string::npos) continue;
            const std::optional<std::string> back = Utf8ToCp932(text);
            ASSERT_TRUE(back.has_value()) << lead << " " << trail;
            EXPECT_EQ(Cp932ToUtf8(*back), text) << lead << " " << trail;
        }
    }
}

}  // namespace
}  // namespace tarvik
