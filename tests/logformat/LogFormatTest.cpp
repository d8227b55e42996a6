/*
 * Checks how received bytes are rendered in the hex, character and text modes. HexOf and
 * ExpectedCharacterToken build the expected token of a byte, and the tests compare LogToken with
 * them byte by byte, then FormatLogEntry with the tokens joined in order. AppendLogEntry is held
 * to the same result: an entry added in pieces must read like one rendered whole.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "logformat/LogFormat.h"

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string HexOf(int byte) {
    // Two hex digits, a space and the terminating zero take four of the eight chars for a byte
    // value.
    char text[8];
    std::snprintf(text, sizeof text, "%02X ", byte);
    return text;
}

// The character-mode token of every byte, written out independently of the
// renderer's own tables.
std::string ExpectedCharacterToken(int byte) {
    static const char* const kNames[32] = {
        "[NULL] ", "[SOH] ", "[STX] ", "[ETX] ", "[EOT] ", "[ENQ] ", "[ACK] ", "[BEL] ",
        "[BS] ",   "[HT] ",  "[LF] ",  "[VT] ",  "[FF] ",  "[CR] ",  "[SO] ",  "[SI] ",
        "[DLE] ",  "[DC1] ", "[DC2] ", "[DC3] ", "[DC4] ", "[NAK] ", "[SYN] ", "[ETB] ",
        "[CAN] ",  "[EM] ",  "[SUB] ", "[ESC] ", "[FS] ",  "[GS] ",  "[RS] ",  "[US] "};
    if (byte < 0x20) return kNames[byte];
    if (byte == 0x20) return "[SP] ";
    // The braces make a string of two characters, so 0x41 gives "A ". 0x7F fails this test and
    // falls through to hex as "7F ".
    if (byte < 0x7F) return {static_cast<char>(byte), ' '};
    return HexOf(byte);
}

Bytes AllBytes() {
    Bytes bytes;
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
    return bytes;
}

TEST(LogToken, EveryByteInHexAndCharacterMode) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        EXPECT_EQ(LogToken(byte, dmHex), HexOf(b)) << "byte " << b;
        EXPECT_EQ(LogToken(byte, dmCharacter), ExpectedCharacterToken(b)) << "byte " << b;
        // Count and character are given separately so that byte 0 expects a string of length one;
        // built from a C string it would be empty.
        EXPECT_EQ(LogToken(byte, dmText), std::string(1, static_cast<char>(byte))) << "byte " << b;
    }
}

TEST(FormatLogEntry, AllBytesRenderAsTheirTokensInOrder) {
    std::string hex;
    std::string character;
    for (int b = 0; b < 256; ++b) {
        hex += HexOf(b);
        character += ExpectedCharacterToken(b);
    }
    const Bytes bytes = AllBytes();
    EXPECT_EQ(FormatLogEntry(bytes, dmHex), hex);
    EXPECT_EQ(FormatLogEntry(bytes, dmCharacter), character);
    const std::string text = FormatLogEntry(bytes, dmText);
    // Converted back to bytes, the text must equal the input, including the zero at its start and
    // the values above 0x7F.
    EXPECT_EQ(Bytes(text.begin(), text.end()), bytes);
}

struct RenderCase {
    // The rendering is a string_view because it carries its own length and can hold a zero byte.
    Bytes entry;
    TLogDisplayMode mode;
    std::string_view rendering;
};

class FormatLogEntryCases : public testing::TestWithParam<RenderCase> {};

TEST_P(FormatLogEntryCases, RendersExactly) {
    const RenderCase& c = GetParam();
    EXPECT_EQ(FormatLogEntry(c.entry, c.mode), c.rendering);
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    Examples, FormatLogEntryCases,
    testing::Values(RenderCase{{0x41, 0x20, 0x0D, 0x0A, 0x00, 0x7F, 0x80, 0xFF},
                               dmCharacter,
                               "A [SP] [CR] [LF] [NULL] 7F 80 FF "},
                    RenderCase{{0x41, 0x20, 0x0D, 0x0A, 0x00, 0x7F, 0x80, 0xFF},
                               dmHex,
                               "41 20 0D 0A 00 7F 80 FF "},
                    RenderCase{{0x41, 0x0D, 0x0A}, dmHex, "41 0D 0A "},
                    RenderCase{{0x82, 0xA0}, dmCharacter, "82 A0 "},
                    RenderCase{{0x83, 0x5C}, dmCharacter, "83 \\ "},
                    RenderCase{{0x41, 0x00, 0x0D, 0x0A, 0x95}, dmText, "A\0\r\n\x95"sv},
                    RenderCase{{}, dmHex, ""}, RenderCase{{}, dmCharacter, ""},
                    RenderCase{{}, dmText, ""}));

TEST(AppendLogEntry, AppendsAfterExistingTextWithoutSeparator) {
    // The empty append in the middle must leave no trace, neither a separator nor a space, in any
    // mode.
    for (TLogDisplayMode mode : {dmHex, dmCharacter, dmText}) {
        std::string memo = "x";
        AppendLogEntry(memo, Bytes{0x41, 0x42}, mode);
        AppendLogEntry(memo, Bytes{}, mode);
        AppendLogEntry(memo, Bytes{0x43, 0x44}, mode);
        EXPECT_EQ(memo, "x" + FormatLogEntry(Bytes{0x41, 0x42, 0x43, 0x44}, mode))
            << "mode " << mode;
    }
    std::string memo;
    AppendLogEntry(memo, Bytes{0x41, 0x42}, dmHex);
    AppendLogEntry(memo, Bytes{0x43, 0x44}, dmHex);
    EXPECT_EQ(memo, "41 42 43 44 ");
}

// A long entry of every token width, ending in the widest token: the
// rendering stops exactly at its last token.
TEST(FormatLogEntry, LongEntryHasExactLength) {
    Bytes entry;
    // As 7 and 256 share no factor, each run of 256 steps takes in every byte value once, so all
    // token widths occur many times.
    for (int i = 0; i < 70000; ++i) entry.push_back(static_cast<std::uint8_t>(i * 7));
    entry.push_back(0x00);
    std::string expected;
    for (std::uint8_t b : entry) expected += ExpectedCharacterToken(b);
    EXPECT_EQ(FormatLogEntry(entry, dmCharacter), expected);
    // Hex tokens are three characters wide, so 70001 bytes make exactly 210003.
    EXPECT_EQ(FormatLogEntry(entry, dmHex).size(), entry.size() * 3);
}

}  // namespace
}  // namespace tarvik
