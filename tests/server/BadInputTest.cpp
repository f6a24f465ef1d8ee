// Bad requests get an HTTP 400 with a short text, change nothing, and the
// server keeps answering.
#include <gtest/gtest.h>

#include <random>

#include "ServerFixture.h"

namespace marble::server::test {
namespace {

// Sends malformed, random and wrongly keyed requests to the marble endpoints over HTTP and checks
// the answers, on both an SQLite and a PostgreSQL backend. The first and last tests create their
// accounts, take a snapshot() of the readable state, send the bad requests and then compare a
// second snapshot() with the first, so the accounts must exist before the first one is taken.
// record() and scoreParams() supply the base requests, and with() and without() derive variants
// that differ in one parameter. The random test takes no snapshot, since some of its requests may
// be accepted, and looks only at the status codes.
class BadInputTest : public ServerTest {
protected:
    // Everything a request could change, read back through the endpoints.
    std::string snapshot() {
        // Replies are joined with "|" into one string, so a single comparison covers them all and
        // a difference shows up in the failure output as plain text.
        std::string s;
        for (const char* nick : {"Victim", "Other"})
            s += client_->get("mscores_getaccountdataextended.php", {{"nick", nick}}).body + "|" +
                 client_->get("mscores_getaccountdata.php", {{"nick", nick}}).body + "|";
        // Modes 0 and 2 of level 001 are read because scoreParams() uploads to that level, so a
        // stray run there would alter one of these lists.
        s += client_->get("mscores_getscores.php", {{"level", "001"}, {"mode", "0"}}).body + "|";
        s += client_->get("mscores_getscores.php", {{"level", "001"}, {"mode", "2"}}).body + "|";
        s += client_->get("mscores_getrichiest.php").body;
        return s;
    }
    // The base for the account cases. The entries passed in the braces are set explicitly so that
    // cases such as se and seaa have a key to replace.
    Params record() { return accountRecord("Victim", "10", {{"se", "1"}, {"seaa", "0"}, {"seab", "1"}}); }
    // A complete run that the server accepts as it stands; the first test proves this by uploading
    // it before it tries the variants.
    Params scoreParams() {
        return {{"level", "001"}, {"nick", "Victim"}, {"timec", "10.5"}, {"moves", "3"},
                {"art", "1"},     {"aba", "-1"},      {"abb", "-1"},     {"mar", "0"}};
    }
    // Works on its own copy, so the caller's parameters stay as they were. It replaces values but
    // never adds a key: with a key that p lacks, the result equals p, and a case built that way
    // would send an unaltered request and not get its 400.
    static Params with(Params p, const std::string& key, const std::string& value) {
        for (auto& [k, v] : p)
            if (k == key) v = value;
        return p;
    }
    // Drops every pair with this key from the copy, to test a missing parameter. That differs from
    // with(p, key, ""), which sends the key with an empty value; the cases below use both forms
    // for mar.
    static Params without(Params p, const std::string& key) {
        std::erase_if(p, [&](auto& kv) { return kv.first == key; });
        return p;
    }
};

TEST_P(BadInputTest, RefusedAndNothingChanges) {
    MARBLE_SKIP_WITHOUT_DB();
    for (const char* nick : {"Victim", "Other"})
        ASSERT_EQ(
            client_
                ->get("mscores_addplayer.php", {{"nick", nick}, {"pass", "password1"}, {"email", "v@x.org"}})
                .body,
            "OK");
    // Puts one accepted run on level 001 before the snapshot, so the lists have content that a
    // wrongly accepted request could disturb. It also shows that the base run is valid, so a
    // refused variant is refused for its one changed value.
    ASSERT_EQ(client_->get("mscores_addscore.php", scoreParams()).body, "OK");
    const std::string before = snapshot();
    // Closes a quoted SQL string and appends a DELETE. If it ever reached the database as SQL, the
    // accounts would vanish and the final snapshot would differ.
    const std::string injection = "'; DELETE FROM accounts; --";
    const std::string longText(600, 'a');

    struct Case {
        std::string endpoint;
        Params params;
    };
    // Except for the reads and the password cases, an entry usually departs from an acceptable
    // request in one value, which keeps a failure easy to place. When adding a case, keep the
    // other values valid, or the 400 may come from a different check than the one intended.
    std::vector<Case> cases = {
        // Nicknames that would break the lists, or are too short or long.
        {"mscores_addplayer.php", {{"nick", "ab"}, {"pass", "password1"}, {"email", "a@b.cd"}}},
        {"mscores_addplayer.php",
         {{"nick", std::string(20, 'n')}, {"pass", "password1"}, {"email", "a@b.cd"}}},
        {"mscores_addplayer.php", {{"nick", "comma,name"}, {"pass", "password1"}, {"email", "a@b.cd"}}},
        {"mscores_addplayer.php", {{"nick", "dash-name"}, {"pass", "password1"}, {"email", "a@b.cd"}}},
        {"mscores_addplayer.php",
         {{"nick", "bullet\xE2\x80\xA2name"}, {"pass", "password1"}, {"email", "a@b.cd"}}},
        {"mscores_addplayer.php", {{"nick", "tab\tname"}, {"pass", "password1"}, {"email", "a@b.cd"}}},
        {"mscores_addplayer.php", {{"nick", "bad\xFF utf8"}, {"pass", "password1"}, {"email", "a@b.cd"}}},
        {"mscores_addplayer.php", {{"nick", injection}, {"pass", "password1"}, {"email", "a@b.cd"}}},
        {"mscores_addplayer.php", {{"nick", "Shorty"}, {"pass", "short"}, {"email", "a@b.cd"}}},
        {"mscores_addplayer.php", {{"nick", "Longpass"}, {"pass", longText}, {"email", "a@b.cd"}}},
        {"mscores_addplayer.php", {{"nick", "Commamail"}, {"pass", "password1"}, {"email", "a,b@c.de"}}},
        {"mscores_addplayer.php", {{"nick", "Nomail"}, {"pass", "password1"}}},
        {"mscores_migrateaccount.php",
         {{"from", "Victim"}, {"to", "x-y"}, {"pwd", "password1"}, {"email", "a@b.cd"}, {"cash", "1"}}},
        {"mscores_migrateaccount.php",
         {{"from", "Victim"}, {"to", "Fine"}, {"pwd", "password1"}, {"email", "a@b.cd"}, {"cash", "lots"}}},
        {"mscores_updatepwd.php", {{"nick", "Victim"}, {"oldpwd", "password1"}, {"newpwd", "short"}}},
        {"mscores_updatepwd.php", {{"nick", "Victim"}, {"oldpwd", "password1"}}},
        // Account records with one bad value each.
        {"mscores_updateaccountdataextended.php", with(record(), "ems", zeros(119))},
        {"mscores_updateaccountdataextended.php", with(record(), "les", zeros(101))},
        {"mscores_updateaccountdataextended.php", with(record(), "gls", "2" + zeros(99))},
        {"mscores_updateaccountdataextended.php", with(record(), "mas", injection)},
        {"mscores_updateaccountdataextended.php", with(record(), "abs", "")},
        {"mscores_updateaccountdataextended.php", with(record(), "ast", zeros(59) + "x")},
        {"mscores_updateaccountdataextended.php", with(record(), "cash", "12abc")},
        {"mscores_updateaccountdataextended.php", with(record(), "cash", "-5")},
        {"mscores_updateaccountdataextended.php", with(record(), "cash", "99999999999999999999999")},
        {"mscores_updateaccountdataextended.php", with(record(), "se", "120")},
        {"mscores_updateaccountdataextended.php", with(record(), "seaa", "9")},
        {"mscores_updateaccountdataextended.php", with(record(), "semr", "20")},
        {"mscores_updateaccountdataextended.php", with(record(), "thr", "1.5")},
        {"mscores_updateaccountdataextended.php", with(record(), "nick", injection)},
        {"mscores_updateaccountdataextended.php", without(record(), "ast")},
        {"mscores_updateaccountdataextended.php", with(record(), "dth", longText)},
        // Runs with one bad value each.
        {"mscores_addscore.php", with(scoreParams(), "level", "000")},
        {"mscores_addscore.php", with(scoreParams(), "level", "101")},
        {"mscores_addscore.php", with(scoreParams(), "level", "1; DROP TABLE runs")},
        {"mscores_addscore.php", with(scoreParams(), "timec", "abc")},
        {"mscores_addscore.php", with(scoreParams(), "timec", "nan")},
        {"mscores_addscore.php", with(scoreParams(), "timec", "inf")},
        {"mscores_addscore.php", with(scoreParams(), "timec", "-3")},
        {"mscores_addscore.php", with(scoreParams(), "timec", "0")},
        {"mscores_addscore.php", with(scoreParams(), "timec", "12,5")},
        {"mscores_addscore.php", with(scoreParams(), "moves", "-1")},
        {"mscores_addscore.php", with(scoreParams(), "art", "2")},
        {"mscores_addscore.php", with(scoreParams(), "aba", "x")},
        {"mscores_addscore.php", with(scoreParams(), "mar", "")},
        {"mscores_addscore.php", without(scoreParams(), "mar")},
        // Reads with bad keys.
        {"mscores_getscores.php", {{"level", "001"}, {"mode", "7"}}},
        {"mscores_getscores.php", {{"mode", "0"}}},
        {"mscores_getbestplayerscore.php", {{"level", "abc"}, {"player", "Victim"}, {"mode", "0"}}},
        {"mscores_getHQinfo.php", {{"lang", "5"}}},
        {"mscores_getHQinfo.php", {}},
        {"mscores_add_challenge_complete.php", {{"chid", injection}, {"nick", "Victim"}}},
        {"mscores_getaccountdataextended.php", {{"nick", longText}}},
        {"mscores_checkplayer.php", {{"nick", "Victim"}}},
    };
    // EXPECT rather than ASSERT lets the loop go on after a failure, so one run reports all the
    // cases that misbehave, each with its endpoint and query.
    for (const Case& c : cases) {
        Response r = client_->get(c.endpoint, c.params);
        EXPECT_EQ(r.status, 400) << c.endpoint << " " << query(c.endpoint, c.params);
        EXPECT_FALSE(r.body.empty());
        // The body must be a short message of 1 to 79 bytes, which rules out an echo of the
        // 600-character values.
        EXPECT_LT(r.body.size(), 80u);
    }
    // A repeated key is as bad as a wrong one.
    EXPECT_EQ(client_->getRaw("/mscores/mscores_getHQinfo.php?lang=0&lang=1").status, 400);
    // A very long request is refused before any endpoint runs.
    EXPECT_EQ(client_->getRaw("/mscores/mscores_getrichiest.php?x=" + std::string(5000, 'x')).status, 414);
    // Unknown paths are told apart from bad parameters: both a wrong name under /mscores/ and a
    // path outside it give 404, not 400.
    EXPECT_EQ(client_->getRaw("/mscores/nothing.php").status, 404);
    EXPECT_EQ(client_->getRaw("/other").status, 404);

    // One comparison after all the requests is enough, since a change made by any of them to the
    // state read here would still be visible.
    EXPECT_EQ(snapshot(), before);
    // The old password must still work, which shows that the refused mscores_updatepwd.php
    // requests left it in place and that the server still answers.
    EXPECT_EQ(client_->get("mscores_checkplayer.php", {{"nick", "Victim"}, {"pass", "password1"}}).body,
              "OK");
}

// Random bytes in every value of every endpoint: each request is answered,
// never with a server error, and the server keeps running.
TEST_P(BadInputTest, RandomValuesNeverBreakTheServer) {
    MARBLE_SKIP_WITHOUT_DB();
    ASSERT_EQ(
        client_
            ->get("mscores_addplayer.php", {{"nick", "Victim"}, {"pass", "password1"}, {"email", "v@x.org"}})
            .body,
        "OK");
    // Valid or nearly valid requests to start from; the loop spoils one value at a time, so the
    // other parameters can pass their checks and the noise gets past the first of them. Each entry
    // needs at least one parameter, because the loop takes rng() % p.size().
    const std::vector<std::pair<std::string, Params>> endpoints = {
        {"mscores_addplayer.php", {{"nick", "N1"}, {"pass", "password1"}, {"email", "a@b.cd"}}},
        {"mscores_checkplayer.php", {{"nick", "Victim"}, {"pass", "password1"}}},
        {"mscores_getaccountdata.php", {{"nick", "Victim"}}},
        {"mscores_updatepwd.php", {{"nick", "Victim"}, {"oldpwd", "password1"}, {"newpwd", "password2"}}},
        {"mscores_migrateaccount.php",
         {{"from", "Victim"}, {"to", "Other"}, {"pwd", "password1"}, {"email", "a@b.cd"}, {"cash", "5"}}},
        {"mscores_getaccountdataextended.php", {{"nick", "Victim"}}},
        {"mscores_updateaccountdataextended.php", record()},
        {"mscores_addscore.php", scoreParams()},
        {"mscores_getbestplayerscore.php", {{"level", "001"}, {"player", "Victim"}, {"mode", "0"}}},
        {"mscores_getscores.php", {{"level", "001"}, {"mode", "0"}}},
        {"mscores_getplayeremblem.php", {{"nick", "Victim"}}},
        {"mscores_getach3539.php", {{"nick", "Victim"}}},
        {"mscores_getplayerrichiestpos.php", {{"player", "Victim"}}},
        {"mscores_getHQinfo.php", {{"lang", "0"}}},
        {"mscores_challenge_open.php", {{"nick", "Victim"}}},
        {"mscores_add_challenge_complete.php", {{"chid", "1"}, {"nick", "Victim"}}},
    };
    // The constant seed gives the same sequence of requests in each run, so a failure can be
    // repeated. Adding or reordering endpoints shifts the sequence for everything after them.
    std::mt19937 rng(99);
    // The explicit length is needed because the literal starts with a zero byte: without it the
    // string would end there, alphabet would be empty and rng() % alphabet.size() would divide by
    // zero. The characters are ones that matter to URL decoding, quoting, lists, numbers and
    // UTF-8.
    const std::string alphabet = std::string("\0\x01\x7F\xC3\xA9\xE2\x80\xA2\xFF,-%&=+ '\"\\;.01-9aZ", 26);
    for (int round = 0; round < 20; ++round)
        for (const auto& [endpoint, params] : endpoints) {
            // A fresh copy each time, so noise does not pile up from round to round.
            Params p = params;
            auto& value = p[rng() % p.size()].second;
            std::string noise;
            size_t n = rng() % 40;
            // About half the bytes come from the full range 0 to 255 and half from alphabet, so
            // that the special characters turn up far more often than chance would bring them. n
            // runs from 0 to 39.
            for (size_t i = 0; i < n; ++i)
                noise += static_cast<char>(rng() % 2 ? rng() % 256 : alphabet[rng() % alphabet.size()]);
            // Either replaces the value or extends it. Extending keeps a valid start, such as
            // "10.5" followed by junk, which a parser that stops early would accept. With n at 0
            // the value becomes empty or stays valid.
            value = rng() % 2 ? noise : value + noise;
            Response r = client_->get(endpoint, p);
            // 200 is allowed because some noisy values are still acceptable, for instance when
            // nothing was appended. Anything else fails, including a 5xx or a lost connection.
            EXPECT_TRUE(r.status == 200 || r.status == 400)
                << endpoint << " -> " << r.status << " " << query(endpoint, p);
        }
    // Only the status is checked, not the body: a password change or migration among the random
    // requests may have succeeded, so password1 need not be valid any more.
    EXPECT_EQ(client_->get("mscores_checkplayer.php", {{"nick", "Victim"}, {"pass", "password1"}}).status,
              200);
}

// Hostile keys for a keyed account: forged, truncated, over-long, noisy and
// another account's, on every write; each is refused and nothing changes.
TEST_P(BadInputTest, HostileKeysNeverWriteAKeyedAccount) {
    MARBLE_SKIP_WITHOUT_DB();
    // Sent when an account is created, this header makes the reply carry a key in X-Marble-Key,
    // and later writes to that account must present it.
    const Params wantsKey = {{"X-Marble-Key-Request", "1"}};
    auto made = client_->get("mscores_addplayer.php",
                             {{"nick", "Victim"}, {"pass", "password1"}, {"email", "v@x.org"}}, wantsKey);
    ASSERT_EQ(made.body, "OK");
    const std::string key = made.header("X-Marble-Key");
    // The truncation case relies on this length: rng() % 64 is at most 63, so the cut key is
    // always shorter than the real one.
    ASSERT_EQ(key.size(), 64u);
    const std::string otherKey =
        client_
            ->get("mscores_addplayer.php", {{"nick", "Other"}, {"pass", "password1"}, {"email", "o@x.org"}},
                  wantsKey)
            .header("X-Marble-Key");
    const std::string before = snapshot();
    // The parameters are usable as they stand, so the key is the only thing wrong with each
    // request.
    const std::vector<std::pair<std::string, Params>> writes = {
        {"mscores_updateaccountdataextended.php", record()},
        {"mscores_addscore.php", scoreParams()},
        {"mscores_updatepwd.php", {{"nick", "Victim"}, {"oldpwd", "password1"}, {"newpwd", "password2"}}},
        {"mscores_add_challenge_complete.php", {{"chid", "1"}, {"nick", "Victim"}}},
    };
    std::mt19937 rng(7);
    const std::string printable = "0123456789abcdefABCDEF -_=+/%;,'\"";
    // 25 rounds over 4 writes make 100 requests; round % 5 gives each kind of key 5 rounds, so
    // every write meets every kind 5 times.
    for (int round = 0; round < 25; ++round)
        for (const auto& [endpoint, params] : writes) {
            std::string k;
            switch (round % 5) {
                case 0:  // forged
                    // Same length and alphabet as a real key, so a check of the form alone would
                    // let it through.
                    for (int i = 0; i < 64; ++i) k += "0123456789abcdef"[rng() % 16];
                    break;
                case 1:  // truncated
                    // A prefix of the right key, 0 to 63 characters long, so a comparison limited
                    // to the length received would accept it; the empty key is included.
                    k = key.substr(0, rng() % 64);
                    break;
                case 2:  // over-long
                    // The whole right key plus 1 to 300 repeats of one digit, which a comparison
                    // of just the first 64 characters would accept.
                    k = key + std::string(1 + rng() % 300, "0123456789abcdef"[rng() % 16]);
                    break;
                case 3:  // another account's, replayed
                    // A genuine key, but issued for Other; it must not open Victim's account.
                    k = otherKey;
                    break;
                default:  // noise
                    for (size_t i = 0, n = rng() % 100; i < n; ++i) k += printable[rng() % printable.size()];
            }
            Response r = client_->get(endpoint, params, {{"X-Marble-Key", k}});
            EXPECT_EQ(r.status, 403) << endpoint << " with key " << k;
            EXPECT_EQ(r.body, "ERROR");
        }
    EXPECT_EQ(snapshot(), before);
    // The same record goes through with the right key, which shows that the 403 answers came from
    // the keys and not from the parameters, and that the failed tries did not lock the account
    // out.
    EXPECT_EQ(client_->get("mscores_updateaccountdataextended.php", record(), {{"X-Marble-Key", key}}).body,
              "OK");
}

INSTANTIATE_TEST_SUITE_P(Backends, BadInputTest, testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

}  // namespace
}  // namespace marble::server::test
