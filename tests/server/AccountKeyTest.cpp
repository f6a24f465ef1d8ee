// Account keys against a real server, on SQLite and PostgreSQL: a keyed
// account takes writes only with one of its keys, an unkeyed one behaves as a
// client without keys expects, and hostile keys change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "ServerFixture.h"
#include "ServerProcess.h"

namespace marble::server::test {
namespace {

// Sent as a header, this asks for a key; the reply then carries it in X-Marble-Key. Without it the
// server issues none, which is how clients that know nothing of keys are served.
const Params kWantsKey = {{"X-Marble-Key-Request", "1"}};

// Presents a key with a request, under the same header name the server uses to hand one out.
Params withKey(const std::string& key) { return {{"X-Marble-Key", key}}; }

// The helpers talk HTTP through client_, while server_->store() reaches the same data directly for
// what the tests set up or count there. Each test runs once per backend listed at
// INSTANTIATE_TEST_SUITE_P.
class AccountKeyTest : public ServerTest {
protected:
    // A temporary account; its key when asked for one.
    std::pair<std::string, std::string> temporary(bool wantsKey) {
        // The nick is the part of the body before the first comma. A missing header reads as an
        // empty string, so the second value is "" when no key was asked for.
        auto r = client_->get("mscores_addtempplayer.php", {}, wantsKey ? kWantsKey : Params{});
        EXPECT_EQ(r.status, 200);
        return {r.body.substr(0, r.body.find(',')), r.header("X-Marble-Key")};
    }
    // Creates a named account and returns the key of its first device. The checks in these helpers
    // are EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    std::string named(const std::string& nick, const std::string& pass = "password1") {
        auto r = client_->get("mscores_addplayer.php",
                              {{"nick", nick}, {"pass", pass}, {"email", "k@example.org"}}, kWantsKey);
        EXPECT_EQ(r.body, "OK");
        return r.header("X-Marble-Key");
    }
    // Each successful call issues a further key, as if another device had signed in. Beyond five
    // devices the oldest key is dropped, so an extra call can end a key a test still holds.
    std::string login(const std::string& nick, const std::string& pass = "password1") {
        auto r = client_->get("mscores_checkplayer.php", {{"nick", nick}, {"pass", pass}}, kWantsKey);
        EXPECT_EQ(r.body, "OK");
        return r.header("X-Marble-Key");
    }
    Params record(const std::string& nick, int cash) { return accountRecord(nick, std::to_string(cash)); }
    // Always level 004, so tests look there to see whether the score was stored.
    Params score(const std::string& nick, const std::string& time = "20.5") {
        return {{"level", "004"}, {"nick", nick}, {"timec", time}, {"moves", "3"},
                {"art", "0"},     {"aba", "-1"},  {"abb", "-1"},   {"mar", "0"}};
    }
    // Cash is the first field of the reply. The read needs no key, so it can show an account's
    // state after refused writes.
    std::string cashOf(const std::string& nick) {
        auto r = client_->get("mscores_getaccountdataextended.php", {{"nick", nick}});
        return r.body.substr(0, r.body.find(','));
    }
    // Returns the text between the first and second comma. Without one of the account's keys the
    // reply is "nick,,,0", the two commas are adjacent, and the result is empty.
    std::string temporaryPassword(const std::string& nick, const std::string& key) {
        auto r = client_->get("mscores_getaccountdata.php", {{"nick", nick}}, withKey(key));
        auto first = r.body.find(','), second = r.body.find(',', first + 1);
        return r.body.substr(first + 1, second - first - 1);
    }
    // A record upload with the headers given: status and body.
    Response upload(const std::string& nick, int cash, const Params& headers) {
        return client_->get("mscores_updateaccountdataextended.php", record(nick, cash), headers);
    }
};

// A key is 64 lower-case hex digits. Upper case does not pass, in line with the server refusing an
// upper-cased key.
bool looksLikeKey(const std::string& k) {
    return k.size() == 64 && std::all_of(k.begin(), k.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Sends the same four writes with no key, with another account's key and with the right one. Since
// only the header differs, the key alone decides between 403 and OK.
TEST_P(AccountKeyTest, KeyedAccountTakesWritesOnlyWithItsOwnKey) {
    MARBLE_SKIP_WITHOUT_DB();
    auto [mine, key] = temporary(true);
    auto [theirs, otherKey] = temporary(true);
    ASSERT_TRUE(looksLikeKey(key)) << key;
    ASSERT_TRUE(looksLikeKey(otherKey));
    EXPECT_NE(key, otherKey);
    int64_t challengeId = 0;
    // The challenge goes straight into the store, dated today, so that it is open for this
    // account; its id is needed for the completion request below.
    ASSERT_EQ(server_->store().addChallenge({GameStore::today(), "level", 0, 5, 100}, &challengeId), "");
    // Read now, with the key, because the password write needs the old password and without the
    // key the field would be empty.
    const std::string password = temporaryPassword(mine, key);
    ASSERT_FALSE(password.empty());

    // The parameters are built once and reused for the refused and the accepted round. The
    // password change comes last, and the key that makes it stays valid.
    struct Write {
        const char* what;
        std::string endpoint;
        Params params;
    } writes[] = {
        {"record", "mscores_updateaccountdataextended.php", record(mine, 777)},
        {"score", "mscores_addscore.php", score(mine)},
        {"challenge",
         "mscores_add_challenge_complete.php",
         {{"chid", std::to_string(challengeId)}, {"nick", mine}}},
        {"password",
         "mscores_updatepwd.php",
         {{"nick", mine}, {"oldpwd", password}, {"newpwd", "brandnew1"}}},
    };
    for (const Write& w : writes) {
        // An empty Params sends no key header at all; the second case is a genuine key that
        // belongs to someone else.
        for (const Params& wrong : {Params{}, withKey(otherKey)}) {
            auto r = client_->get(w.endpoint, w.params, wrong);
            EXPECT_EQ(r.status, 403) << w.what;
            EXPECT_EQ(r.body, "ERROR") << w.what;
        }
    }
    // Nothing of it reached the account.
    EXPECT_EQ(cashOf(mine), "0");
    // "not found" means no score on level 004 was stored for this nick.
    EXPECT_EQ(
        client_->get("mscores_getbestplayerscore.php", {{"level", "004"}, {"player", mine}, {"mode", "0"}})
            .body,
        "not found");
    // OPEN shows that the refused completion was not counted; after the accepted one below, the
    // same request answers CLOSED.
    EXPECT_EQ(client_->get("mscores_challenge_open.php", {{"nick", mine}}).body, "OPEN");

    for (const Write& w : writes)
        EXPECT_EQ(client_->get(w.endpoint, w.params, withKey(key)).body, "OK") << w.what;
    EXPECT_EQ(cashOf(mine), "777");
    EXPECT_EQ(client_->get("mscores_challenge_open.php", {{"nick", mine}}).body, "CLOSED");
    // The new password logs in, so the change took effect and was not merely answered with OK.
    EXPECT_EQ(client_->get("mscores_checkplayer.php", {{"nick", mine}, {"pass", "brandnew1"}}).body, "OK");

    // Reads need no key; the other account's key opens nothing here either.
    EXPECT_EQ(
        client_->get("mscores_getbestplayerscore.php", {{"level", "004"}, {"player", mine}, {"mode", "0"}})
            .body.substr(0, 7),
        "0,20.5,");
    EXPECT_NE(client_->get("mscores_getscores.php", {{"level", "004"}, {"mode", "0"}}).body.find(mine),
              std::string::npos);
    EXPECT_EQ(client_->get("mscores_getplayeremblem.php", {{"nick", mine}}).body, mine + ",-1");
}

// Asking without a key or with a wrong one is not an error: the reply keeps its four fields and
// leaves the password empty.
TEST_P(AccountKeyTest, TemporaryPasswordOnlyWithTheKey) {
    MARBLE_SKIP_WITHOUT_DB();
    auto [nick, key] = temporary(true);
    auto open = client_->get("mscores_getaccountdata.php", {{"nick", nick}});
    EXPECT_EQ(open.body, nick + ",,,0");  // the shape stays, the password is left out
    EXPECT_EQ(
        client_->get("mscores_getaccountdata.php", {{"nick", nick}}, withKey(std::string(64, 'a'))).body,
        nick + ",,,0");
    // With the key the field is filled, and logging in with it proves that it is the account's
    // real password.
    const std::string password = temporaryPassword(nick, key);
    EXPECT_GE(password.size(), 8u);
    EXPECT_EQ(client_->get("mscores_checkplayer.php", {{"nick", nick}, {"pass", password}}).body, "OK");
}

// Follows one account from its creation through record, score, password, migration and password
// change, without a key header. The order matters: each step uses the nick or password the step
// before produced.
TEST_P(AccountKeyTest, AccountsWithoutKeysBehaveAsBefore) {
    MARBLE_SKIP_WITHOUT_DB();
    // A client that never sends the headers, request by request.
    auto made = client_->get("mscores_addtempplayer.php");
    ASSERT_EQ(made.status, 200);
    EXPECT_EQ(made.header("X-Marble-Key"), "");
    const std::string nick = made.body.substr(0, made.body.find(','));
    EXPECT_EQ(client_->get("mscores_updateaccountdataextended.php", record(nick, 1500)).body, "OK");
    EXPECT_EQ(client_->get("mscores_addscore.php", score(nick)).body, "OK");
    auto data = client_->get("mscores_getaccountdata.php", {{"nick", nick}});
    // Skips the nick and its comma, then takes all up to the next comma. For a nick of 8
    // characters and a second comma at 17, that is 17 - 8 - 1 = 8 characters from position 9.
    const std::string password =
        data.body.substr(nick.size() + 1, data.body.find(',', nick.size() + 1) - nick.size() - 1);
    ASSERT_GE(password.size(), 8u) << data.body;
    EXPECT_EQ(client_->get("mscores_checkplayer.php", {{"nick", nick}, {"pass", password}}).body, "OK");
    // The cash sent here, 21500, replaces the 1500 uploaded earlier; it is read back below under
    // the new name.
    EXPECT_EQ(client_
                  ->get("mscores_migrateaccount.php", {{"from", nick},
                                                       {"to", "PlainClient"},
                                                       {"pwd", "plainpass1"},
                                                       {"email", "p@example.org"},
                                                       {"cash", "21500"}})
                  .body,
              "OK");
    EXPECT_EQ(client_
                  ->get("mscores_updatepwd.php",
                        {{"nick", "PlainClient"}, {"oldpwd", "plainpass1"}, {"newpwd", "plainpass2"}})
                  .body,
              "OK");
    EXPECT_EQ(cashOf("PlainClient"), "21500");
    // A stray key header on an unkeyed account is ignored.
    EXPECT_EQ(upload("PlainClient", 9, withKey("nonsense")).body, "OK");
    // A named account made without asking for a key is unkeyed too, and takes the plain upload
    // that follows.
    EXPECT_EQ(client_
                  ->get("mscores_addplayer.php",
                        {{"nick", "PlainNamed"}, {"pass", "password1"}, {"email", "n@x.org"}})
                  .header("X-Marble-Key"),
              "");
    EXPECT_EQ(upload("PlainNamed", 10, {}).body, "OK");
}

// Each bad key is tried on a record upload and on a score. The account starts with 42 in cash,
// written with its real key, so any upload let through would show as 9999.
TEST_P(AccountKeyTest, HostileKeysAreRefusedAndChangeNothing) {
    MARBLE_SKIP_WITHOUT_DB();
    auto [nick, key] = temporary(true);
    auto [other, otherKey] = temporary(true);
    ASSERT_EQ(upload(nick, 42, withKey(key)).body, "OK");
    std::string upper = key;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    std::string flipped = key;
    // Changes the last digit to one it surely is not: 0 becomes 1, anything else becomes 0. The
    // result is well formed and differs from the real key in one place.
    flipped.back() = flipped.back() == '0' ? '1' : '0';
    // The fixed seed makes the forged key the same on every run, so a failure can be repeated.
    std::mt19937_64 rng(7);
    std::string forged;
    for (int i = 0; i < 64; ++i) forged += "0123456789abcdef"[rng() % 16];
    // Most cases are the real key slightly altered, in length, case or a single digit, so a
    // comparison by prefix or without regard to case would fail here. The last two are another
    // account's valid key and a piece of SQL.
    struct Case {
        const char* name;
        std::string key;
    } cases[] = {
        {"empty", ""},
        {"forged", forged},
        {"truncated", key.substr(0, 63)},
        {"half", key.substr(0, 32)},
        {"over-long by one", key + "0"},
        {"over-long", key + std::string(4000, 'f')},
        {"last digit changed", flipped},
        {"upper case", upper},
        {"a space inside", key.substr(0, 32) + " " + key.substr(32)},
        {"another account's (replayed)", otherKey},
        {"SQL", "' OR '1'='1"},
    };
    for (const Case& c : cases) {
        auto r = upload(nick, 9999, withKey(c.key));
        EXPECT_EQ(r.status, 403) << c.name;
        EXPECT_EQ(r.body, "ERROR") << c.name;
        EXPECT_EQ(client_->get("mscores_addscore.php", score(nick), withKey(c.key)).status, 403) << c.name;
    }
    // Still the value written with the real key.
    EXPECT_EQ(cashOf(nick), "42");
    EXPECT_EQ(
        client_->get("mscores_getbestplayerscore.php", {{"level", "004"}, {"player", nick}, {"mode", "0"}})
            .body,
        "not found");
    // The other account's key still works for the other account only.
    EXPECT_EQ(upload(other, 5, withKey(otherKey)).body, "OK");
}

TEST_P(AccountKeyTest, EachDeviceHasItsKeyAndTheOldestAreDropped) {
    MARBLE_SKIP_WITHOUT_DB();
    // Creating the account gives the first key and six logins give six more, stored oldest first.
    // The indexes below rely on that order: 0 and 1 are refused, 2 to 6 accepted.
    std::vector<std::string> keys = {named("Traveller")};
    for (int i = 0; i < 6; ++i) keys.push_back(login("Traveller"));
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_TRUE(looksLikeKey(keys[i]));
        // Compares each key with all before it, so every pair is covered once.
        for (size_t j = 0; j < i; ++j) EXPECT_NE(keys[i], keys[j]);
    }
    // Seven sign-ins, five devices kept: the two oldest keys are gone.
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(upload("Traveller", int(i), withKey(keys[i])).status, i < 2 ? 403 : 200) << i;
    auto devices = server_->store().devices("Traveller");
    ASSERT_TRUE(devices);
    EXPECT_EQ(devices->size(), 5u);
    // A login without the key request gives no key and changes none.
    auto plain = client_->get("mscores_checkplayer.php", {{"nick", "Traveller"}, {"pass", "password1"}});
    EXPECT_EQ(plain.body, "OK");
    EXPECT_EQ(plain.header("X-Marble-Key"), "");
    EXPECT_EQ(server_->store().devices("Traveller")->size(), 5u);
    // A failed login gives no key.
    auto wrong =
        client_->get("mscores_checkplayer.php", {{"nick", "Traveller"}, {"pass", "wrongpass"}}, kWantsKey);
    EXPECT_EQ(wrong.body, "ERROR");
    EXPECT_EQ(wrong.header("X-Marble-Key"), "");
}

TEST_P(AccountKeyTest, PasswordChangeDropsTheOtherDevices) {
    MARBLE_SKIP_WITHOUT_DB();
    // Declarators are evaluated from left to right, so the account exists before the tablet logs
    // in.
    const std::string phone = named("Careful"), tablet = login("Careful");
    // An unkeyed login first made the account keyed only once it asked.
    EXPECT_EQ(
        client_
            ->get("mscores_updatepwd.php",
                  {{"nick", "Careful"}, {"oldpwd", "password1"}, {"newpwd", "password2"}}, withKey(phone))
            .body,
        "OK");
    // The device that changed the password keeps its key, while the tablet's stops working
    // although its owner did nothing wrong.
    EXPECT_EQ(upload("Careful", 1, withKey(phone)).status, 200);
    EXPECT_EQ(upload("Careful", 2, withKey(tablet)).status, 403);
    // The tablet signs in again with the new password and gets a new key.
    const std::string again = login("Careful", "password2");
    EXPECT_EQ(upload("Careful", 3, withKey(again)).status, 200);
}

TEST_P(AccountKeyTest, MigrationNeedsTheKeyAndGivesANewOne) {
    MARBLE_SKIP_WITHOUT_DB();
    auto [temp, key] = temporary(true);
    // The same request is sent twice, first without and then with the key, so that only the
    // headers differ.
    const Params migrate = {
        {"from", temp}, {"to", "Settled"}, {"pwd", "settled1"}, {"email", "s@x.org"}, {"cash", "20000"}};
    auto stolen = client_->get("mscores_migrateaccount.php", migrate);
    EXPECT_EQ(stolen.status, 403);
    EXPECT_EQ(stolen.body, "ERROR");
    // The refused migration must not have created the new account either, so its login fails.
    EXPECT_EQ(client_->get("mscores_checkplayer.php", {{"nick", "Settled"}, {"pass", "settled1"}}).body,
              "ERROR");

    Params headers = withKey(key);
    // Two headers go together: the old key proves the right to move the account, and the request
    // asks for a key for the new name.
    headers.push_back(kWantsKey[0]);
    auto moved = client_->get("mscores_migrateaccount.php", migrate, headers);
    ASSERT_EQ(moved.body, "OK");
    const std::string fresh = moved.header("X-Marble-Key");
    ASSERT_TRUE(looksLikeKey(fresh));
    EXPECT_NE(fresh, key);
    // The temporary account's key does not carry over to the name it moved to; only the freshly
    // issued one writes there.
    EXPECT_EQ(upload("Settled", 5, withKey(key)).status, 403);
    EXPECT_EQ(upload("Settled", 5, withKey(fresh)).status, 200);
    EXPECT_EQ(cashOf("Settled"), "5");
}

TEST_P(AccountKeyTest, RevokedDevicesAreRefused) {
    MARBLE_SKIP_WITHOUT_DB();
    const std::string a = named("Owner"), b = login("Owner");
    auto devices = server_->store().devices("Owner");
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->size(), 2u);
    // The newest sign-in is last in the list, so back() is b, as the next two uploads confirm.
    // revokeDevice returns an empty string on success and an error text otherwise.
    EXPECT_EQ(server_->store().revokeDevice("Owner", devices->back().id), "");
    EXPECT_EQ(upload("Owner", 1, withKey(b)).status, 403);
    EXPECT_EQ(upload("Owner", 1, withKey(a)).status, 200);
    // Both an unknown device and an unknown account are errors, the latter even with id 0, which
    // for a known account revokes all its devices.
    EXPECT_NE(server_->store().revokeDevice("Owner", 999999), "");
    EXPECT_NE(server_->store().revokeDevice("Nobody", 0), "");
    // All revoked: the account stays keyed, so only a new sign-in writes again.
    EXPECT_EQ(server_->store().revokeDevice("Owner", 0), "");
    // Neither the revoked key nor a missing one is accepted: having no devices left does not turn
    // the account back into an unkeyed one.
    EXPECT_EQ(upload("Owner", 2, withKey(a)).status, 403);
    EXPECT_EQ(upload("Owner", 2, {}).status, 403);
    EXPECT_EQ(upload("Owner", 2, withKey(login("Owner"))).status, 200);
    // An unknown account gives no list at all, which differs from a known account whose list is
    // empty.
    EXPECT_FALSE(server_->store().devices("Nobody"));
}

TEST_P(AccountKeyTest, NamesOutsideTheRulesReadAsUnknownAccounts) {
    MARBLE_SKIP_WITHOUT_DB();
    // The names break the rules by a hyphen, by being too short, by a comma, by a character
    // outside ASCII and, in the last, by a length of 25.
    for (const char* name :
         {"jean-luc", "ab", "comma,name", "bullet\xE2\x80\xA2x", "this-name-is-far-too-long"}) {
        // The table is built anew for each name because its parameters contain it. Each endpoint
        // has its own reply for an unknown account, and all of them come with status 200.
        struct Case {
            std::string endpoint;
            Params params;
            std::string reply;
        } cases[] = {
            {"mscores_checkplayer.php", {{"nick", name}, {"pass", "password1"}}, "ERROR"},
            {"mscores_getaccountdata.php", {{"nick", name}}, "not found"},
            {"mscores_getaccountdataextended.php", {{"nick", name}}, "ERROR"},
            {"mscores_getbestplayerscore.php",
             {{"level", "001"}, {"player", name}, {"mode", "0"}},
             "not found"},
            {"mscores_getplayeremblem.php", {{"nick", name}}, "not found"},
            {"mscores_getach3539.php", {{"nick", name}}, "00000"},
            {"mscores_getplayerrichiestpos.php", {{"player", name}}, "not found"},
            {"mscores_challenge_open.php", {{"nick", name}}, "CLOSED"},
        };
        for (const Case& c : cases) {
            auto r = client_->get(c.endpoint, c.params);
            EXPECT_EQ(r.status, 200) << c.endpoint << " " << name;
            EXPECT_EQ(r.body, c.reply) << c.endpoint << " " << name;
        }
        // Where an account would be created, the name is still refused.
        EXPECT_EQ(
            client_
                ->get("mscores_addplayer.php", {{"nick", name}, {"pass", "password1"}, {"email", "a@b.cd"}})
                .status,
            400)
            << name;
    }
    // Other bad values of a reading endpoint are still bad requests.
    EXPECT_EQ(
        client_
            ->get("mscores_getbestplayerscore.php", {{"level", "101"}, {"player", "jean-luc"}, {"mode", "0"}})
            .status,
        400);
}

// The refusal of a close key takes as long as that of a far one: only a hash
// of the presented key is compared, whole.
TEST_P(AccountKeyTest, KeyCheckTimingDoesNotTellHowCloseAKeyIs) {
    MARBLE_SKIP_WITHOUT_DB();
    // The store is called directly, without HTTP, so that network time does not hide a difference
    // in the check. The KeyRequest presents no key and asks for one.
    auto made = server_->store().addTemporaryPlayer(KeyRequest{"", true});
    const std::string nick = made.body.substr(0, made.body.find(','));
    const std::string key = made.issuedKey;
    ASSERT_TRUE(looksLikeKey(key));
    std::string close = key;
    // This key shares the first 63 digits with the real one. The far key repeats a digit other
    // than the real key's first, so it already differs at the start. A comparison stopping at the
    // first difference would treat the two unequally.
    close.back() = close.back() == '0' ? '1' : '0';
    const std::string far(64, key[0] == '0' ? '1' : '0');
    AccountRecord r = wire::freshRecord();
    std::vector<double> closeTimes, farTimes;
    for (int i = 0; i < 400; ++i) {
        for (int pass = 0; pass < 2; ++pass) {
            // The order alternates: round 0 tries far then close, round 1 close then far. Warming
            // up or a slow spell thus falls on both alike, and each list ends with 400 times.
            const std::string& k = (i + pass) % 2 ? close : far;
            auto t0 = std::chrono::steady_clock::now();
            Reply reply = server_->store().updateAccountRecord(nick, r, KeyRequest{k, false});
            double us =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            // Only refusals are compared; a call that was accepted would do other work and spoil
            // the measurement.
            ASSERT_EQ(reply.status, 403);
            ((i + pass) % 2 ? closeTimes : farTimes).push_back(us);
        }
    }
    // Takes its vector by value, since nth_element reorders it. With 400 times it returns the one
    // at index 200 in sorted order; a few very slow calls hardly move it, as they would an
    // average.
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double ratio = median(closeTimes) / median(farTimes);
    // The bounds are wide, from half to double, so that ordinary noise on a busy machine does not
    // fail the test.
    EXPECT_GT(ratio, 0.5);
    EXPECT_LT(ratio, 2.0);
}

// Runs every TEST_P above once per backend, with the backend's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, AccountKeyTest, testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

TEST(AccountKeyAdmin, ListsAndRevokesDevices) {
    TestDatabase db(Backend::sqlite);
    // Declared outside the block because the key is still needed, after the server has gone, to
    // check that the listing does not contain it.
    std::string key;
    {
        // The server lives only within this block, long enough to create a keyed account. It is
        // stopped before the admin program opens the same database.
        HttpServer server(testOptions(db));
        ASSERT_GT(server.start(), 0);
        Client c(server.port());
        auto r = c.get("mscores_addplayer.php",
                       {{"nick", "Admined"}, {"pass", "password1"}, {"email", "a@b.cd"}}, kWantsKey);
        key = r.header("X-Marble-Key");
        ASSERT_EQ(key.size(), 64u);
        server.stop();
    }
    std::string out;
    const std::vector<std::string> common = {"--db", db.address, "--secret-file", db.secretFile};
    // Puts "admin" in front and the database options behind, so {"keys", "--nick", "Admined"} runs
    // as: admin keys --nick Admined --db ... --secret-file ... The result is the program's exit
    // status, and its output goes to out.
    auto admin = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "admin");
        args.insert(args.end(), common.begin(), common.end());
        return runProgram(args, out);
    };
    ASSERT_EQ(admin({"keys", "--nick", "Admined"}), 0) << out;
    EXPECT_NE(out.find("device "), std::string::npos) << out;
    EXPECT_EQ(out.find(key), std::string::npos);  // a key is never shown
    // An unknown nick, a missing nick and a device id that is not a number must each give a
    // non-zero exit status. None of them may revoke anything.
    EXPECT_NE(admin({"keys", "--nick", "Nobody"}), 0);
    EXPECT_NE(admin({"keys"}), 0);
    EXPECT_NE(admin({"keys", "--nick", "Admined", "--revoke", "x"}), 0);
    ASSERT_EQ(admin({"keys", "--nick", "Admined", "--revoke", "all"}), 0) << out;
    // An account with no devices left is not an error: the listing still exits with 0 and says so
    // in words.
    ASSERT_EQ(admin({"keys", "--nick", "Admined"}), 0);
    EXPECT_NE(out.find("no device"), std::string::npos) << out;
}

}  // namespace
}  // namespace marble::server::test
