// Checks of the query values and the formats of the replies.
#include <gtest/gtest.h>

#include "server/Validation.h"

namespace marble::server {
namespace {

// Lengths 3 and 19 pass, 2 and 20 fail. The escaped bytes are a bullet (E2 80 A2), the control
// character U+0085 (C2 85) and a two-byte sequence cut short (C3). Query and SQL punctuation is
// allowed, a comma is not.
TEST(ValidationTest, Nicknames) {
    struct Case {
        std::string nick;
        bool valid;
    } cases[] = {
        {"ab", false},
        {"abc", true},
        {std::string(19, 'x'), true},
        {std::string(20, 'x'), false},
        {"Zoë", true},
        {"ééé", true},
        {"a,b", false},
        {"a-b", false},
        {"a\xE2\x80\xA2z", false},
        {"tab\there", false},
        {"nl\nx", false},
        {"del\x7F", false},
        {"c1\xC2\x85x", false},
        {"bad\xC3", false},
        {"a&b=c+d e", true},
        {"x' OR '1'='1", true},
    };
    for (const Case& c : cases) EXPECT_EQ(validNickname(c.nick), c.valid) << c.nick;
}

TEST(ValidationTest, NicknameKeysIgnoreCase) {
    EXPECT_EQ(nicknameKey("MarbleFan"), nicknameKey("marblefan"));
    // Case is ignored beyond ASCII too, but accents still count: Zoe and Zoë stay different names.
    EXPECT_EQ(nicknameKey("ZOË Ñandú"), nicknameKey("zoë ñandú"));
    EXPECT_EQ(nicknameKey("ŁUKASZ"), nicknameKey("łukasz"));
    EXPECT_NE(nicknameKey("Zoe"), nicknameKey("Zoë"));
}

TEST(ValidationTest, NumbersAndStatusStrings) {
    EXPECT_EQ(parseInteger("007", 1, 100), 7);
    EXPECT_EQ(parseInteger("-1", -1, 8), -1);
    // Most of these are malformed; "101" is a proper number just above the maximum of 100, and the
    // last one is too long for a 64-bit integer.
    for (const char* bad :
         {"", "-", "+5", "1.0", "1e3", " 5", "5 ", "0x10", "101", "99999999999999999999999"})
        EXPECT_FALSE(parseInteger(bad, 1, 100).has_value()) << bad;
    EXPECT_DOUBLE_EQ(*parseDecimal("12.5", 0.001, 1e6), 12.5);
    EXPECT_DOUBLE_EQ(*parseDecimal("65.25", 0.001, 1e6), 65.25);
    for (const char* bad : {"", "abc", "nan", "inf", "12,5", "1.2.3", "0", "-4", "1e9"})
        EXPECT_FALSE(parseDecimal(bad, 0.001, 1e6).has_value()) << bad;
    // The length has to match exactly and each character has to be 0 or 1.
    EXPECT_TRUE(validStatus("0101", 4));
    EXPECT_FALSE(validStatus("010", 4));
    EXPECT_FALSE(validStatus("0102", 4));
}

TEST(ValidationTest, DecimalsWithAPointAndSevenDigits) {
    EXPECT_EQ(formatDecimal(12.5), "12.5");
    EXPECT_EQ(formatDecimal(65.25), "65.25");
    EXPECT_EQ(formatDecimal(30), "30");
    // 123.4567 uses all seven digits, while 30 above gets neither a point nor trailing zeros.
    EXPECT_EQ(formatDecimal(123.4567), "123.4567");
    EXPECT_EQ(formatDecimal(0.001), "0.001");
    EXPECT_EQ(formatDecimal(999999), "999999");
}

}  // namespace
}  // namespace marble::server
