// Every endpoint round trip against a real server, on SQLite and PostgreSQL.
#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "server/Validation.h"

namespace marble::server::test {
namespace {

// Sends requests to a running server through client_ and compares the answers as exact text, so
// field order, separators and number format are all pinned down. The fixture's helpers create
// accounts, send runs and build a full record; the tests then read the same data back through
// other endpoints. Where a test needs a message, a challenge or a rebuild, it calls the server's
// store directly. Most answers depend on the order of earlier requests, because ties go to whoever
// came first.
const std::string kBullet = "\xE2\x80\xA2";

// Keeps empty pieces: "a,b," gives "a", "b" and "", and an empty string gives one empty piece. The
// separator must not be empty, or start would never advance.
std::vector<std::string> split(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) return out;
        start = p + sep.size();
    }
}

class EndpointTest : public ServerTest {
protected:
    // Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. The
    // nickname is the first field of the answer.
    std::string tempPlayer() {
        auto r = client_->get("mscores_addtempplayer.php");
        EXPECT_EQ(r.status, 200);
        return split(r.body, ",")[0];
    }
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but goes on
    // running.
    void named(const std::string& nick, const std::string& pass = "password1") {
        auto r = client_->get("mscores_addplayer.php",
                              {{"nick", nick}, {"pass", pass}, {"email", "me@example.org"}});
        ASSERT_EQ(r.status, 200);
        ASSERT_EQ(r.body, "OK");
    }
    // The time is passed as text so that a test decides the exact digits sent. The defaults are
    // what the boards show as "-1,-1,0" at the end of an entry.
    Response score(const std::string& level, const std::string& nick, const std::string& time, int moves,
                   int art, int aba = -1, int abb = -1, int mar = 0) {
        return client_->get("mscores_addscore.php", {{"level", level},
                                                     {"nick", nick},
                                                     {"timec", time},
                                                     {"moves", std::to_string(moves)},
                                                     {"art", std::to_string(art)},
                                                     {"aba", std::to_string(aba)},
                                                     {"abb", std::to_string(abb)},
                                                     {"mar", std::to_string(mar)}});
    }
    // The values differ from those of a fresh record in nearly all fields, so a dropped or swapped
    // one shows up. The strings keep their full length: "11" and 98 zeros make the 100 characters
    // of les.
    Params record(const std::string& nick, const std::string& cash) {
        return {{"nick", nick},
                {"cash", cash},
                {"se", "5"},
                {"seaa", "2"},
                {"seab", "-1"},
                {"ems", "1" + zeros(119)},
                {"les", "11" + zeros(98)},
                {"gls", "1" + zeros(99)},
                {"noa", "3"},
                {"mas", "11" + zeros(18)},
                {"abs", "001" + zeros(6)},
                {"thr", "120"},
                {"dth", "7"},
                {"ahi", "2"},
                {"ast", "1" + zeros(59)},
                {"semr", "1"}};
    }
};

