// The helpers the game and the server share: what each side reads must be
// what the other wrote.
#include <gtest/gtest.h>

#include <clocale>

#include "platform/common/NumberFormat.h"
#include "platform/common/StatusStrings.h"
#include "platform/common/Utf8.h"
#include "platform/common/WireRecord.h"

namespace {

// The strict length counts code points, not bytes: "Zo\xC3\xAB" is four bytes and gives 3. One
// malformed sequence makes the whole result nullopt, while empty input is valid and gives 0.
TEST(Utf8, StrictDecoding) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<size_t> length;
    } cases[] = {
        {"ascii", "abc", 3},
        {"two bytes", "Zo\xC3\xAB", 3},
        {"three bytes (bullet)", "\xE2\x80\xA2", 1},
        {"four bytes", "\xF0\x9F\x98\x80", 1},
        {"last code point", "\xF4\x8F\xBF\xBF", 1},
        {"past U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
        {"overlong slash", "\xC0\xAF", std::nullopt},
        {"overlong three bytes", "\xE0\x80\xAF", std::nullopt},
        {"overlong four bytes", "\xF0\x80\x80\xAF", std::nullopt},
        {"high surrogate", "\xED\xA0\x80", std::nullopt},
        {"low surrogate", "\xED\xBF\xBF", std::nullopt},
        {"truncated", "ab\xE2\x80", std::nullopt},
        {"lone continuation", "\x80", std::nullopt},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", std::nullopt},
        {"empty", "", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8::length(c.bytes), c.length) << c.name;
}

TEST(Utf8, LenientDecodingReplacesEachBadByte) {
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \xAF escape.
    EXPECT_EQ(utf8::decode("a\xC0\xAF" "b"), (std::u32string{U'a', 0xFFFD, 0xFFFD, U'b'}));
    // An encoded surrogate is replaced byte by byte, so its three bytes become three replacement
    // characters, not one.
    EXPECT_EQ(utf8::decode("\xED\xA0\x80"), std::u32string(3, 0xFFFD));
    const std::u32string text = U"Zoë • 😀";
    EXPECT_EQ(utf8::decode(utf8::encode(text)), text);
    EXPECT_EQ(utf8::encode(std::u32string{0xD800}), "\xEF\xBF\xBD");  // a surrogate cannot be written
}

TEST(NumberFormat, SameTextOnBothSidesWhateverTheLocale) {
    // German writes a decimal comma, so formatting that followed the locale would give "12,5"
    // here. The call returns null where this locale is not installed; the checks then run in the
    // locale already set and nothing needs putting back.
    const char* old = std::setlocale(LC_ALL, "de_DE.UTF-8");
    struct Case {
        double value;
        const char* text;
    } cases[] = {{12.5, "12.5"},        {75, "75"},           {1.0 / 3.0, "0.3333333"}, {123456.789, "123456.8"},
                 {0.001, "0.001"},      {999999, "999999"},   {0.00001, "0.00001"},     {12345678, "12345678"},
                 {65.25, "65.25"}};
    // Fractions are rounded to seven significant digits, so 123456.789 becomes "123456.8", but
    // whole digits are not cut: 12345678 keeps all eight. Small values are written out without an
    // exponent.
    for (const Case& c : cases) {
        EXPECT_EQ(wire::formatDecimal(c.value), c.text);
        // The tolerance grows with the value because the text is rounded: for 123456.789 about
        // 0.12 is allowed and the text is off by 0.011.
        EXPECT_NEAR(*wire::parseDecimal(c.text), c.value, 1e-6 * (1 + c.value)) << c.text;
    }
    if (old) std::setlocale(LC_ALL, "C");
    // The whole string must be a number: a plus sign, spaces around it, a fraction, a hex prefix
    // or overflow each refuse it.
    for (const char* bad : {"", "-", "+5", "1.0", " 5", "5 ", "0x10", "99999999999999999999999"})
        EXPECT_FALSE(wire::parseInteger(bad)) << bad;
    EXPECT_EQ(wire::parseInteger("-12"), -12);
    // The two extra arguments are the smallest and largest value accepted.
    EXPECT_FALSE(wire::parseInteger("3000000000", 0, wire::kMaxCounter));
    for (const char* bad : {"", "abc", "nan", "inf", "12,5", "1.2.3"}) EXPECT_FALSE(wire::parseDecimal(bad)) << bad;
}

TEST(WireRecord, RoundTripsAndRefusesOutOfRangeValues) {
    wire::AccountRecord r = wire::freshRecord();
    r.playerCash = 2147483647;
    r.abilityA = 8;
    r.levelStatus[6] = '1';
    r.noThrows = 99;
    r.isTemporary = true;
    ASSERT_TRUE(wire::validRecord(r));
    const std::string body = wire::formatRecord(r);
    EXPECT_EQ(wire::split(body, ",").size(), 16u);
    EXPECT_EQ(wire::parseRecord(body), r);

    auto query = wire::recordQuery(r);
    // One pair fewer than the 16 fields of the body, because the temporary flag has no key in the
    // query.
    ASSERT_EQ(query.size(), 15u);
    EXPECT_EQ(query.front().first, "cash");
    EXPECT_EQ(query.back().first, "semr");
    // The reader fetches fields by key through this callback, so the order of the pairs does not
    // matter to the lookup; nullopt stands for an absent key.
    auto read = wire::readRecordQuery([&](std::string_view key) -> std::optional<std::string> {
        for (auto& [k, v] : query)
            if (k == key) return v;
        return std::nullopt;
    });
    ASSERT_TRUE(read);
    r.isTemporary = false;  // never uploaded
    EXPECT_EQ(*read, r);

    // Each field out of its range makes the whole reply malformed.
    auto replaced = [&](size_t field, const std::string& value) {
        auto f = wire::split(body, ",");
        std::string out;
        // Rebuilds the body with one field exchanged. The untouched body parsed above, so a
        // refusal can only come from the exchanged value.
        for (size_t i = 0; i < f.size(); ++i) out += (i ? "," : "") + (i == field ? value : std::string(f[i]));
        return out;
    };
    struct Bad {
        size_t field;
        std::string value;
    } bad[] = {{0, "3000000000"}, {0, "-1"},   {1, "120"},      {2, "9"},  {3, "-2"},
               {4, "0"},          {5, "012"},  {7, "2147483648"}, {8, std::string(21, '0')},
               {10, "-5"},        {12, "x"},   {14, "20"},      {15, "99999999999"}};
    // The limits are tight: 2147483647 was accepted as cash above, and field 7 is refused at
    // 2147483648, one past the signed 32-bit maximum.
    for (const Bad& b : bad) EXPECT_FALSE(wire::parseRecord(replaced(b.field, b.value))) << b.field << "=" << b.value;
    // Extra fields are refused, not ignored.
    EXPECT_FALSE(wire::parseRecord(body + ",1"));
    EXPECT_FALSE(wire::parseRecord("ERROR"));
}

TEST(StatusStrings, FixedLengthsOfZerosAndOnes) {
    EXPECT_TRUE(wire::validStatus("0101", 4));
    EXPECT_FALSE(wire::validStatus("010", 4));
    EXPECT_FALSE(wire::validStatus("0102", 4));
    // This also pins `kLevels` to 100.
    EXPECT_EQ(wire::noneOwned(wire::kLevels), std::string(100, '0'));
}

}  // namespace
