/*
 * Checks how typed text with backslash escapes becomes the bytes to send. Tables of good and bad
 * texts feed two parameterised tests, one comparing the bytes and one the message of the
 * exception, while two loops try every hex pair and every byte after a backslash. ParseSendText
 * works on bytes and not on characters, so the trail byte 0x5C of a Shift-JIS character starts an
 * escape like a typed backslash. The control texts are run through the same function to show that
 * they yield their bytes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sendtext/ControlTexts.h"
#include "sendtext/SendText.h"

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The text is a view with a length, so it can hold a zero byte. The views point at string
// literals, which last as long as the program.
struct ParseCase {
    std::string_view text;
    Bytes bytes;
};

class ParseSendTextOk : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseSendTextOk, YieldsTheBytes) {
    EXPECT_EQ(ParseSendText(GetParam().text), GetParam().bytes) << "text: " << GetParam().text;
}

using namespace std::string_view_literals;

// \x takes exactly two digits, so \x123 gives 12 and then the character 3 (0x33). A doubled
// backslash is used up as a pair, so in \\x41 the x41 after it is plain text: 5C 78 34 31. The sv
// suffix is needed where the text has a zero byte, as a plain literal would end there.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseSendTextOk,
    testing::Values(ParseCase{"", {}}, ParseCase{"ABC", {0x41, 0x42, 0x43}},
                    ParseCase{" a ~!", {0x20, 0x61, 0x20, 0x7E, 0x21}},
                    ParseCase{"AT\\r\\n", {0x41, 0x54, 0x0D, 0x0A}},
                    ParseCase{"AT\\R\\N", {0x41, 0x54, 0x0D, 0x0A}}, ParseCase{"\\x4A", {0x4A}},
                    ParseCase{"\\x4a", {0x4A}}, ParseCase{"\\X4a", {0x4A}},
                    ParseCase{"\\X4A", {0x4A}}, ParseCase{"\\x00", {0x00}},
                    ParseCase{"\\xff", {0xFF}}, ParseCase{"\\xFf", {0xFF}},
                    ParseCase{"\\x123", {0x12, 0x33}}, ParseCase{"\\\\", {0x5C}},
                    ParseCase{"\\\\x41", {0x5C, 0x78, 0x34, 0x31}},
                    ParseCase{"\\\\\\\\", {0x5C, 0x5C}}, ParseCase{"a\\x00b", {0x61, 0x00, 0x62}},
                    // A zero byte in the text is an ordinary byte.
                    ParseCase{"a\0b"sv, {0x61, 0x00, 0x62}},
                    // Bytes above 0x7F pass unchanged, Shift-JIS lead bytes included.
                    ParseCase{"\x82\xA0\xFF", {0x82, 0xA0, 0xFF}},
                    // "ソn": the trail byte 0x5C of ソ starts the escape \n.
                    ParseCase{"\x83\x5Cn", {0x83, 0x0A}},
                    // The bytes of 表 written as escapes go out unchanged.
                    ParseCase{"\\x95\\x5c", {0x95, 0x5C}}));

// A text that must be refused and the complete message expected for it.
struct FailCase {
    std::string_view text;
    std::string_view message;
};

class ParseSendTextFails : public testing::TestWithParam<FailCase> {};

TEST_P(ParseSendTextFails, WithItsText) {
    try {
        // The result is kept so that a text accepted by mistake is reported with the number of
        // bytes it gave.
        const Bytes bytes = ParseSendText(GetParam().text);
        ADD_FAILURE() << "no failure for \"" << GetParam().text << "\", got " << bytes.size()
                      << " bytes";
    } catch (const std::runtime_error& e) {
        // Compares the whole message as text; comparing the char pointers would test addresses.
        EXPECT_EQ(std::string_view(e.what()), GetParam().message) << "text: " << GetParam().text;
    }
}

// For a backslash at the end of the text or before a byte that starts no escape.
constexpr std::string_view kSendFormat = "invalid send format.";
// For \x without two hex digits after it, whether they are missing or wrong.
constexpr std::string_view kFormatCharacter = "invalid format character";

// Three backslashes fail because the first two form a pair and the third stands alone. The sv text
// is a backslash followed by a zero byte; without the suffix it would repeat the case of the lone
// backslash.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseSendTextFails,
    testing::Values(FailCase{"\\", kSendFormat}, FailCase{"AB\\", kSendFormat},
                    FailCase{"\\t", kSendFormat}, FailCase{"\\0", kSendFormat},
                    FailCase{"\\a", kSendFormat}, FailCase{"\\ ", kSendFormat},
                    FailCase{"ABC\\q", kSendFormat}, FailCase{"\\\\\\", kSendFormat},
                    FailCase{"\\\0"sv, kSendFormat},
                    // "表示": the trail byte 0x5C of 表 is followed by 0x8E.
                    FailCase{"\x95\x5C\x8E\xA6", kSendFormat}, FailCase{"\\x", kFormatCharacter},
                    FailCase{"\\X", kFormatCharacter}, FailCase{"\\x4", kFormatCharacter},
                    FailCase{"\\xG1", kFormatCharacter}, FailCase{"\\x1G", kFormatCharacter},
                    FailCase{"\\x 1", kFormatCharacter}, FailCase{"\\x1 ", kFormatCharacter},
                    FailCase{"\\x-1", kFormatCharacter}, FailCase{"ok\\x4", kFormatCharacter},
                    // The high digit fails first: its text wins over a bad escape after it.
                    FailCase{"\\xG\\q", kFormatCharacter},
                    // The first failing escape decides the text.
                    FailCase{"\\q\\xG1", kSendFormat}, FailCase{"\\x1G\\q", kFormatCharacter}));

// The two arrays run parallel to kControlTexts, whose size sets the loop, so an entry added there
// needs one in both of them.
TEST(ControlTexts, EachTextYieldsItsOneByteInTagOrder) {
    const std::uint8_t expected[] = {0x02, 0x03, 0x04, 0x05, 0x06, 0x15, 0x0D, 0x0A};
    const std::string_view captions[] = {"STX", "ETX", "EOT", "ENQ", "ACK", "NAK", "CR", "LF"};
    for (std::size_t i = 0; i < kControlTexts.size(); ++i) {
        SCOPED_TRACE(kControlTexts[i].caption);
        EXPECT_EQ(kControlTexts[i].caption, captions[i]);
        // Four characters that give one byte can only be \x with two digits, so CR and LF are
        // stored in that form too, not as \r and \n.
        EXPECT_EQ(kControlTexts[i].text.size(), 4u);
        EXPECT_EQ(ParseSendText(kControlTexts[i].text), Bytes{expected[i]});
    }
}

TEST(ParseSendText, EveryHexPairYieldsItsByte) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    // Splits the value into two digits: 74 gives 74 / 16 = 4 and 74 % 16 = 10, so the texts are
    // \x4a and \X4A.
    for (int value = 0; value < 256; ++value) {
        const char high = kDigits[static_cast<std::size_t>(value / 16)];
        const char low = kDigits[static_cast<std::size_t>(value % 16)];
        const std::string lower{'\\', 'x', high, low};
        const std::string upper{'\\', 'X', static_cast<char>(std::toupper(high)),
                                static_cast<char>(std::toupper(low))};
        // The braces make a vector holding this one byte; round brackets would make a vector of
        // that many zeros.
        EXPECT_EQ(ParseSendText(lower), Bytes{static_cast<std::uint8_t>(value)}) << lower;
        EXPECT_EQ(ParseSendText(upper), Bytes{static_cast<std::uint8_t>(value)}) << upper;
    }
}

TEST(ParseSendText, OnlyRNXAndBackslashStartAnEscape) {
    for (int c = 0; c < 256; ++c) {
        // The two zeros serve as the digits \x needs, and after the other escapes they are
        // ordinary characters, so one tail suits all the known letters. For c = 0 the search below
        // finds nothing, as the view leaves out the zero that ends its literal.
        const std::string text{'\\', static_cast<char>(c), '0', '0'};
        const bool known =
            std::string_view("rRnNxX\\").find(static_cast<char>(c)) != std::string_view::npos;
        if (known) {
            EXPECT_NO_THROW(ParseSendText(text)) << "byte " << c;
        } else {
            EXPECT_THROW(ParseSendText(text), std::runtime_error) << "byte " << c;
        }
    }
}

}  // namespace
}  // namespace tarvik