TEST_P(EndpointTest, TemporaryAccountHasAFreshRecord) {
    MARBLE_SKIP_WITHOUT_DB();
    std::string a = tempPlayer(), b = tempPlayer();
    EXPECT_NE(a, b);
    EXPECT_TRUE(validNickname(a)) << a;
    auto rec = client_->get("mscores_getaccountdataextended.php", {{"nick", a}});
    auto f = split(rec.body, ",");
    // Fatal, because the checks below index up to f[15]. The answer holds the fifteen uploaded
    // values without the nickname, then one more field.
    ASSERT_EQ(f.size(), 16u) << rec.body;
    EXPECT_EQ(f[0], "0");
    EXPECT_EQ(f[1], "-1");
    EXPECT_EQ(f[2], "-1");
    EXPECT_EQ(f[3], "-1");
    EXPECT_EQ(f[4], zeros(120));
    EXPECT_EQ(f[5], zeros(100));
    EXPECT_EQ(f[6], zeros(100));
    // Unlike the other strings, this one does not start out as all zeros: its first character is
    // already set.
    EXPECT_EQ(f[8], "1" + zeros(19));
    EXPECT_EQ(f[9], zeros(9));
    EXPECT_EQ(f[13], zeros(60));
    EXPECT_EQ(f[14], "0");
    // The last field is 1 for a temporary account; the migration test sees it become 0.
    EXPECT_EQ(f[15], "1");

    // The derived password is shown to the owner and logs in.
    auto data = split(client_->get("mscores_getaccountdata.php", {{"nick", a}}).body, ",");
    ASSERT_EQ(data.size(), 4u);
    EXPECT_EQ(data[0], a);
    EXPECT_GE(data[1].size(), 8u);
    EXPECT_EQ(data[3], "0");
    EXPECT_EQ(client_->get("mscores_checkplayer.php", {{"nick", a}, {"pass", data[1]}}).body, "OK");
    EXPECT_NE(client_->get("mscores_checkplayer.php", {{"nick", a}, {"pass", "wrongpass"}}).body, "OK");
}

TEST_P(EndpointTest, NamedAccountsAndPasswords) {
    MARBLE_SKIP_WITHOUT_DB();
    named("Marble Fan");
    // Nicknames that differ only in letter case count as the same one.
    EXPECT_EQ(client_
                  ->get("mscores_addplayer.php",
                        {{"nick", "marble FAN"}, {"pass", "password2"}, {"email", "x@y.zz"}})
                  .body,
              "nickname already taken");
    EXPECT_EQ(client_->get("mscores_checkplayer.php", {{"nick", "Marble Fan"}, {"pass", "password1"}}).body,
              "OK");
    // The refused registration above carried password2; it must not have replaced the password of
    // the existing account.
    EXPECT_NE(client_->get("mscores_checkplayer.php", {{"nick", "Marble Fan"}, {"pass", "password2"}}).body,
              "OK");
    EXPECT_NE(client_->get("mscores_checkplayer.php", {{"nick", "Nobody"}, {"pass", "password1"}}).body,
              "OK");
    // Named accounts never show a password.
    EXPECT_EQ(client_->get("mscores_getaccountdata.php", {{"nick", "Marble Fan"}}).body,
              "Marble Fan,,me@example.org,0");
    EXPECT_EQ(client_->get("mscores_getaccountdata.php", {{"nick", "Nobody"}}).body, "not found");
    EXPECT_EQ(client_->get("mscores_getaccountdataextended.php", {{"nick", "Nobody"}}).body, "ERROR");

    auto change = [&](const std::string& o, const std::string& n) {
        return client_->get("mscores_updatepwd.php", {{"nick", "Marble Fan"}, {"oldpwd", o}, {"newpwd", n}})
            .body;
    };
    // The refused change must also leave the password alone, or the next call, which gives
    // password1 as the old one, would fail.
    EXPECT_EQ(change("wrongpass", "password3"), "ERR1");
    EXPECT_EQ(change("password1", "password3"), "OK");
    EXPECT_NE(client_->get("mscores_checkplayer.php", {{"nick", "Marble Fan"}, {"pass", "password1"}}).body,
              "OK");
    EXPECT_EQ(client_->get("mscores_checkplayer.php", {{"nick", "Marble Fan"}, {"pass", "password3"}}).body,
              "OK");
}

