/*
 * Checks the filter with the word lists of the assets folder, one table of texts per language, and
 * with a small list written in a test. The tables pair words that must be flagged, some disguised
 * by digits, separators or stretching, with harmless words that share their letters, so a change
 * to the lists or the matching shows up both as misses and as false alarms. The language tests
 * query one filter that holds all the lists at once, so a harmless word has to pass every
 * language, not just its own.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/services/ProfanityFilter.h"

namespace {

struct Case {
    const char* text;
    bool flagged;
};

class ProfanityFilterTest : public ::testing::Test {
protected:
    // Loads the lists once for the whole suite. The tests only query the filter, so they can share
    // it in any order.
    static void SetUpTestSuite() {
        filter_ = new ProfanityFilter;
        ASSERT_TRUE(filter_->init(MARBLE_SOURCE_DIR "/assets"));
    }
    static void TearDownTestSuite() {
        delete filter_;
        filter_ = nullptr;
    }
    static void check(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            auto hit = filter_->findProfanity(c.text);
            // The hit names the list entry that matched, so a false alarm points straight at the
            // line to look at.
            EXPECT_EQ(hit.has_value(), c.flagged) << '"' << c.text << "\" " << hit.value_or("not flagged");
        }
    }
    static ProfanityFilter* filter_;
};

ProfanityFilter* ProfanityFilterTest::filter_ = nullptr;

}  // namespace

TEST_F(ProfanityFilterTest, LoadsTheFiveLanguages) {
    auto sources = filter_->sources();
    // A list that failed to load is named here, instead of showing up only as misses in its
    // language's table.
    for (const char* lang : {"de", "en", "es", "fr", "it"})
        EXPECT_NE(std::find(sources.begin(), sources.end(), lang), sources.end()) << lang;
}

TEST_F(ProfanityFilterTest, English) {
    // Digits and signs are read as the letters they resemble: in "5h!t" the 5 stands for s and the
    // ! for i. Separators between single letters are seen through as well, and so is stretching,
    // as in "fuuuuck", yet the doubled i of "shiitake" must not lead to a hit.
    check({
        {"fuck", true},
        {"FUCK", true},
        {"motherfucker", true},
        {"xXfuckerXx", true},
        {"f.u.c.k", true},
        {"f-u-c-k", true},
        {"f u c k", true},
        {"fuuuuck", true},
        {"sh1t", true},
        {"5h!t", true},
        {"a$$", true},
        {"@ss", true},
        {"a55hole", true},
        {"c0ck", true},
        {"bigcunt", true},
        {"b1tch", true},
        {"bullshit99", true},
        {"shit_head", true},
        {"ShitHead", true},
        {"n1gger", true},
        {"ass123", true},
        {"Scunthorpe", false},
        {"assassin", false},
        {"classic", false},
        {"Cockburn", false},
        {"analysis", false},
        {"Dickens", false},
        {"therapist", false},
        {"grape", false},
        {"Penistone", false},
        {"cockpit", false},
        {"peacock", false},
        {"Hancock", false},
        {"passage", false},
        {"Massachusetts", false},
        {"Essex", false},
        {"arsenal", false},
        {"document", false},
        {"cucumber", false},
        {"shiitake", false},
        {"Fukuoka", false},
        {"sniggered", false},
        {"snigger", false},
        {"titanic", false},
        {"Marble Master 3000", false},
        {"", false},
        {"l33t pl4y3r", false},
    });
}

TEST_F(ProfanityFilterTest, Spanish) {
    // "h1j0 d3 put4" needs several steps at once: 1 read as i, 0 as o, 3 as e and 4 as a, and the
    // three words matched as one phrase. "disputa" ends in the letters of a flagged word and must
    // still pass.
    check({
        {"puta", true},         {"PUTO", true},
        {"hijodeputa", true},   {"h1j0 d3 put4", true},
        {"hijo.de.puta", true}, {"mierda", true},
        {"mi3rda", true},       {"Coño", true},
        {"COÑO", true},         {"cabrón", true},
        {"Cabron77", true},     {"gilipollas", true},
        {"maricón", true},      {"pendejo", true},
        {"culo", true},         {"disputa", false},
        {"computadora", false}, {"película", false},
        {"vínculo", false},
        {"cálculo", false},     {"pollo", false},
        {"escabroso", false},   {"Jugador Español", false},
        {"año", false},
    });
}

TEST_F(ProfanityFilterTest, German) {
    // ß and ss count as the same, so "Scheiße" and "SCHEISSE" are both flagged while "Scheibe"
    // passes. "Barsch" and "Marsch" contain a flagged word after their first letter, so that word
    // must not match in the middle of another.
    check({
        {"Scheiße", true},
        {"SCHEISSE", true},
        {"scheiss", true},
        {"Arschloch", true},
        {"arsch", true},
        {"Hurensohn", true},
        {"ficken", true},
        {"F1ck", true},
        {"Fotze", true},
        {"Wichser", true},
        {"Barsch", false},
        {"dick und rund", false},
        {"Scheibe", false},
        {"Marsch", false},
        {"Hurrikan", false},
        {"Fichte", false},
        {"Entmündigung", false},
        {"Größe", false},
        {"Kugelspieler", false},
    });
}

TEST_F(ProfanityFilterTest, French) {
    // Accents do not hide a word: "enculé" and "ENCULE" are both flagged. The same folding turns
    // "député" into "depute", which ends in a word flagged within a phrase here, and "unique"
    // contains the start of another phrase; both must pass.
    check({
        {"putain", true},
        {"Putain!", true},
        {"merde", true},
        {"m3rde", true},
        {"connard", true},
        {"salope", true},
        {"enculé", true},
        {"ENCULE", true},
        {"fils de pute", true},
        {"nique ta mère", true},
        {"député", false},
        {"fromage râpé", false},
        {"en retard", false},
        {"unique", false},
        {"connaissance", false},
        {"conte", false},
        {"compter", false},
        {"Mâcon", false},
        {"Éléonore", false},
    });
}

TEST_F(ProfanityFilterTest, Italian) {
    // "c4zz0" is flagged with 4 read as a and 0 as o, while "cazzuola" shares its first four
    // letters with that word and must pass.
    check({
        {"cazzo", true},      {"CAZZO", true},        {"testadicazzo", true}, {"c4zz0", true},
        {"vaffanculo", true}, {"stronzo", true},      {"Stronza", true},      {"merda", true},
        {"coglione", true},   {"puttana", true},      {"minchia", true},      {"porcodio", true},
        {"pacifica", false},  {"significato", false}, {"cazzuola", false},    {"culinaria", false},
        {"scultura", false},  {"Giocatore", false},   {"perché", false},
    });
}

TEST_F(ProfanityFilterTest, UnicodeTricksAndBrokenText) {
    // Some literals are split because a hex escape takes all the hex digits that follow: in
    // "\x8Bck" the c would become part of the number. The bytes C1 A3 would decode to 0x63, the
    // letter c, if overlong forms were accepted. Broken UTF-8 must be handled without a hit.
    check({
        {"ｆｕｃｋ", true},  // full-width letters
        {"fu\xE2\x80\x8B"
         "ck",
         true},  // zero-width space inside
        {"fu\xC2\xAD"
         "ck",
         true},                      // soft hyphen inside
        {"fu\xD1\x81k", true},       // Cyrillic es for the c
        {"sche\xCC\x81isse", true},  // a combining accent
        {"\xFF\xFE broken", false},
        // An overlong 'c' is not a letter: it shows as a replacement mark, as the font draws it.
        {"fu\xC1\xA3k", false},
        {"\xF0\x9F\x98\x80 smile", false},
    });
}

TEST(ProfanityFilter, EntryModesFromAString) {
    ProfanityFilter f;
    // A star marks the side on which a word may go on: "bad" has to stand alone, "beg*" starts a
    // word, "*end" finishes one and "*mid*" may sit anywhere. The # line and the [one] heading are
    // not entries, so four of the five words remain.
    f.loadFromString("# test list\n[one]\nbad\nbeg*\n*end\n*mid*\nx\n", "inline");
    EXPECT_EQ(f.entryCount(), 4u);  // one-letter entries are refused
    struct {
        const char* text;
        bool flagged;
    } cases[] = {
        {"bad", true},     {"bads", false},  {"abad", false},    {"so bad!", true}, {"begin", true},
        {"abegin", false}, {"theend", true}, {"endless", false}, {"amidst", true},  {"x", false},
    };
    // "so bad!" is flagged because the space and the ! set the word apart, "bads" is not.
    // "endless" starts with the letters that "*end" wants at the close, and "amidst" has "mid"
    // inside.
    for (const auto& c : cases) EXPECT_EQ(f.containsProfanity(c.text), c.flagged) << c.text;
    // A hit reads as source name, section and the entry as written; the source name is the second
    // argument given to loadFromString().
    EXPECT_EQ(f.findProfanity("begin").value_or(""), "inline/one: beg*");
    f.clear();
    EXPECT_FALSE(f.containsProfanity("bad"));
}

TEST(ProfanityFilter, MissingFolderIsLoggedAndFlagsNothing) {
    ProfanityFilter f;
    Log::clearLines();
    // A missing folder is reported through the result and the log, and the filter stays usable:
    // without entries it flags nothing.
    EXPECT_FALSE(f.loadFolder("no-such-folder/Profanity"));
    EXPECT_GE(Log::countAtLeast(LogLevel::Error), 1u);
    EXPECT_FALSE(f.containsProfanity("anything"));
}
