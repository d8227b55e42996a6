/*
 * Checks how text is encoded for sending, from two sources: text just typed and text stored as
 * CP932 bytes. TypedSendText and StoredSendText bring either one into the chosen encoding, and
 * ParseSendText turns their result into the bytes sent. StoredTextOf goes from the typed to the
 * stored form. A character the target encoding lacks is refused with a message that names it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sendtext/SendText.h"
#include "sendtext/StoredText.h"

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct TypedCase {
    TextEncoding encoding;
    std::string_view typed;
    Bytes sent;
};

class TypedCases : public ::testing::TestWithParam<TypedCase> {};

// Typed characters go out in the chosen encoding; escapes stay the bytes they name.
TEST_P(TypedCases, AreSentInTheChosenEncoding) {
    const TypedCase& c = GetParam();
    EXPECT_EQ(ParseSendText(TypedSendText(c.encoding, c.typed)), c.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TypedCases,
    ::testing::Values(
        TypedCase{TextEncoding::Cp932, "温度\\r\\n", {0x89, 0xB7, 0x93, 0x78, 0x0D, 0x0A}},
        TypedCase{
            TextEncoding::Utf8, "温度\\r\\n", {0xE6, 0xB8, 0xA9, 0xE5, 0xBA, 0xA6, 0x0D, 0x0A}},
        TypedCase{TextEncoding::EucJp, "温度\\r\\n", {0xB2, 0xB9, 0xC5, 0xD9, 0x0D, 0x0A}},
        // 表's second CP932 byte is a backslash; in UTF-8 and EUC-JP it has none.
        TypedCase{TextEncoding::Cp932, "表\\", {0x95, 0x5C}},
        TypedCase{TextEncoding::Utf8, "表\\xff", {0xE8, 0xA1, 0xA8, 0xFF}},
        TypedCase{TextEncoding::EucJp, "表\\x00", {0xC9, 0xBD, 0x00}},
        TypedCase{TextEncoding::Utf8, "😀", {0xF0, 0x9F, 0x98, 0x80}}));

TEST(TypedSendText, ACharacterTheEncodingCannotHoldIsRefusedByName) {
    // The inner catch checks the text and rethrows, so EXPECT_THROW still fails when nothing is
    // thrown or another type is.
    EXPECT_THROW(
        {
            try {
                TypedSendText(TextEncoding::EucJp, "AT😀");
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "「😀」(U+1F600) は EUC-JP で表せない文字です");
                throw;
            }
        },
        std::runtime_error);
}

TEST(StoredText, IsKeptInCp932AndRefusedWhenCp932CannotHoldIt) {
    // 温 becomes its CP932 bytes 89 B7, while the escape stays as the two characters backslash and
    // r, to be resolved only when the text is sent.
    EXPECT_EQ(StoredTextOf("温\\r"), "\x89\xB7\\r");
    try {
        StoredTextOf("温度 😀");
        ADD_FAILURE() << "stored";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "「😀」(U+1F600) は CP932 (シフトJIS) で表せない文字です");
    }
}

struct StoredCase {
    TextEncoding encoding;
    std::string stored;
    Bytes sent;
};

class StoredCases : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredCases, AreSentInTheChosenEncoding) {
    const StoredCase& c = GetParam();
    EXPECT_EQ(ParseSendText(StoredSendText(c.encoding, c.stored)), c.sent);
}

// The stored bytes 89 B7 are 温: for CP932 they go out as they are, for UTF-8 they become E6 B8 A9
// and for EUC-JP B2 B9, while the escape for 80 stays that byte.
INSTANTIATE_TEST_SUITE_P(
    Texts, StoredCases,
    ::testing::Values(StoredCase{TextEncoding::Cp932, "\x89\xB7\\r", {0x89, 0xB7, 0x0D}},
                      // A stored text with a second code of a character goes out unchanged.
                      StoredCase{TextEncoding::Cp932, "\xED\x40", {0xED, 0x40}},
                      StoredCase{TextEncoding::Utf8, "\x89\xB7\\r", {0xE6, 0xB8, 0xA9, 0x0D}},
                      StoredCase{TextEncoding::EucJp, "\x89\xB7\\x80", {0xB2, 0xB9, 0x80}}));

// The refusal comes with the conversion: when CP932 is chosen the stored text comes back
// unchanged, so the same 80 passes.
TEST(StoredSendText, BytesThatAreNoCp932CharacterAreRefused) {
    EXPECT_THROW(StoredSendText(TextEncoding::Utf8, "A\x80"), std::runtime_error);
    EXPECT_EQ(StoredSendText(TextEncoding::Cp932, "A\x80"), "A\x80");
}

}  // namespace
}  // namespace tarvik