TEST_P(EndpointTest, MigrationMovesRecordAndRuns) {
    MARBLE_SKIP_WITHOUT_DB();
    std::string temp = tempPlayer();
    ASSERT_EQ(client_->get("mscores_updateaccountdataextended.php", record(temp, "150")).body, "OK");
    ASSERT_EQ(score("003", temp, "20.5", 4, 1).body, "OK");
    named("Taken");
    // Captures temp by reference, so assigning to temp later changes which account is migrated.
    auto migrate = [&](const std::string& to) {
        return client_
            ->get("mscores_migrateaccount.php", {{"from", temp},
                                                 {"to", to},
                                                 {"pwd", "password9"},
                                                 {"email", "new@mail.org"},
                                                 {"cash", "20150"}})
            .body;
    };
    // A refused migration must leave the temporary account whole, since the next line migrates it
    // under another name.
    EXPECT_EQ(migrate("taken"), "nickname already taken");
    EXPECT_EQ(migrate("Newcomer"), "OK");
    auto f = split(client_->get("mscores_getaccountdataextended.php", {{"nick", "Newcomer"}}).body, ",");
    ASSERT_EQ(f.size(), 16u);
    // The cash comes from the migration request and replaces the 150 uploaded before; the other
    // record fields are carried over.
    EXPECT_EQ(f[0], "20150");
    EXPECT_EQ(f[5], "11" + zeros(98));
    EXPECT_EQ(f[15], "0");
    // The account is moved, not copied: the old nickname no longer has a record.
    EXPECT_EQ(client_->get("mscores_getaccountdataextended.php", {{"nick", temp}}).body, "ERROR");
    EXPECT_EQ(
        client_
            ->get("mscores_getbestplayerscore.php", {{"level", "003"}, {"player", "Newcomer"}, {"mode", "0"}})
            .body,
        "0,20.5,4,-1,-1,0");
    EXPECT_EQ(client_->get("mscores_getscores.php", {{"level", "003"}, {"mode", "0"}}).body,
              "Newcomer,20.5,4,1,-1,-1,0" + kBullet);
    EXPECT_EQ(client_->get("mscores_checkplayer.php", {{"nick", "Newcomer"}, {"pass", "password9"}}).body,
              "OK");
    EXPECT_EQ(client_->get("mscores_getaccountdata.php", {{"nick", "Newcomer"}}).body,
              "Newcomer,,new@mail.org,20150");
    // Named accounts cannot be migrated again.
    temp = "Newcomer";
    EXPECT_NE(migrate("Other"), "OK");
}

TEST_P(EndpointTest, RecordUploadRoundTrips) {
    MARBLE_SKIP_WITHOUT_DB();
    named("Keeper");
    ASSERT_EQ(client_->get("mscores_updateaccountdataextended.php", record("Keeper", "12345")).body, "OK");
    // The values follow the order of record() without the nickname; the closing 0 marks a named
    // account.
    std::string expected = "12345,5,2,-1,1" + zeros(119) + ",11" + zeros(98) + ",1" + zeros(99) + ",3,11" +
                           zeros(18) + ",001" + zeros(6) + ",120,7,2,1" + zeros(59) + ",1,0";
    EXPECT_EQ(client_->get("mscores_getaccountdataextended.php", {{"nick", "Keeper"}}).body, expected);
    // The emblem is the se value of the uploaded record.
    EXPECT_EQ(client_->get("mscores_getplayeremblem.php", {{"nick", "Keeper"}}).body, "Keeper,5");
    EXPECT_EQ(client_->get("mscores_getplayeremblem.php", {{"nick", "Nobody"}}).body, "not found");
    // An upload for an unknown nickname is refused and does not create the account.
    EXPECT_EQ(client_->get("mscores_updateaccountdataextended.php", record("Nobody", "1")).body, "ERROR");
}

