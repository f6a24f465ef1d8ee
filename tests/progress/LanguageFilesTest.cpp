// The five shipped language texts: format, completeness, and a real translation.
#include <fstream>
#include <set>
#include <sstream>

#include "ProgressFixture.h"
#include "platform/assets/Resources.h"
#include "progress/TextCodes.h"

namespace {

// The order is the language number used by TavoLocalize, from 0 for English to 4 for Italian. The
// same number indexes the files, the parsed tables and languageSelected below.
const char* const kFiles[5] = {"English.txt", "Spanish.txt", "German.txt", "French.txt", "Italian.txt"};

std::string readLanguage(int lang) {
    // Binary mode keeps carriage returns as they are on each platform, so the format test can find
    // them. A file that cannot be opened yields an empty string, which that test rejects.
    std::ifstream in(std::string(MARBLE_SOURCE_DIR "/assets/Languages/") + kFiles[lang], std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(LanguageFilesTest, TheBootFindsThemAsTextResources) {
    // The resource root is global, so it is remembered here and put back at the end for the tests
    // that follow.
    const std::string before = Resources::root();
    Resources::setRoot(MARBLE_SOURCE_DIR "/assets");
    const char* paths[5] = {"Languages/English", "Languages/Spanish", "Languages/German", "Languages/French",
                            "Languages/Italian"};
    for (int lang = 0; lang < 5; ++lang) {
        std::optional<std::string> text = Resources::loadText(paths[lang]);
        ASSERT_TRUE(text) << paths[lang];
        EXPECT_EQ(*text, readLanguage(lang)) << paths[lang];
    }
    Resources::setRoot(before);
}

std::vector<int> requiredCodes() {
    // These are the codes that every language must define. The range 93 to 230 holds the names and
    // descriptions of the abilities and the emblem texts, and 240 to 331 holds the level hints. A
    // code may be listed twice, for example through TextCode::kAll, and is then just checked
    // twice.
    std::vector<int> codes = {8, 35, 48, 333, 346, 347, 349};
    auto range = [&](int from, int to) {
        for (int c = from; c <= to; ++c) codes.push_back(c);
    };
    range(65, 71);
    range(72, 91);
    range(93, 230);
    range(240, 331);
    range(338, 344);
    range(357, 367);
    for (int c : TextCode::kAll) codes.push_back(c);
    return codes;
}

// Entries that may read as the English one: the hub's name and words that are
// spelt the same in that language.
const std::set<std::string> kSameAsEnglish = {"OK",   "Base", "Gold", "Bronze",
                                              "Menu", "Page", "Stop", "Password"};

bool validUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        // n is how many bytes must follow the lead byte c, read from its top bits, or -1 if c
        // cannot start a character. For 0xC3 the top three bits are 110, which is 6, so one byte
        // follows.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A character cut off at the end of the text is rejected here, before the loop below could
        // read past it. A lone 0xC3 gives i + n = 1 with a size of 1 and fails. For n = 0 the
        // limit is one higher, so a plain last character passes.
        if (n < 0 || i + n >= s.size() + (n == 0 ? 1 : 0)) return false;
        for (int k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n + 1;
    }
    return true;
}

TEST(LanguageFilesTest, EveryLineIsAWellFormedEntry) {
    for (int lang = 0; lang < 5; ++lang) {
        const std::string text = readLanguage(lang);
        ASSERT_FALSE(text.empty()) << kFiles[lang];
        EXPECT_TRUE(validUtf8(text)) << kFiles[lang];
        // getline splits at the line feed only, so a carriage return would stay at the end of the
        // entry and be shown as part of the text.
        EXPECT_EQ(text.find('\r'), std::string::npos) << kFiles[lang];
        std::set<int> seen;
        std::istringstream lines(text);
        std::string line;
        int lineNo = 0;
        while (std::getline(lines, line)) {
            ++lineNo;
            // No continuation lines: each entry is one line, so nothing is glued on by accident.
            ASSERT_GE(line.size(), 8u) << kFiles[lang] << ":" << lineNo;
            // An entry is STR, three digits, one space and the text. The shortest has 8
            // characters, and the length asserted above makes the indices up to 7 valid.
            ASSERT_EQ(line.substr(0, 3), "STR") << kFiles[lang] << ":" << lineNo;
            // The digits are asserted before stoi reads them below, since stoi throws when it
            // finds no number.
            for (int k = 3; k < 6; ++k)
                ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(line[k]))) << lineNo;
            EXPECT_EQ(line[6], ' ') << kFiles[lang] << ":" << lineNo;
            EXPECT_NE(line[7], ' ') << kFiles[lang] << ":" << lineNo;
            EXPECT_NE(line.back(), ' ') << kFiles[lang] << ":" << lineNo;
            // insert reports false for a code that is already in the set, so a code given twice in
            // one file is caught here.
            EXPECT_TRUE(seen.insert(std::stoi(line.substr(3, 3))).second)
                << kFiles[lang] << ": code twice, line " << lineNo;
        }
    }
}

