/*
 * Runs ParseProfileInteger over a table that pairs each text with the number it must give, or with
 * no value where the text must be refused. Each row is a test of its own, and a failure prints the
 * text in quotes, so that a blank at either end can be seen.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/profile/ProfileInteger.h"

namespace tarvik {
namespace {

struct IntegerCase {
    std::string_view text;
    // No value means that the text is refused. It is kept apart from 0 and -1, which are both
    // proper results.
    std::optional<std::int32_t> value;
};

class ProfileIntegerCases : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ProfileIntegerCases, Converts) {
    EXPECT_EQ(ParseProfileInteger(GetParam().text), GetParam().value)
        << "text: \"" << GetParam().text << "\"";
}

// Decimal texts must fit a signed 32-bit number, so 2147483648 is refused. Hexadecimal digits may
// fill all 32 bits and are taken as two's complement: 0xFFFFFFFF gives -1 and $80000000 gives
// INT32_MIN, while 0x100000000 needs a 33rd bit and is refused. A sign goes before the prefix, so
// -$10 is -16 but $+5 does not convert.
INSTANTIATE_TEST_SUITE_P(
    Texts, ProfileIntegerCases,
    ::testing::Values(IntegerCase{"0", 0}, IntegerCase{"6", 6}, IntegerCase{"+5", 5},
                      IntegerCase{"-1", -1}, IntegerCase{"007", 7}, IntegerCase{"15", 15},
                      IntegerCase{"2147483647", 2147483647}, IntegerCase{"-2147483648", INT32_MIN},
                      IntegerCase{"0x1F", 31}, IntegerCase{"0X1f", 31}, IntegerCase{"$ff", 255},
                      IntegerCase{"$FF", 255}, IntegerCase{"-$10", -16}, IntegerCase{"-0x10", -16},
                      IntegerCase{"+0x10", 16}, IntegerCase{"$7FFFFFFF", 2147483647},
                      IntegerCase{"0xFFFFFFFF", -1}, IntegerCase{"$80000000", INT32_MIN},
                      // Nothing else converts.
                      IntegerCase{"", std::nullopt}, IntegerCase{"-", std::nullopt},
                      IntegerCase{"+", std::nullopt}, IntegerCase{"0x", std::nullopt},
                      IntegerCase{"$", std::nullopt}, IntegerCase{"-$", std::nullopt},
                      IntegerCase{"2147483648", std::nullopt},
                      IntegerCase{"-2147483649", std::nullopt},
                      IntegerCase{"0x100000000", std::nullopt},
                      IntegerCase{"99999999999999999999999", std::nullopt},
                      IntegerCase{"12abc", std::nullopt}, IntegerCase{"1 2", std::nullopt},
                      IntegerCase{" 5", std::nullopt}, IntegerCase{"5 ", std::nullopt},
                      IntegerCase{"abc", std::nullopt}, IntegerCase{"one", std::nullopt},
                      IntegerCase{"0x-5", std::nullopt}, IntegerCase{"$+5", std::nullopt},
                      IntegerCase{"--5", std::nullopt}, IntegerCase{"+-5", std::nullopt},
                      IntegerCase{"-+5", std::nullopt}, IntegerCase{"0x0x5", std::nullopt},
                      IntegerCase{"1e3", std::nullopt}, IntegerCase{"1.0", std::nullopt},
                      IntegerCase{"0b101", std::nullopt}, IntegerCase{"FF", std::nullopt}));

}  // namespace
}  // namespace tarvik