TEST_P(EndpointTest, BoardsOrderAndPositions) {
    MARBLE_SKIP_WITHOUT_DB();
    for (const char* n : {"Ann", "Ben", "Cat", "Dan"}) named(n);
    // Ben and Cat tie on time; Ben has fewer moves. Dan equals Ann exactly but later.
    ASSERT_EQ(score("042", "Ann", "30", 5, 0).body, "OK");
    ASSERT_EQ(score("042", "Ben", "12.5", 3, 1, 1, 2, 3).body, "OK");
    ASSERT_EQ(score("042", "Cat", "12.5", 4, 1).body, "OK");
    ASSERT_EQ(score("042", "Dan", "30", 5, 0).body, "OK");
    // If the repeat counted as a new run, Ann would fall behind Dan, who has the same time and
    // moves.
    ASSERT_EQ(score("042", "Ann", "30", 5, 0).body, "OK");     // same run again: keeps the earlier one
    // This run loses to Ann's 30 seconds in mode 0, but it is her only one with an artifact and
    // her best by moves, so modes 2 and 1 report it.
    ASSERT_EQ(score("042", "Ann", "65.25", 2, 1).body, "OK");  // slower, fewer moves, with artifact

    // Mode 0 sorts by time, then by moves, then by who was first. Each player appears once, and
    // each entry ends with the separator, the last one included.
    EXPECT_EQ(client_->get("mscores_getscores.php", {{"level", "042"}, {"mode", "0"}}).body,
              "Ben,12.5,3,1,1,2,3" + kBullet + "Cat,12.5,4,1,-1,-1,0" + kBullet + "Ann,30,5,0,-1,-1,0" +
                  kBullet + "Dan,30,5,0,-1,-1,0" + kBullet);
    // Mode 2 takes only runs sent with art 1, so Dan is missing and Ann appears with her slower
    // run.
    EXPECT_EQ(client_->get("mscores_getscores.php", {{"level", "042"}, {"mode", "2"}}).body,
              "Ben,12.5,3,1,1,2,3" + kBullet + "Cat,12.5,4,1,-1,-1,0" + kBullet + "Ann,65.25,2,1,-1,-1,0" +
                  kBullet);
    auto best = [&](const std::string& who, const std::string& mode) {
        return client_
            ->get("mscores_getbestplayerscore.php", {{"level", "042"}, {"player", who}, {"mode", mode}})
            .body;
    };
    // The first field is the position counted from 0, then come time, moves, aba, abb and mar. The
    // art value is not part of this answer.
    EXPECT_EQ(best("Ben", "0"), "0,12.5,3,1,2,3");
    // Ben, Cat and Ann are ahead, which makes Dan's position 3 even though he equals Ann.
    EXPECT_EQ(best("Dan", "0"), "3,30,5,-1,-1,0");
    EXPECT_EQ(best("Ann", "2"), "2,65.25,2,-1,-1,0");
    EXPECT_EQ(best("Dan", "2"), "not found");
    EXPECT_EQ(best("Ann", "1"), "0,65.25,2,-1,-1,0");  // fewest moves
    EXPECT_EQ(
        client_->get("mscores_getbestplayerscore.php", {{"level", "041"}, {"player", "Ann"}, {"mode", "0"}})
            .body,
        "not found");
    // Level 100 and level 7 as three digits.
    ASSERT_EQ(score("100", "Cat", "1", 1, 0).body, "OK");
    ASSERT_EQ(score("007", "Cat", "2", 1, 0).body, "OK");
    // Ben's 1.5 beats Cat's 2, so Cat is first on level 100 but second on level 7 when the flags
    // below are read.
    ASSERT_EQ(score("007", "Ben", "1.5", 1, 0).body, "OK");
    EXPECT_EQ(client_->get("mscores_getach3539.php", {{"nick", "Cat"}}).body, "11000");
    EXPECT_EQ(client_->get("mscores_getach3539.php", {{"nick", "Dan"}}).body, "00010");
    // An unknown nickname gets all zeros here, not an error text.
    EXPECT_EQ(client_->get("mscores_getach3539.php", {{"nick", "Nobody"}}).body, "00000");

    // The same answers after a restart, from the index rebuilt from the database...
    std::vector<std::string> before = {
        best("Dan", "0"), best("Ann", "2"),
        client_->get("mscores_getscores.php", {{"level", "042"}, {"mode", "0"}}).body};
    // The lambda best reads client_ at each call, so the same calls below reach the restarted
    // server.
    restart();
    EXPECT_EQ(before, (std::vector<std::string>{
                          best("Dan", "0"), best("Ann", "2"),
                          client_->get("mscores_getscores.php", {{"level", "042"}, {"mode", "0"}}).body}));
    // ...and with positions counted by the database.
    ServerOptions sql = options_;
    // Changes a copy of the options, so options_ keeps its own setting.
    sql.store.rankIndex = false;
    restart(&sql);
    EXPECT_EQ(before, (std::vector<std::string>{
                          best("Dan", "0"), best("Ann", "2"),
                          client_->get("mscores_getscores.php", {{"level", "042"}, {"mode", "0"}}).body}));
    EXPECT_EQ(client_->get("mscores_getach3539.php", {{"nick", "Cat"}}).body, "11000");
    // ...and after rebuilding every board from the submission log.
    server_->store().rebuildBoardsFromLog();
    // Ann and Dan are equal in time and moves, so the text matches only if the rebuild keeps the
    // order in which their runs came in.
    EXPECT_EQ(before[2], client_->get("mscores_getscores.php", {{"level", "042"}, {"mode", "0"}}).body);
}

