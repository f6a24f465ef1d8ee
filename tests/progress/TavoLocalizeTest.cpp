/*
 * Covers the language tables from raw text to lookup: parsing, reading by code, fallback to
 * English, and the choice of the starting language. The fixture has already called initialize()
 * with synthetic text, so tests that need another start must call resetForTests() first. Lookups
 * depend on the shared languageSelected value, which tests change directly. The last test takes
 * the stored language from a preference file and then checks what a flush leaves on disk.
 */
#include <fstream>
#include <iterator>

#include "ProgressFixture.h"

namespace {

using TavoLocalizeTest = ProgressTest;

TEST_F(TavoLocalizeTest, LanguageTextFormat) {
    // Entries must be present with exactly this text, while absent codes must hold no value at
    // all. The difference matters for "STR006 ", which is present with an empty text.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<int, std::string>> entries;  // code, text
        std::vector<int> absent;
    } cases[] = {
        {"plain line continues the last entry",
         "STR008 Hello\nSTR009 A\nB",
         {{8, "Hello"}, {9, "AB"}},
         {7, 10}},
        {"lines before the first entry go to 0", "intro\nmore\nSTR001 x", {{0, "intromore"}, {1, "x"}}, {}},
        {"empty lines add nothing", "STR005 a\n\nb\n", {{5, "ab"}}, {}},
        {"any separator character", "STR010:colon\nSTR011\ttab", {{10, "colon"}, {11, "tab"}}, {}},
        {"a later entry replaces", "STR003 first\nSTR003 second", {{3, "second"}}, {}},
        {"carriage returns are kept", "STR004 one\r\nSTR005 two\r", {{4, "one\r"}, {5, "two\r"}}, {}},
        {"an empty entry text", "STR006 \nSTR499 last", {{6, ""}, {499, "last"}}, {}},
        {"UTF-8 passes unchanged", "STR012 Français – ¡Olé!", {{12, "Français – ¡Olé!"}}, {}},
        {"short or non-numeric entry lines are skipped with what follows",
         "STR001 ok\nSTR02\nlost\nSTRab3 x\nlost",
         {{1, "ok"}},
         {2, 0}},
        {"codes past 499 are skipped", "STR001 ok\nSTR500 far\ntail", {{1, "ok"}}, {}},
        {"STR must open the line", " STR001 x\nSTR002 y", {{0, " STR001 x"}, {2, "y"}}, {1}},
    };
    for (const Case& c : cases) {
        TavoLocalize::Table t = TavoLocalize::parse(c.text);
        // The size is asserted before indexing, and presence before the optional is read, so a bad
        // parse stops the test instead of reading something invalid.
        ASSERT_EQ(t.size(), 500u);
        for (const auto& [code, text] : c.entries) {
            ASSERT_TRUE(t[code].has_value()) << c.name << " code " << code;
            EXPECT_EQ(*t[code], text) << c.name;
        }
        for (int code : c.absent) EXPECT_FALSE(t[code].has_value()) << c.name << " code " << code;
    }
}

TEST_F(TavoLocalizeTest, GetLooksUpTheCurrentLanguage) {
    for (int lang = 0; lang < 5; ++lang) {
        TavoLocalize::languageSelected = lang;
        EXPECT_EQ(TavoLocalize::get(111), expectedText(lang, 111));
    }
    // There are five languages, 0 to 4, so 7 selects no table and lookups give an empty text.
    TavoLocalize::languageSelected = 7;
    EXPECT_EQ(TavoLocalize::get(5), "");
    EXPECT_FALSE(TavoLocalize::has(5));
    TavoLocalize::languageSelected = 0;
    EXPECT_EQ(TavoLocalize::get(-1), "");
    EXPECT_EQ(TavoLocalize::get(500), "");

    // get() returns the same empty text for an absent entry as for an empty one; has() tells that
    // the entry is absent.
    TavoLocalize::englishStrings = TavoLocalize::parse("STR001 one");
    EXPECT_EQ(TavoLocalize::get(2), "");  // absent reads as empty
    EXPECT_FALSE(TavoLocalize::has(2));
}

TEST_F(TavoLocalizeTest, LoadStringsFromTextFallsBackToEnglish) {
    TavoLocalize::Table t;
    TavoLocalize::loadStringsFromText(3, t);
    EXPECT_EQ(t[42], expectedText(3, 42));
    // The table still holds French text here, so the fallback must replace it: "L3:42" becomes
    // "L0:42".
    TavoLocalize::loadStringsFromText(9, t);
    EXPECT_EQ(t[42], expectedText(0, 42));
}