TEST(LanguageFilesTest, EveryCodeInEveryLanguageAndTranslated) {
    std::vector<TavoLocalize::Table> tables;
    for (int lang = 0; lang < 5; ++lang) tables.push_back(TavoLocalize::parse(readLanguage(lang)));
    const TavoLocalize::Table& english = tables[0];
    for (int code : requiredCodes()) {
        for (int lang = 0; lang < 5; ++lang) {
            const auto& entry = tables[lang][code];
            // This has to be an assertion because the entry is dereferenced next. English comes
            // first for each code, so english[code] is known to exist when the other languages are
            // compared with it.
            ASSERT_TRUE(entry.has_value()) << kFiles[lang] << " lacks code " << code;
            EXPECT_FALSE(entry->empty()) << kFiles[lang] << " code " << code;
            // A text equal to the English one counts as untranslated unless the whole entry is
            // among the words allowed above.
            if (lang > 0 && *entry == *english[code]) {
                EXPECT_TRUE(kSameAsEnglish.count(*entry))
                    << kFiles[lang] << " code " << code << " reads as English: " << *entry;
            }
        }
    }
    // No language defines a code the English text does not.
    for (int lang = 1; lang < 5; ++lang)
        for (int code = 0; code < TavoLocalize::kMaxStrings; ++code)
            if (tables[lang][code]) {
                EXPECT_TRUE(english[code].has_value()) << kFiles[lang] << " code " << code;
            }
}

TEST(LanguageFilesTest, BootWithTheShippedTexts) {
    resetProgress();
    // The five texts take the place of the synthetic ones and must be set before initialize, which
    // works from them.
    TavoLocalize::englishFile = readLanguage(0);
    TavoLocalize::spanishFile = readLanguage(1);
    TavoLocalize::germanFile = readLanguage(2);
    TavoLocalize::frenchFile = readLanguage(3);
    TavoLocalize::italianFile = readLanguage(4);
    // No stored language is passed, so the language of the system decides, here German.
    TavoLocalize::initialize(std::nullopt, SystemLanguage::German);
    ASSERT_EQ(TavoLocalize::languageSelected, TavoLocalize::German);
    // The catalogues and hints take their texts when they are built, so they come after
    // initialize.
    MarbleCollection::initCollection();
    AbilityCollection::initCollection();
    EmblemsCollection::initCollection();
    GameGlobals::init();
    for (int i = 0; i < 9; ++i) EXPECT_FALSE(AbilityCollection::get(i)->name.empty()) << i;
    for (int i = 0; i < 120; ++i) EXPECT_FALSE(EmblemsCollection::get(i)->description.empty()) << i;
    EXPECT_FALSE(GameGlobals::gameHintTitle[99].empty());
    EXPECT_TRUE(GameGlobals::gameHintTitle[17].empty());
    // The challenge's goal sentence reads as one sentence in every language.
    for (int lang = 0; lang < 5; ++lang) {
        TavoLocalize::languageSelected = lang;
        // The goal is put together from two texts around a number, with the spaces added here. If
        // code 341 ended in a space or code 343 began with one, two spaces would meet, and the
        // search below would find them.
        const std::string goal = TavoLocalize::get(341) + " 12 " + TavoLocalize::get(343) + "!";
        EXPECT_EQ(goal.find("  "), std::string::npos) << goal;
    }
    // The shipped texts sit in static state, so they are cleared again for later tests that expect
    // the synthetic ones.
    resetProgress();
}

}  // namespace
