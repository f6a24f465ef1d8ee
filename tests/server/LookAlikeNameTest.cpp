// New names that look like an existing one are "nickname already taken" (or
// refused outright when they break the rule for names); names from before the
// rule keep working, twins included.
#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "server/SqlDatabase.h"
#include "server/Validation.h"

namespace marble::server::test {
namespace {

class LookAlikeNameTest : public ServerTest {
protected:
    Response add(const std::string& nick, const std::string& pass = "password1") {
        return client_->get("mscores_addplayer.php", {{"nick", nick}, {"pass", pass}, {"email", "a@b.cd"}});
    }
    Response check(const std::string& nick, const std::string& pass = "password1") {
        return client_->get("mscores_checkplayer.php", {{"nick", nick}, {"pass", pass}});
    }
};

TEST_P(LookAlikeNameTest, TwinsAreTakenAndRealNamesAccepted) {
    MARBLE_SKIP_WITHOUT_DB();
    ASSERT_EQ(add("Marble").body, "OK");
    ASSERT_EQ(add("Caf\u00E9").body, "OK");
    // Within the rule, but the same look: taken.
    for (const char* twin :
         {"MARBLE", "marble", "\uFF2D\uFF41\uFF52\uFF42\uFF4C\uFF45", "Marb1e", "MarbIe", "CAF\u00C9"}) {
        Response r = add(twin);
        EXPECT_EQ(r.status, 200) << twin;
        EXPECT_EQ(r.body, "nickname already taken") << twin;
    }
    // Outside the rule: refused, and nothing is made.
    for (const char* bad : {"Marble\u200B", "\uFEFFMarble", "Marble ", "Marble\u00A0", "M\u0430rble",
                            "Cafe\u0301", "\u202EelbraM", "Mar  ble"}) {
        EXPECT_EQ(add(bad).status, 400) << bad;
        EXPECT_EQ(check(bad).body, "ERROR") << bad;
    }
    // Real names of every kind are accepted, next to each other.
    for (const char* real :
         {"Zo\u00EB M\u00FCller", "Jos\u00E9", "Jose", "\u0414\u043C\u0438\u0442\u0440\u0438\u0439",
          "\u0395\u03BB\u03AD\u03BD\u03B7", "\u5C71\u7530\u592A\u90CE", "\uAE40\uBBFC\uC900",
          "\u0645\u062D\u0645\u062F", "Marbles", "Mar ble"}) {
        EXPECT_EQ(add(real).body, "OK") << real;
        EXPECT_EQ(check(real).body, "OK") << real;
    }
    // A temporary account cannot move to a twin either; to a free name it can.
    std::string temp = client_->get("mscores_addtempplayer.php").body;
    temp = temp.substr(0, temp.find(','));
    Params move = {
        {"from", temp}, {"to", "MARBLE"}, {"pwd", "password1"}, {"email", "m@x.org"}, {"cash", "20000"}};
    EXPECT_EQ(client_->get("mscores_migrateaccount.php", move).body, "nickname already taken");
    move[1].second = "M\u0430rble";
    EXPECT_EQ(client_->get("mscores_migrateaccount.php", move).status, 400);
    move[1].second = "Bj\u00F6rn";
    EXPECT_EQ(client_->get("mscores_migrateaccount.php", move).body, "OK");
    EXPECT_EQ(add("BJ\u00D6RN").body, "nickname already taken");
}

TEST_P(LookAlikeNameTest, NamesFromBeforeTheRuleKeepWorking) {
    MARBLE_SKIP_WITHOUT_DB();
    for (const char* nick : {"Marble", "Second", "Third"}) ASSERT_EQ(add(nick).body, "OK");
    server_->stop();
    server_.reset();
    {
        // The database as it was before names had skeletons, with two twins
        // of "Marble" that the old rule let in.
        auto database = openDatabase(db_->address);
        auto c = database->connect();
        c->runScript("DROP INDEX accounts_skeleton");
        c->runScript("ALTER TABLE accounts DROP COLUMN nick_skeleton");
        c->runScript("UPDATE schema_version SET version = 3");
        for (auto [from, to] :
             {std::pair<std::string, std::string>{"Second", "Marble\u200B"}, {"Third", "MARBLE "}})
            c->run("UPDATE accounts SET nick = ?, nick_key = ? WHERE nick = ?", {to, nicknameKey(to), from});
    }
    restart();
    for (const char* nick : {"Marble", "Marble\u200B", "MARBLE "}) {
        EXPECT_EQ(check(nick).body, "OK") << nick;
        EXPECT_NE(client_->get("mscores_getaccountdataextended.php", {{"nick", nick}}).body, "ERROR") << nick;
    }
    for (const char* twin : {"marble", "Marb1e"}) EXPECT_EQ(add(twin).body, "nickname already taken") << twin;
    EXPECT_EQ(add("Marbled").body, "OK");
    auto database = openDatabase(db_->address);
    auto c = database->connect();
    EXPECT_EQ(c->run("SELECT COUNT(DISTINCT nick_skeleton) FROM accounts").rows[0][0], "4");
}

INSTANTIATE_TEST_SUITE_P(Backends, LookAlikeNameTest, testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

}  // namespace
}  // namespace marble::server::test
