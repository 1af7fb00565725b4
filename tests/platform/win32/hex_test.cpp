#include "platform/win32/hex.h"

#include <gtest/gtest.h>

namespace hex_test {

namespace {

TEST(HexDigit, DigitsOfEitherCaseAndNothingAroundThem) {
    const struct {
        char32_t c;
        int value;
    } cases[] = {{U'0', 0},  {U'9', 9},  {U'a', 10}, {U'f', 15}, {U'A', 10}, {U'F', 15},  {U'/', -1},
                 {U':', -1}, {U'@', -1}, {U'G', -1}, {U'`', -1}, {U'g', -1}, {U'\0', -1}, {U'\xFF10', -1}};
    for (const auto& c : cases)
        EXPECT_EQ(hex_digit(c.c), c.value) << (unsigned)c.c;
    // Every character type reads alike; a negative char is no digit.
    EXPECT_EQ(hex_digit('b'), 11);
    EXPECT_EQ(hex_digit(u'B'), 11);
    EXPECT_EQ(hex_digit((char)0xE1), -1);
}

} // namespace

} // namespace hex_test
