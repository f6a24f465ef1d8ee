/*
 * Runs the online protocol's parsers and formatters on literal strings, with no server or engine
 * involved. Replies are joined from B, the bullet separator, and rows(), and each goes to one
 * parser whose decoded fields are then compared. Lists and single records treat bad input
 * differently: a malformed entry leaves an empty slot in its list, so later entries keep their
 * index, while a malformed single record gives no value.
 */
#include "online/Protocol.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace Protocol;

namespace {
const std::string B = std::string(kBullet);
// Joins n well-formed seven-field entries with bullets. rows(2, true) gives p0,10.5,4,1,3,-1,12, a
// bullet, p1,11.5,4,1,3,-1,12 and a closing bullet; with trailing false only that closing bullet
// is left out.
std::string rows(int n, bool trailing) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += B;
        s += "p" + std::to_string(i) + "," + std::to_string(10 + i) + ".5,4,1,3,-1,12";
    }
    return trailing ? s + B : s;
}
// Counts the slots that decoded, which can be fewer than size() because malformed entries stay in
// the list as empty optionals.
size_t filled(const auto& v) {
    size_t n = 0;
    for (const auto& r : v) n += r.has_value();
    return n;
}
}  // namespace

TEST(Protocol, QueryValuesAreWrittenTheServersWay) {
    EXPECT_EQ(levelCode(7), "007");
    EXPECT_EQ(levelCode(42), "042");
    EXPECT_EQ(levelCode(100), "100");
    // A decimal point whatever the locale, at most seven significant digits.
    const char* old = std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(formatTime(12.5), "12.5");
    EXPECT_EQ(formatTime(75.0), "75");
    EXPECT_EQ(formatTime(1.0 / 3.0), "0.3333333");
    // Six digits stand before the point, so the limit of seven leaves room for one decimal:
    // 123456.789 rounds to 123456.8.
    EXPECT_EQ(formatTime(123456.789), "123456.8");
    EXPECT_EQ(*parseNumber("65.25"), 65.25);
    // A null result means the German locale is not installed and nothing was switched. Otherwise
    // the locale must be put back, since it is process-wide and would reach later tests.
    if (old) std::setlocale(LC_ALL, "C");
}

TEST(Protocol, NumbersParseWholeOrNotAtAll) {
    EXPECT_EQ(parseInt("-12"), -12);
    // strtol would skip the leading blank, take the plus sign and stop quietly at a stray tail;
    // here each of these makes the whole text fail.
    for (const char* bad : {"", "12 ", " 12", "1.5", "+3", "0x10", "12a"}) EXPECT_FALSE(parseInt(bad)) << bad;
    for (const char* bad : {"", "1,5", "nan", "inf", "+1"}) EXPECT_FALSE(parseNumber(bad)) << bad;
}

TEST(Protocol, LeaderboardListsFollowTheBulletRule) {
    EXPECT_EQ(parseLeaderboard(rows(3, true)).size(), 3u);
    EXPECT_EQ(parseLeaderboard(rows(3, false)).size(), 2u);  // without the last bullet the third is not read
    // Twelve complete entries go in, and the list stops at ten.
    EXPECT_EQ(parseLeaderboard(rows(12, true)).size(), 10u);
    EXPECT_TRUE(parseLeaderboard("").empty());
    auto r = parseLeaderboard(rows(1, true));
    ASSERT_TRUE(r[0]);
    EXPECT_EQ(r[0]->nickname, "p0");
    EXPECT_DOUBLE_EQ(r[0]->time, 10.5);
    EXPECT_TRUE(r[0]->artifact);
    EXPECT_EQ(r[0]->abilityB, -1);
    EXPECT_EQ(r[0]->marble, 12);
    // A record with the wrong number of fields keeps its place, empty.
    auto broken = parseLeaderboard("a,1,2,0,1,1" + B + rows(1, true));
    // The first entry has six fields instead of seven. Keeping its slot matters because the index
    // in the list is the rank on the board.
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_FALSE(broken[0]);
    EXPECT_TRUE(broken[1]);
}

TEST(Protocol, RichestListsSplitOnDashes) {
    // The last entry counts with or without a closing dash, unlike the bullet lists, where it
    // would be dropped.
    EXPECT_EQ(filled(parseRichest("anna,5000-bob,300")), 2u);
    EXPECT_EQ(filled(parseRichest("anna,5000-bob,300-")), 2u);
    EXPECT_TRUE(parseRichest("").empty());
    std::string many;
    for (int i = 0; i < 12; ++i) many += (i ? "-" : "") + std::string("n") + std::to_string(i) + ",1";
    EXPECT_EQ(parseRichest(many).size(), 10u);
    // An entry without a cash field becomes an empty slot, so bob stays at index 1.
    auto r = parseRichest("solo-bob,300");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_FALSE(r[0]);
    EXPECT_EQ(r[1]->cash, 300);
}