TEST_F(TavoLocalizeTest, LanguageNames) {
    const char* names[] = {"English", "Español", "Deutsch", "Français", "Italiano"};
    for (int lang = 0; lang < 5; ++lang) {
        TavoLocalize::languageSelected = lang;
        EXPECT_EQ(TavoLocalize::getLanguageText(), names[lang]);
    }
    TavoLocalize::languageSelected = 5;
    EXPECT_EQ(TavoLocalize::getLanguageText(), "");
}

TEST_F(TavoLocalizeTest, StartingLanguage) {
    using SL = SystemLanguage;
    // A valid stored number wins over the system language: 3 gives French on a German system. The
    // out-of-range 12 leads to English and not to the system's German.
    struct Case {
        std::optional<int> stored;
        SystemLanguage system;
        int language;
    } cases[] = {
        {std::nullopt, SL::German, TavoLocalize::German},
        {std::nullopt, SL::Other, TavoLocalize::English},
        {std::nullopt, SL::Spanish, TavoLocalize::Spanish},
        {std::nullopt, SL::French, TavoLocalize::French},
        {std::nullopt, SL::Italian, TavoLocalize::Italian},
        {std::nullopt, SL::English, TavoLocalize::English},
        {3, SL::German, TavoLocalize::French},
        {0, SL::Italian, TavoLocalize::English},
        {12, SL::German, TavoLocalize::English},  // a damaged value
    };
    for (const Case& c : cases) {
        // initialize() does its work once, so the reset has to come first. The German text is
        // replaced between the two calls because the tables are filled during initialize().
        TavoLocalize::resetForTests();
        TavoLocalize::germanFile = "STR001 Eins";
        TavoLocalize::initialize(c.stored, c.system);
        EXPECT_TRUE(TavoLocalize::initialized);
        EXPECT_EQ(TavoLocalize::languageSelected, c.language) << static_cast<int>(c.system);
        // The German table is filled even when another language is selected, as in all cases but
        // the first.
        EXPECT_EQ(*TavoLocalize::germanStrings[1], "Eins");
    }
    // The last case left English selected, and this call must not switch to French.
    TavoLocalize::initialize(std::nullopt, SL::French);  // runs once
    EXPECT_EQ(TavoLocalize::languageSelected, TavoLocalize::English);
}

TEST_F(TavoLocalizeTest, BootReadsTheStoredLanguageFromTheEncryptedStore) {
    TempFolder folder;
    const std::string path = folder.file("prefs");
    {
        // The inner block ends this store's life before the shared store opens the same file.
        PreferenceStore store(path, PreferenceStore::Options{false});
        store.setInt("currentLanguage", TavoLocalize::Italian);
        store.setString("PlayerName", "Marbleous");
        ASSERT_TRUE(store.flush());
    }
    // The old shared store is dropped, the new one is pointed at the file, and the language state
    // is cleared before initialize() reads. Without that last reset the language chosen by the
    // fixture would remain.
    PreferenceStore::resetShared();
    PreferenceStore::setSharedPath(path, PreferenceStore::Options{false});
    TavoLocalize::resetForTests();
    TavoLocalize::initialize();
    EXPECT_EQ(TavoLocalize::languageSelected, TavoLocalize::Italian);
    EXPECT_TRUE(TavoLocalize::initialized);

    // From here on the file is sealed: no key or value reads in the clear.
    PreferenceStore::shared().setInt("currentLanguage", TavoLocalize::Spanish);
    ASSERT_TRUE(PreferenceStore::shared().flush());
    // The shared store is let go before the file is read back as raw bytes.
    PreferenceStore::resetShared();
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty file would pass both searches below, so it is ruled out first.
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find("currentLanguage"), std::string::npos);
    // The name was stored before the sealing and not changed since, so the flush must rewrite old
    // entries along with the new language.
    EXPECT_EQ(bytes.find("Marbleous"), std::string::npos);

    PreferenceStore reopened(path, PreferenceStore::Options{true});
    EXPECT_EQ(reopened.getInt("currentLanguage"), TavoLocalize::Spanish);
    EXPECT_EQ(reopened.getString("PlayerName"), "Marbleous");
}

}  // namespace
