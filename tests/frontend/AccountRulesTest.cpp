// The account screens' checks: lengths in letters, the order, what is shown last.
#include "FrontendFixture.h"
#include "online/AccountRules.h"
#include "online/AccountSync.h"

using namespace AccountRules;

namespace {
// Checks the rules an account form is held to and the copying between an account record and the
// game's globals. A check returns its failures in the order found, an empty list meaning that the
// input passes. This helper takes the message of the last failure, the one a screen shows, or an
// empty string when there is none. Messages such as L0:362 come from the synthetic language tables
// set up by the fixture.
std::string lastMessage(const std::vector<Failure>& f) { return f.empty() ? "" : f.back().message; }
}  // namespace

// The limits pinned here: a nickname of 3 to 19 letters, a password of at least 8 and an email of
// at least 6.
TEST_F(FrontendTest, CreationLengthsAtTheirEdges) {
    const struct {
        const char *nick, *pass, *email;
        bool passes;
    } cases[] = {
        {"ab", "password", "a@b.cd", false},
        {"abc", "password", "a@b.cd", true},
        {"abcdefghijklmnopqrs", "password", "a@b.cd", true},    // 19
        {"abcdefghijklmnopqrst", "password", "a@b.cd", false},  // 20
        {"abc", "passwor", "a@b.cd", false},
        {"abc", "password", "a@b.c", false},  // five letters
        {"äöü", "pässwörd", "ä@b.cd", true},  // letters, not bytes
        {"a•b", "password", "a@b.cd", false},
        {"a,b", "password", "a@b.cd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkCreation(c.nick, c.pass, c.email).empty(), c.passes) << c.nick << " " << c.email;
}

TEST_F(FrontendTest, TheLastFailingCheckIsTheOneShownAndFocused) {
    // Two fields fail: the nickname has two letters, and the email has its six but is no address.
    // The nickname's failure comes first in the list, the email's last.
    const auto f = checkCreation("ab", "password", "abcdef");
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f.front().focus, Field::Nickname);
    EXPECT_EQ(f.back().focus, Field::Email);
    EXPECT_EQ(lastMessage(f), "L0:362");
}

TEST_F(FrontendTest, ALoginWithAShortPasswordShowsOnlyThatMessage) {
    // The nickname is below three letters too, yet a login reports nothing about it.
    const auto f = checkLogin("a", "1234567");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].message, "Password must be at least 8 characters long");
    EXPECT_EQ(f[0].focus, Field::Password);
    EXPECT_TRUE(checkLogin("abc", "12345678").empty());
}

TEST_F(FrontendTest, APasswordChangeWithAShortDifferentFirstShowsTheLengthMessage) {
    // Both rules are broken, length and equality; the length failure has to come last to be the
    // one shown.
    const auto f = checkPasswordChange("short", "different1");
    EXPECT_EQ(lastMessage(f), "L0:360");
    EXPECT_EQ(f.back().focus, Field::NewPassword1);
    // Both are long enough, so what remains is that they differ.
    EXPECT_EQ(lastMessage(checkPasswordChange("longenough1", "longenough2")), "L0:357");
    EXPECT_EQ(checkPasswordChange("longenough", "short").back().focus, Field::NewPassword2);
}

TEST_F(FrontendTest, MigrationUsesItsOwnWords) {
    EXPECT_EQ(lastMessage(checkMigration("abc", "password", "abcdef")),
              "This email appears to be invalid, missing .");
    EXPECT_EQ(lastMessage(checkMigration("abc", "password", "a@b.c")), "This email appears to be invalid");
}

TEST_F(FrontendTest, ARecordAppliedIsTheRecordUploaded) {
    Protocol::AccountRecord r;
    r.playerCash = 131500;
    r.emblemSelected = 4;
    r.abilityA = 2;
    r.abilityB = -1;
    // The status strings hold one character per item, and '1' marks an owned one: marbleStatus
    // starts with "11", so marble 1 is purchased below.
    r.emblemStatus = std::string(120, '0');
    r.levelStatus = "1" + std::string(99, '0');
    r.goldLevelStatus = std::string(100, '0');
    r.noArtifacts = 3;
    r.marbleStatus = "11" + std::string(18, '0');
    r.abilityStatus = "001000000";
    r.noThrows = 77;
    r.noDeaths = 5;
    r.noAsteroidHits = 2;
    r.achievementStatus = std::string(60, '0');
    r.marbleSelected = 1;
    r.isTemporary = true;
    // The collections are filled first, because applying the record sets the purchased flags on
    // their entries.
    MarbleCollection::initCollection();
    AbilityCollection::initCollection();
    EmblemsCollection::initCollection();
    AccountSync::applyRecord(r);
    EXPECT_TRUE(GameGlobals::loggedIn);
    EXPECT_TRUE(GameGlobals::isTemporary);
    EXPECT_TRUE(MarbleCollection::marbles[1].purchased);
    EXPECT_TRUE(AbilityCollection::abilities[2].purchased);
    const Protocol::AccountRecord back = AccountSync::recordFromGlobals();
    EXPECT_EQ(back.playerCash, r.playerCash);
    EXPECT_EQ(back.levelStatus, r.levelStatus);
    EXPECT_EQ(back.marbleStatus, r.marbleStatus);
    EXPECT_EQ(back.abilityStatus, r.abilityStatus);
    // A negative slot has to survive the round trip, not be raised to 0.
    EXPECT_EQ(back.abilityB, -1);
    EXPECT_EQ(back.noThrows, 77);
    EXPECT_EQ(back.marbleSelected, 1);
}

TEST_F(FrontendTest, NewNicknamesKeepTheServersRule) {
    const struct {
        const char* nick;
        const char* message;  // "" passes
    } cases[] = {
        {"Zoë Roll", ""},           {"Zoe  Roll", "L0:409"},  // two spaces in a row
        {" Zoe", "L0:409"},                                   // a leading space
        {"Zoe\xD0\xB4x", "L0:410"},                           // a Cyrillic letter among Latin ones
        {"Zoe\tx", "L0:408"},                                 // a control character
        {"Zo-e", "L0:403"},                                   // a separator of the server's lists
    };
    for (const auto& c : cases) {
        // Password and email are valid in each case, so a message can come from the nickname
        // alone.
        const auto f = checkCreation(c.nick, "password", "a@b.cd");
        EXPECT_EQ(lastMessage(f), c.message) << c.nick;
        EXPECT_EQ(lastMessage(checkMigration(c.nick, "password", "a@b.cd")), c.message) << c.nick;
    }
}
