// The rule for new nicknames: look-alikes of an existing name are refused,
// either by the rule itself or because they share its skeleton; real names
// in any one script are accepted and stay apart.
#include <gtest/gtest.h>

#include <map>

#include "platform/common/Nickname.h"

namespace nickname {
namespace {

const char* verdictName(Verdict v) {
    switch (v) {
        case Verdict::ok:
            return "ok";
        case Verdict::tooShort:
            return "tooShort";
        case Verdict::tooLong:
            return "tooLong";
        case Verdict::notText:
            return "notText";
        case Verdict::notNormalized:
            return "notNormalized";
        case Verdict::badCharacter:
            return "badCharacter";
        case Verdict::badSpacing:
            return "badSpacing";
        case Verdict::mixedScripts:
            return "mixedScripts";
    }
    return "?";
}

TEST(NicknameTest, LookAlikesAreRefusedOrTwins) {
    struct Case {
        const char* original;
        const char* twin;
        Verdict verdict;  // of the twin itself
    };
    const Case cases[] = {
        {"Marble", "Marble\u200B", Verdict::badCharacter},                // zero-width space
        {"Marble", "\uFEFFMarble", Verdict::badCharacter},                // byte-order mark
        {"Marble", "Marble ", Verdict::badSpacing},                       // trailing space
        {"Marble", " Marble", Verdict::badSpacing},                       // leading space
        {"Mar ble", "Mar  ble", Verdict::badSpacing},                     // doubled space
        {"Marble", "Marble\u00A0", Verdict::badCharacter},                // no-break space
        {"Mar ble", "Mar\u3000ble", Verdict::badCharacter},               // ideographic space
        {"Marble", "M\u0430rble", Verdict::mixedScripts},                 // Cyrillic a
        {"Marble", "\u041C\u0430rble", Verdict::mixedScripts},            // Cyrillic M and a
        {"Caf\u00E9", "Cafe\u0301", Verdict::notNormalized},              // NFD against NFC
        {"Marble", "\uFF2D\uFF41\uFF52\uFF42\uFF4C\uFF45", Verdict::ok},  // fullwidth
        {"Marble", "\u202EelbraM", Verdict::badCharacter},                // right-to-left override
        {"Marble", "Mar\u200Dble", Verdict::badCharacter},                // zero-width joiner
        {"Marble", "Mar\u00ADble", Verdict::badCharacter},                // soft hyphen
        {"Marble", "MARBLE", Verdict::ok},                                // case
        {"Marble", "marble", Verdict::ok},
        {"Marble", "Marb1e", Verdict::ok},                       // digit one for l
        {"Marble", "MarbIe", Verdict::ok},                       // capital i for l
        {"Olga", "0lga", Verdict::ok},                           // zero for O
        {"Player123", "P\u0406ayer123", Verdict::mixedScripts},  // Cyrillic I
        {"Marble", "Marble\u0007", Verdict::badCharacter},       // control
        {"Marble", "Marble\uE000", Verdict::badCharacter},       // private use
        {"Marble", "Marble\U000E0001", Verdict::badCharacter},   // language tag
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check(c.original), Verdict::ok) << c.original;
        Verdict v = check(c.twin);
        EXPECT_EQ(v, c.verdict) << c.twin << ": " << verdictName(v);
        if (c.verdict == Verdict::ok || c.verdict == Verdict::notNormalized) {
            EXPECT_EQ(skeleton(c.twin), skeleton(c.original)) << c.twin;
        }
    }
    // Names from before the rule are found by their skeleton too.
    for (const char* old : {"Marble\u200B", "\uFEFFMarble", "Marble ", "Marble\u00A0", "M\u0430rble",
                            "  Marble", "Mar\u00ADble"})
        EXPECT_EQ(skeleton(old), skeleton("Marble")) << old;
}

TEST(NicknameTest, RealNamesAreAcceptedAndDistinct) {
    const char* names[] = {
        "Marble",
        "Zo\u00EB M\u00FCller",
        "Bj\u00F6rn",
        "J\u00FCrgen",
        "Jos\u00E9",
        "Jose",
        "Ren\u00E9e",
        "\u0141ukasz",
        "Nguy\u1EC5n V\u0103n An",
        "\u0395\u03BB\u03AD\u03BD\u03B7",              // Greek
        "\u0414\u043C\u0438\u0442\u0440\u0438\u0439",  // Cyrillic
        "\u5C71\u7530\u592A\u90CE",                    // Han
        "\u3055\u304F\u3089",                          // Hiragana
        "\u5C71\u7530\u3055\u304F\u3089",              // Han with Hiragana
        "\uAE40\uBBFC\uC900",                          // Hangul
        "\u0645\u062D\u0645\u062F",                    // Arabic
        "\u05D3\u05D5\u05D3",                          // Hebrew
        "\u0905\u0930\u094D\u091C\u0941\u0928",        // Devanagari
        "Player 1",
        "Player 2",
        "Mar ble",
        "O'Brien",
        "Ana_Mar\u00EDa",
        "Max99",
        "Max 99",
    };
    std::map<std::string, std::string> bySkeleton;
    for (const char* n : names) {
        Verdict v = check(n);
        EXPECT_EQ(v, Verdict::ok) << n << ": " << verdictName(v);
        std::string s = skeleton(n);
        auto [it, fresh] = bySkeleton.emplace(s, n);
        EXPECT_TRUE(fresh) << n << " looks like " << it->second;
    }
}

TEST(NicknameTest, LengthTextAndNormalForm) {
    EXPECT_EQ(check("ab"), Verdict::tooShort);
    EXPECT_EQ(check("abc"), Verdict::ok);
    EXPECT_EQ(check(std::string(19, 'a')), Verdict::ok);
    EXPECT_EQ(check(std::string(20, 'a')), Verdict::tooLong);
    // Characters, not bytes: 19 letters of two bytes each pass.
    std::string nineteen;
    for (int i = 0; i < 19; ++i) nineteen += "\u00E9";
    EXPECT_EQ(check(nineteen), Verdict::ok);
    EXPECT_EQ(check("bad\xFFutf8"), Verdict::notText);
    EXPECT_EQ(check("\xC0\xAF"
                    "abc"),
              Verdict::notText);  // overlong "/"
    for (const char* s : {"a,b", "a-b", "a\u2022b", "tab\tname", "line\nname", "\u0301abc"})
        EXPECT_EQ(check(s), Verdict::badCharacter) << s;
    // What the game sends is the NFC form of what was typed.
    EXPECT_EQ(normalize("Cafe\u0301"), "Caf\u00E9");
    EXPECT_EQ(check(normalize("Cafe\u0301")), Verdict::ok);
    EXPECT_EQ(normalize("bad\xFF"), "bad\xFF");
    // Digits of two systems in one name.
    EXPECT_EQ(check("Max1\u0662"), Verdict::mixedScripts);
}

}  // namespace
}  // namespace nickname