TEST(Protocol, RecordsAndTokens) {
    auto best = parseBestRun("0,83.5,4,3,-1,12");
    ASSERT_TRUE(best);
    EXPECT_EQ(best->position, 0);
    EXPECT_DOUBLE_EQ(best->time, 83.5);
    EXPECT_EQ(best->marble, 12);
    EXPECT_FALSE(parseBestRun("not found"));
    EXPECT_FALSE(parseBestRun("0,83.5,4"));

    // Sixteen comma-separated fields, among them status strings of 120, 100, 100, 20, 9 and 60
    // characters.
    const std::string record =
        "1500,3,4,-1," + std::string(120, '0') + "," + std::string(100, '1') + "," + std::string(100, '0') + ",2," +
        "1" + std::string(19, '0') + "," + std::string(9, '0') + ",77,5,1," + std::string(60, '0') + ",0,1";
    auto acc = parseAccountRecord(record);
    ASSERT_TRUE(acc);
    EXPECT_EQ(acc->playerCash, 1500);
    EXPECT_EQ(acc->abilityB, -1);
    EXPECT_EQ(acc->levelStatus.size(), 100u);
    EXPECT_EQ(acc->noThrows, 77);
    EXPECT_TRUE(acc->isTemporary);
    EXPECT_FALSE(parseAccountRecord("ERROR"));
    // A seventeenth field is refused too: the count must match exactly, not merely reach sixteen.
    EXPECT_FALSE(parseAccountRecord(record + ",extra"));

    EXPECT_TRUE(isBoardPositionFlags("01001"));
    EXPECT_FALSE(isBoardPositionFlags("0100"));
    EXPECT_FALSE(isBoardPositionFlags("01002"));
    EXPECT_EQ(parseEmblem("x,17"), 17);
    EXPECT_EQ(parseEmblem("x,-1"), -1);
    EXPECT_FALSE(parseEmblem("not found"));
    EXPECT_EQ(parseTemporaryNickname("Player123,secret"), "Player123");
    EXPECT_EQ(parseRichPosition("4,9000")->position, 4);
}

TEST(Protocol, ChallengeRecords) {
    EXPECT_FALSE(parseChallenge("Err1"));
    // The bullet separates the five parts, so the level text may hold its own commas and line
    // breaks. After it come type, value, prize and id.
    auto c = parseChallenge("Start (1),0,0,0,0,0,0,1,1,1\nEnd (2),0,0,8,0,0,0,1,1,1\n" + B + "1" + B + "45.5" + B + "300" + B + "17");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->type, 1);
    EXPECT_DOUBLE_EQ(c->value, 45.5);
    EXPECT_EQ(c->prize, 300);
    EXPECT_EQ(c->id, 17);
    EXPECT_EQ(c->levelText.substr(0, 9), "Start (1)");
    EXPECT_FALSE(parseChallenge("text" + B + "1" + B + "2"));
}

TEST(Protocol, NumbersOutsideTheGamesFieldsAreMalformed) {
    // Each reply is well formed but for one number the game could not hold.
    EXPECT_TRUE(parseAccountData("n,pw,,2147483647"));
    // 2147483647 is the largest signed 32-bit value and passes; 3000000000 would wrap if it were
    // narrowed, so it is refused before that.
    EXPECT_FALSE(parseAccountData("n,pw,,3000000000"));
    EXPECT_FALSE(parseAccountData("n,pw,,-5"));
    // Ability 8 and marble 19 are the highest values taken. Each string below breaks one field: a
    // negative position or time, an oversized move count, ability 9 or -2, marble 20, and a
    // position one past the 32-bit limit.
    EXPECT_TRUE(parseBestRun("0,83.5,4,8,-1,19"));
    for (const char* bad :
         {"-1,83.5,4,3,-1,12", "0,-2,4,3,-1,12", "0,83.5,3000000000,3,-1,12", "0,83.5,4,9,-1,12",
          "0,83.5,4,3,-2,12", "0,83.5,4,3,-1,20", "2147483648,83.5,4,3,-1,12"})
        EXPECT_FALSE(parseBestRun(bad)) << bad;
    auto rows = parseLeaderboard("a,1.5,4,1,3,-1,12" + B + "b,1.5,4,1,3,-1,99" + B + "c,1.5,-4,1,3,-1,1" + B);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0]);
    EXPECT_FALSE(rows[1]);
    EXPECT_FALSE(rows[2]);
    // Cash must be plain digits, so 1e3 is refused although it would be a valid floating-point
    // number.
    auto rich = parseRichest("anna,2147483647-bob,3000000000-carl,1e3");
    ASSERT_EQ(rich.size(), 3u);
    EXPECT_TRUE(rich[0]);
    EXPECT_FALSE(rich[1]);
    EXPECT_FALSE(rich[2]);
    EXPECT_FALSE(parseRichPosition("0,3000000000"));
    EXPECT_FALSE(parseRichPosition("-1,10"));
    EXPECT_EQ(parseEmblem("x,-7"), -7);  // any negative: none
    EXPECT_FALSE(parseEmblem("x,120"));
    const std::string level = "Start (1),0,0,0,0,0,0,1,1,1\n";
    EXPECT_TRUE(parseChallenge(level + B + "0" + B + "5" + B + "300" + B + "17"));
    EXPECT_FALSE(parseChallenge(level + B + "2" + B + "5" + B + "300" + B + "17"));
    EXPECT_FALSE(parseChallenge(level + B + "0" + B + "5" + B + "3000000000" + B + "17"));
    EXPECT_FALSE(parseChallenge(level + B + "0" + B + "-5" + B + "300" + B + "17"));
    // The record: every counter and the balance within 32 bits.
    std::string record = "1500,3,4,-1," + std::string(120, '0') + "," + std::string(100, '1') + "," +
                         std::string(100, '0') + ",2," + "1" + std::string(19, '0') + "," +
                         std::string(9, '0') + ",77,5,1," + std::string(60, '0') + ",0,1";
    EXPECT_TRUE(parseAccountRecord(record));
    // substr(4) cuts off the leading 1500, so the balance is the only field that differs from the
    // record accepted above.
    EXPECT_FALSE(parseAccountRecord("3000000000" + record.substr(4)));
}
