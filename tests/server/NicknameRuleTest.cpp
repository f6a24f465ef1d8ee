// The rule for new nicknames: look-alikes of an existing name are refused,
// either by the rule itself or because they share its skeleton; real names
// in any one script are accepted and stay apart.
#include <gtest/gtest.h>

#include <map>

#include "server/Validation.h"

namespace marble::server {
namespace {

const char* verdictName(NameVerdict v) {
    switch (v) {
        case NameVerdict::ok: return "ok";
        case NameVerdict::tooShort: return "tooShort";
        case NameVerdict::tooLong: return "tooLong";
        case NameVerdict::notText: return "notText";
        case NameVerdict::notNormalized: return "notNormalized";
        case NameVerdict::badCharacter: return "badCharacter";
        case NameVerdict::badSpacing: return "badSpacing";
        case NameVerdict::mixedScripts: return "mixedScripts";
    }
    return "?";
}

TEST(NicknameRuleTest, LookAlikesAreRefusedOrTwins) {
    struct Case {
        const char* original;
        const char* twin;
        NameVerdict verdict;  // of the twin itself
    };
    const Case cases[] = {
        {"Marble", "Marble\u200B", NameVerdict::badCharacter},       // zero-width space
        {"Marble", "\uFEFFMarble", NameVerdict::badCharacter},       // byte-order mark
        {"Marble", "Marble ", NameVerdict::badSpacing},              // trailing space
        {"Marble", " Marble", NameVerdict::badSpacing},              // leading space
        {"Mar ble", "Mar  ble", NameVerdict::badSpacing},            // doubled space
        {"Marble", "Marble\u00A0", NameVerdict::badCharacter},       // no-break space
        {"Mar ble", "Mar\u3000ble", NameVerdict::badCharacter},      // ideographic space
        {"Marble", "M\u0430rble", NameVerdict::mixedScripts},        // Cyrillic a
        {"Marble", "\u041C\u0430rble", NameVerdict::mixedScripts},   // Cyrillic M and a
        {"Caf\u00E9", "Cafe\u0301", NameVerdict::notNormalized},     // NFD against NFC
        {"Marble", "\uFF2D\uFF41\uFF52\uFF42\uFF4C\uFF45", NameVerdict::ok},  // fullwidth
        {"Marble", "\u202EelbraM", NameVerdict::badCharacter},       // right-to-left override
        {"Marble", "Mar\u200Dble", NameVerdict::badCharacter},       // zero-width joiner
        {"Marble", "Mar\u00ADble", NameVerdict::badCharacter},       // soft hyphen
        {"Marble", "MARBLE", NameVerdict::ok},                       // case
        {"Marble", "marble", NameVerdict::ok},
        {"Marble", "Marb1e", NameVerdict::ok},                       // digit one for l
        {"Marble", "MarbIe", NameVerdict::ok},                       // capital i for l
        {"Olga", "0lga", NameVerdict::ok},                           // zero for O
        {"Player123", "P\u0406ayer123", NameVerdict::mixedScripts},  // Cyrillic I
        {"Marble", "Marble\u0007", NameVerdict::badCharacter},       // control
        {"Marble", "Marble\uE000", NameVerdict::badCharacter},       // private use
        {"Marble", "Marble\U000E0001", NameVerdict::badCharacter},   // language tag
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkNewNickname(c.original), NameVerdict::ok) << c.original;
        NameVerdict v = checkNewNickname(c.twin);
        EXPECT_EQ(v, c.verdict) << c.twin << ": " << verdictName(v);
        if (c.verdict == NameVerdict::ok || c.verdict == NameVerdict::notNormalized)
            EXPECT_EQ(nicknameSkeleton(c.twin), nicknameSkeleton(c.original)) << c.twin;
    }
    // Names from before the rule are found by their skeleton too.
    for (const char* old : {"Marble\u200B", "\uFEFFMarble", "Marble ", "Marble\u00A0", "M\u0430rble",
                            "  Marble", "Mar\u00ADble"})
        EXPECT_EQ(nicknameSkeleton(old), nicknameSkeleton("Marble")) << old;
}

TEST(NicknameRuleTest, RealNamesAreAcceptedAndDistinct) {
    const char* names[] = {
        "Marble",        "Zo\u00EB M\u00FCller", "Bj\u00F6rn",  "J\u00FCrgen",   "Jos\u00E9",
        "Jose",          "Ren\u00E9e",           "\u0141ukasz", "Nguy\u1EC5n V\u0103n An",
        "\u0395\u03BB\u03AD\u03BD\u03B7",                               // Greek
        "\u0414\u043C\u0438\u0442\u0440\u0438\u0439",                   // Cyrillic
        "\u5C71\u7530\u592A\u90CE",                                     // Han
        "\u3055\u304F\u3089",                                           // Hiragana
        "\u5C71\u7530\u3055\u304F\u3089",                               // Han with Hiragana
        "\uAE40\uBBFC\uC900",                                           // Hangul
        "\u0645\u062D\u0645\u062F",                                     // Arabic
        "\u05D3\u05D5\u05D3",                                           // Hebrew
        "\u0905\u0930\u094D\u091C\u0941\u0928",                         // Devanagari
        "Player 1",      "Player 2",             "Mar ble",     "O'Brien",       "Ana_Mar\u00EDa",
        "Max99",         "Max 99",
    };
    std::map<std::string, std::string> bySkeleton;
    for (const char* n : names) {
        NameVerdict v = checkNewNickname(n);
        EXPECT_EQ(v, NameVerdict::ok) << n << ": " << verdictName(v);
        std::string s = nicknameSkeleton(n);
        auto [it, fresh] = bySkeleton.emplace(s, n);
        EXPECT_TRUE(fresh) << n << " looks like " << it->second;
    }
}

TEST(NicknameRuleTest, LengthTextAndNormalForm) {
    EXPECT_EQ(checkNewNickname("ab"), NameVerdict::tooShort);
    EXPECT_EQ(checkNewNickname("abc"), NameVerdict::ok);
    EXPECT_EQ(checkNewNickname(std::string(19, 'a')), NameVerdict::ok);
    EXPECT_EQ(checkNewNickname(std::string(20, 'a')), NameVerdict::tooLong);
    // Characters, not bytes: 19 letters of two bytes each pass.
    std::string nineteen;
    for (int i = 0; i < 19; ++i) nineteen += "\u00E9";
    EXPECT_EQ(checkNewNickname(nineteen), NameVerdict::ok);
    EXPECT_EQ(checkNewNickname("bad\xFFutf8"), NameVerdict::notText);
    EXPECT_EQ(checkNewNickname("\xC0\xAF" "abc"), NameVerdict::notText);  // overlong "/"
    for (const char* s : {"a,b", "a-b", "a\u2022b", "tab\tname", "line\nname", "\u0301abc"})
        EXPECT_EQ(checkNewNickname(s), NameVerdict::badCharacter) << s;
    // What the game sends is the NFC form of what was typed.
    EXPECT_EQ(normalizeNickname("Cafe\u0301"), "Caf\u00E9");
    EXPECT_EQ(checkNewNickname(normalizeNickname("Cafe\u0301")), NameVerdict::ok);
    EXPECT_EQ(normalizeNickname("bad\xFF"), "bad\xFF");
    // Digits of two systems in one name.
    EXPECT_EQ(checkNewNickname("Max1\u0662"), NameVerdict::mixedScripts);
}

}  // namespace
}  // namespace marble::server
