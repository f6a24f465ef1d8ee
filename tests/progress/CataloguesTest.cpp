/*
 * Checks the marble, ability and emblem catalogues against complete tables of expected values,
 * then the way their owned flags travel to and from GameGlobals. initCollection builds a catalogue
 * once, writeToGlobal turns the purchased flags into a string with one character per item, and
 * readFromGlobal turns such a string back into flags. An item's index is also its position in that
 * string, so the order of a table is part of the saved format. The catalogues are static, so each
 * test first builds those it uses, and texts are compared by language number and text code.
 */
#include "ProgressFixture.h"

namespace {

using CataloguesTest = ProgressTest;

TEST_F(CataloguesTest, MarbleTable) {
    MarbleCollection::initCollection();
    struct Row {
        const char* name;
        int maxSpeed, brake, bounce, price;
    } rows[20] = {
        {"Deneb", 1, 1, 1, 3000},         {"Andromeda", 2, 1, 1, 7700},
        {"Sirius", 3, 1, 5, 10400},       {"Rotanev", 3, 5, 2, 13900},
        {"Alfa Aurigae", 2, 1, 5, 19300}, {"Betelgeuse", 3, 1, 1, 35000},
        {"Bellatrix", 3, 5, 3, 59000},    {"Arrakis", 4, 1, 5, 87000},
        {"Nihal", 1, 3, 4, 99500},        {"Arneb", 4, 5, 1, 131500},
        {"Mizar", 4, 2, 4, 196000},       {"Alula", 2, 5, 5, 257000},
        {"Vega", 4, 4, 4, 375000},        {"Sualocin", 1, 5, 5, 496800},
        {"Grumium", 5, 1, 1, 856000},     {"Cor Hydrae", 4, 3, 2, 999000},
        {"Praecipula", 5, 1, 5, 1445000}, {"Nodus Secundus", 5, 2, 4, 1550000},
        {"Cor Leonis", 5, 5, 1, 1740000}, {"Tau Electra", 5, 3, 5, 1999000},
    };
    // The count is asserted before the loop because get returns null past the end and the loop
    // dereferences its result at once.
    ASSERT_EQ(MarbleCollection::getMarblesCount(), 20);
    for (int i = 0; i < 20; ++i) {
        const marbleData& m = *MarbleCollection::get(i);
        EXPECT_EQ(m.name, rows[i].name);
        EXPECT_EQ(m.desc, "");
        EXPECT_EQ(m.maxSpeed, rows[i].maxSpeed) << i;
        EXPECT_EQ(m.brake, rows[i].brake) << i;
        EXPECT_EQ(m.bounce, rows[i].bounce) << i;
        EXPECT_EQ(m.price, rows[i].price) << i;
        // Marble 0 is the one a new player owns. That is why the string written below is a 1
        // followed by 19 zeros.
        EXPECT_EQ(m.purchased, i == 0) << i;
    }
    EXPECT_EQ(MarbleCollection::get(20), nullptr);
    EXPECT_EQ(MarbleCollection::get(-1), nullptr);
    EXPECT_EQ(MarbleCollection::getUnlockedMarblesCount(), 1);
    MarbleCollection::writeToGlobal();
    EXPECT_EQ(GameGlobals::marbleStatus, "1" + std::string(19, '0'));
}

TEST_F(CataloguesTest, AbilityTableAndTexts) {
    AbilityCollection::initCollection();
    const int prices[9] = {8000, 16000, 30000, 10000, 20000, 30000, 20000, 75000, 100000};
    ASSERT_EQ(AbilityCollection::getAbilityCount(), 9);
    for (int i = 0; i < 9; ++i) {
        const abilityData& a = *AbilityCollection::get(i);
        EXPECT_EQ(a.price, prices[i]) << i;
        EXPECT_FALSE(a.purchased);
        // Each ability uses two neighbouring codes, name first. Ability 0 has 93 and 94, and
        // ability 8 has 93 + 16 = 109 and 110, right before the emblem texts that start at 111.
        EXPECT_EQ(a.name, expectedText(0, 93 + 2 * i));
        EXPECT_EQ(a.description, expectedText(0, 94 + 2 * i));
    }
    EXPECT_EQ(AbilityCollection::get(-1), nullptr);  // an empty slot
    EXPECT_EQ(AbilityCollection::getUnlockedAbilityCount(), 0);
}

TEST_F(CataloguesTest, EmblemTable) {
    EmblemsCollection::initCollection();
    ASSERT_EQ(EmblemsCollection::getEmblemCount(), 120);
    // The status string already has its full length at this point, without a call to writeToGlobal
    // from the test.
    EXPECT_EQ(GameGlobals::emblemStatus, std::string(120, '0'));
    // This map covers emblems 60 to 119 only. The 22 single prices stand here, and the range calls
    // below add the runs of equal prices.
    std::map<int, int> prices = {{60, 25000},  {61, 80000},  {62, 60000},  {71, 15000},  {72, 25000},
                                 {73, 25000},  {79, 200000}, {80, 10000},  {88, 50000},  {89, 10000},
                                 {90, 30000},  {94, 100000}, {99, 120000}, {100, 10000}, {101, 150000},
                                 {102, 50000}, {103, 10000}, {104, 10000}, {105, 30000}, {109, 10000},
                                 {110, 30000}, {119, 30000}};
    auto range = [&](int from, int to, int price) {
        for (int i = from; i <= to; ++i) prices[i] = price;
    };
    range(63, 70, 10000);
    range(74, 78, 10000);
    range(81, 84, 30000);
    range(85, 87, 10000);
    range(91, 93, 10000);
    range(95, 98, 10000);
    range(106, 108, 50000);
    range(111, 115, 50000);
    range(116, 118, 10000);
    // The runs add 38 entries to the 22 single ones. A gap would otherwise go unnoticed as such,
    // since prices[i] creates a missing entry with price 0.
    ASSERT_EQ(prices.size(), 60u);
    for (int i = 0; i < 120; ++i) {
        const emblemData& e = *EmblemsCollection::get(i);
        EXPECT_FALSE(e.purchased);
        EXPECT_EQ(e.progress, 0.0f);
        EXPECT_EQ(e.description, expectedText(0, 111 + i)) << i;
        if (i < 60) {
            EXPECT_EQ(e.code, i);
            EXPECT_EQ(e.price, 15000);
        } else {
            // From emblem 60 on there is no code, which is shown by -1, and prices differ. The
            // first 60 have their own index as code and one common price.
            EXPECT_EQ(e.code, -1) << i;
            EXPECT_EQ(e.price, prices[i]) << i;
        }
    }
    // The index is padded to three digits, so 7 becomes 007. A negative index stands for no emblem
    // and has a picture of its own.
    EXPECT_EQ(EmblemsCollection::picturePath(7), "Emblems/Emblem-007");
    EXPECT_EQ(EmblemsCollection::picturePath(119), "Emblems/Emblem-119");
    EXPECT_EQ(EmblemsCollection::picturePath(-1), "Emblems/EmblemNone");
}

TEST_F(CataloguesTest, StatusStringsRoundTrip) {
    MarbleCollection::initCollection();
    AbilityCollection::initCollection();
    EmblemsCollection::initCollection();

    // The ones stand at positions 3 and 8, counted from zero, and these must be the two abilities
    // that become owned.
    GameGlobals::abilityStatus = "000100001";
    AbilityCollection::readFromGlobal();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(AbilityCollection::get(i)->purchased, i == 3 || i == 8) << i;
    EXPECT_EQ(AbilityCollection::getUnlockedAbilityCount(), 2);

    GameGlobals::marbleStatus = "01x1";  // short: marbles 4..19 keep their flags
    MarbleCollection::readFromGlobal();
    // Marble 0 was owned after initCollection, so a 0 in the string takes ownership away: reading
    // replaces a flag instead of merging it. The x at position 2 counts as not owned.
    EXPECT_FALSE(MarbleCollection::get(0)->purchased);
    EXPECT_TRUE(MarbleCollection::get(1)->purchased);
    EXPECT_FALSE(MarbleCollection::get(2)->purchased);
    EXPECT_TRUE(MarbleCollection::get(3)->purchased);
    MarbleCollection::writeToGlobal();
    // Writing back always yields one character per marble, and only 0 or 1. The four characters
    // 01x1 thus come out as 0101 followed by 16 zeros.
    EXPECT_EQ(GameGlobals::marbleStatus, "0101" + std::string(16, '0'));

    // Emblem 100 is set in the catalogue only. The string below has 60 characters and ends before
    // it, so reading must leave the flag as it is, while emblem 59 gets its flag from the last
    // character.
    EmblemsCollection::get(100)->purchased = true;
    GameGlobals::emblemStatus = std::string(59, '0') + "1";
    EmblemsCollection::readFromGlobal();
    EXPECT_TRUE(EmblemsCollection::get(59)->purchased);
    EXPECT_TRUE(EmblemsCollection::get(100)->purchased);
    // The two are emblem 59 from the string and emblem 100 from the catalogue.
    EXPECT_EQ(EmblemsCollection::getUnlockedEmblemsCount(), 2);
    EmblemsCollection::writeToGlobal();
    EXPECT_EQ(GameGlobals::emblemStatus.size(), 120u);
}

TEST_F(CataloguesTest, LanguageChangeKeepsOwnedFlagsAndRenewsTexts) {
    AbilityCollection::initCollection();
    EmblemsCollection::initCollection();
    AbilityCollection::get(2)->purchased = true;
    // The flag of ability 2 is in the status string before the language changes. The progress of
    // emblem 70 has no such copy, since a string of zeros and ones cannot hold 0.5, so the emblem
    // catalogue has to keep it through the change.
    AbilityCollection::writeToGlobal();
    EmblemsCollection::get(70)->progress = 0.5f;

    TavoLocalize::languageSelected = TavoLocalize::French;
    EmblemsCollection::onLanguageChange();
    AbilityCollection::onLanguageChange();
    AbilityCollection::get(5)->purchased = true;
    AbilityCollection::writeToGlobal();

    // Position 2 was bought before the change and position 5 after it. Both must be there, so the
    // catalogue still accepts and writes flags once its texts are renewed.
    EXPECT_EQ(GameGlobals::abilityStatus, "001001000");
    // Ability 5 has its name at 93 + 2 * 5 = 103, and emblem 70 has its description at 111 + 70 =
    // 181. The first argument, 3, is French.
    EXPECT_EQ(AbilityCollection::get(5)->name, expectedText(3, 103));
    EXPECT_EQ(EmblemsCollection::get(70)->description, expectedText(3, 181));
    EXPECT_EQ(EmblemsCollection::get(70)->progress, 0.5f);
    EXPECT_EQ(EmblemsCollection::get(70)->price, 10000);
}

TEST_F(CataloguesTest, InitCollectionRunsOnce) {
    MarbleCollection::initCollection();
    MarbleCollection::get(5)->purchased = true;
    // The second call must do nothing. If it built the table again, marble 5 would be unowned as
    // at the start and a purchase would be lost.
    MarbleCollection::initCollection();
    EXPECT_TRUE(MarbleCollection::get(5)->purchased);
    EmblemsCollection::initCollection();
    EmblemsCollection::get(61)->purchased = true;
    EmblemsCollection::initCollection();
    EXPECT_TRUE(EmblemsCollection::get(61)->purchased);
}

}  // namespace