TEST_P(EndpointTest, TopTenOfTwelve) {
    MARBLE_SKIP_WITHOUT_DB();
    for (int i = 0; i < 12; ++i) {
        std::string nick = "Runner" + std::to_string(i);
        named(nick, "password" + std::to_string(i));
        // The times fall from 50.125 for Runner0 to 39.125 for Runner11, so the runs arrive
        // slowest first and the order of arrival cannot pass for the right one.
        ASSERT_EQ(score("005", nick, std::to_string(50 - i) + ".125", 3, 0).body, "OK");
    }
    auto pieces =
        split(client_->get("mscores_getscores.php", {{"level", "005"}, {"mode", "0"}}).body, kBullet);
    // Ten entries, each followed by the separator, split into eleven pieces with an empty last
    // one. Runner0 and Runner1 are the two left out.
    ASSERT_EQ(pieces.size(), 11u);
    EXPECT_EQ(pieces[0], "Runner11,39.125,3,0,-1,-1,0");
    EXPECT_EQ(pieces[10], "");
    EXPECT_EQ(client_->get("mscores_getscores.php", {{"level", "006"}, {"mode", "0"}}).body, "");
}

TEST_P(EndpointTest, RichestBoard) {
    MARBLE_SKIP_WITHOUT_DB();
    EXPECT_EQ(client_->get("mscores_getrichiest.php").body, "");
    // Poor is created first but must come last, which tells sorting by cash apart from sorting by
    // age.
    named("Poor");
    named("Rich");
    named("Tied");
    ASSERT_EQ(client_->get("mscores_updateaccountdataextended.php", record("Rich", "5000")).body, "OK");
    ASSERT_EQ(client_->get("mscores_updateaccountdataextended.php", record("Tied", "5000")).body, "OK");
    ASSERT_EQ(client_->get("mscores_updateaccountdataextended.php", record("Poor", "10")).body, "OK");
    // Here the separator stands only between entries, unlike on the score boards. Rich comes
    // before Tied on equal cash, having been both created and updated earlier.
    EXPECT_EQ(client_->get("mscores_getrichiest.php").body, "Rich,5000-Tied,5000-Poor,10");
    EXPECT_EQ(client_->get("mscores_getplayerrichiestpos.php", {{"player", "Rich"}}).body, "0,5000");
    EXPECT_EQ(client_->get("mscores_getplayerrichiestpos.php", {{"player", "Poor"}}).body, "2,10");
    EXPECT_EQ(client_->get("mscores_getplayerrichiestpos.php", {{"player", "Nobody"}}).body, "not found");
    // The position computed in SQL must agree with the one the endpoint gave: two players are
    // ahead of Poor.
    EXPECT_EQ(*server_->store().sqlRichestPosition("Poor"), 2);
}

