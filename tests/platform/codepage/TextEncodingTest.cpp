/*
 * Runs the shared case tables through the encoder and decoder as parameterised suites, one test
 * for each table row. Decoding is checked on the whole input and again through a streaming decoder
 * fed in two pieces, which must agree with it. Encoding is checked by decoding the result back, or
 * by the refusal when the encoding has no code for the text. Plain tests at the end cover the key
 * lookup and how the streaming decoder keeps a cut character between calls.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "TextEncodingCases.h"
#include "platform/codepage/TextEncoding.h"

namespace tarvik {

// Case names in the failure messages.
namespace encoding_cases {

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of the
// case types. PrintToString escapes unprintable bytes, which matters because many of these inputs
// are not valid text.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << TextEncodingKey(c.encoding) << " " << ::testing::PrintToString(std::string(c.bytes));
}

void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << TextEncodingKey(c.encoding) << " " << c.text;
}

}  // namespace encoding_cases

namespace {

using namespace encoding_cases;

// Defined again here because the cases header undefines its own macro at its end.
#define FFFD "\xEF\xBF\xBD"

class DecodeCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeCases, DecodesWholeAndInPiecesCutAnywhere) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(DecodeText(c.encoding, c.bytes), c.text);
    // The same bytes handed over in two pieces, cut at every place, decode the same.
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
        // A decoder keeps the bytes of a cut character, so each cut starts with a fresh one. Cuts
        // at 0 and at the full size hand over an empty piece, and an empty input still runs once.
        TextStreamDecoder decoder(c.encoding);
        std::string text = decoder.Decode(c.bytes.substr(0, cut));
        text += decoder.Decode(c.bytes.substr(cut));
        text += decoder.Finish();
        EXPECT_EQ(text, c.text) << "cut at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Bytes, DecodeCases, ::testing::ValuesIn(kDecodeCases));

class EncodeCases : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeCases, EncodesAndDecodesBack) {
    const EncodeCase& c = GetParam();
    const std::optional<std::string> bytes = EncodeText(c.encoding, c.text);
    // Stops the test when only one side has a value, so after the return below both optionals can
    // be dereferenced.
    ASSERT_EQ(bytes.has_value(), c.bytes.has_value());
    if (!bytes) return;
    EXPECT_EQ(*bytes, *c.bytes);
    EXPECT_EQ(DecodeText(c.encoding, *bytes), c.text);
}

INSTANTIATE_TEST_SUITE_P(Texts, EncodeCases, ::testing::ValuesIn(kEncodeCases));

class RefusalCases : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalCases, NamesTheFirstCharacterThatCannotBeEncoded) {
    const RefusalCase& c = GetParam();
    try {
        EncodeTextOrThrow(c.encoding, c.text);
        // Reached only when nothing was thrown; without it such a case would pass with no message
        // compared. For "a€b😀" the message has to name €, not the later 😀.
        ADD_FAILURE() << "no failure for " << c.text;
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, RefusalCases, ::testing::ValuesIn(kRefusalCases));

TEST(TextEncoding, KeysNameEveryEncodingOnce) {
    for (const TextEncoding encoding : kTextEncodings) {
        // If two encodings shared a key, the lookup could give back only one of them and the other
        // would fail here.
        EXPECT_EQ(TextEncodingFromKey(TextEncodingKey(encoding)), encoding);
        EXPECT_FALSE(TextEncodingLabel(encoding).empty());
    }
    EXPECT_EQ(TextEncodingFromKey("utf-8"), kUtf8);
    EXPECT_EQ(TextEncodingFromKey("euc-jp"), kEucJp);
    EXPECT_EQ(TextEncodingFromKey("UTF8"), std::nullopt);
    EXPECT_EQ(TextEncodingFromKey(""), std::nullopt);
}

// A character held back at the end of one piece does not hold back the rest.
TEST(TextStreamDecoder, GivesEverythingButACutCharacterAtOnce) {
    TextStreamDecoder decoder(kUtf8);
    EXPECT_EQ(decoder.Decode("ab\xE6\xB8"), "ab");
    // E6 B8 was kept from the previous call, and A9 completes the three-byte sequence.
    EXPECT_EQ(decoder.Decode("\xA9"), "温");
    EXPECT_EQ(decoder.Decode("\xE6"), "");
    // The lone E6 becomes one U+FFFD and is then forgotten, so a second Finish gives nothing.
    EXPECT_EQ(decoder.Finish(), FFFD);
    EXPECT_EQ(decoder.Finish(), "");
}

}  // namespace
}  // namespace tarvik