TEST_P(EndpointTest, MessageAndChallenge) {
    MARBLE_SKIP_WITHOUT_DB();
    named("Daily");
    EXPECT_EQ(client_->get("mscores_getHQinfo.php", {{"lang", "1"}}).body, "");
    // The line break checks that a message of several lines comes back unchanged.
    server_->store().setMessage(1, "Bienvenue, joueur !\nNouveau niveau.");
    EXPECT_EQ(client_->get("mscores_getHQinfo.php", {{"lang", "1"}}).body,
              "Bienvenue, joueur !\nNouveau niveau.");
    EXPECT_EQ(client_->get("mscores_get_challenge.php").body, "Err1");
    EXPECT_EQ(client_->get("mscores_challenge_open.php", {{"nick", "Daily"}}).body, "CLOSED");

    int64_t id = 0;
    // An empty string means success, and id then holds the number that the completion requests
    // must send as chid.
    ASSERT_EQ(server_->store().addChallenge({GameStore::today(), "line one\nline two", 1, 45.5, 2500}, &id),
              "");
    // A second challenge for the same day is refused, and the answer below still shows the first
    // one.
    EXPECT_NE(server_->store().addChallenge({GameStore::today(), "again", 0, 3, 1}), "");
    EXPECT_EQ(client_->get("mscores_get_challenge.php").body, "line one\nline two" + kBullet + "1" + kBullet +
                                                                  "45.5" + kBullet + "2500" + kBullet +
                                                                  std::to_string(id));
    EXPECT_EQ(client_->get("mscores_challenge_open.php", {{"nick", "Daily"}}).body, "OPEN");
    auto complete = [&](int64_t chid) {
        return client_
            ->get("mscores_add_challenge_complete.php", {{"chid", std::to_string(chid)}, {"nick", "Daily"}})
            .body;
    };
    // A wrong number is refused and must not use up the player's attempt: the challenge is still
    // open afterwards.
    EXPECT_NE(complete(id + 1), "OK");
    EXPECT_EQ(client_->get("mscores_challenge_open.php", {{"nick", "Daily"}}).body, "OPEN");
    EXPECT_EQ(complete(id), "OK");
    EXPECT_EQ(complete(id), "OK");  // recorded once
    // CLOSED has two causes: no challenge exists, as at the start of this test, or this player has
    // already completed it.
    EXPECT_EQ(client_->get("mscores_challenge_open.php", {{"nick", "Daily"}}).body, "CLOSED");
}

TEST_P(EndpointTest, EscapedNicknamesArriveUnchanged) {
    MARBLE_SKIP_WITHOUT_DB();
    // The names contain characters with a meaning in a query string, bytes outside ASCII, and
    // quotes that would end an SQL string if they were pasted into a statement.
    for (std::string nick : {"a&b=c+d e", "Zoë ünïcode", "100%sure?", "x' OR '1'='1", "b');DROP TABLE a;"}) {
        named(nick);
        ASSERT_EQ(score("001", nick, "9.75", 2, 0).body, "OK");
        EXPECT_EQ(client_->get("mscores_getplayeremblem.php", {{"nick", nick}}).body, nick + ",-1");
        // All five players send the same time and moves, so the position grows from 0 to 4 with
        // each round. Dropping the first character removes that single digit and leaves a fixed
        // text.
        EXPECT_EQ(
            client_
                ->get("mscores_getbestplayerscore.php", {{"level", "001"}, {"player", nick}, {"mode", "0"}})
                .body.substr(1),
            ",9.75,2,-1,-1,0");
    }
    // Five entries and the empty piece after the last separator make six, so no name was lost or
    // merged with another.
    EXPECT_EQ(
        split(client_->get("mscores_getscores.php", {{"level", "001"}, {"mode", "0"}}).body, kBullet).size(),
        6u);
}

// Each test runs once for each of the three values, so an expected text has to hold for all of
// them and not just for one database's way of sorting or formatting.
INSTANTIATE_TEST_SUITE_P(Backends, EndpointTest,
                         testing::Values(Backend::sqlite, Backend::postgres, Backend::sqliteCounted),
                         backendName);

}  // namespace
}  // namespace marble::server::test
