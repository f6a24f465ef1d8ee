// The game's side of account keys against a real server: kept sealed per
// account, sent with that account's requests, replaced at login and migration,
// dropped at logout, and never written to the log.
#include <fstream>
#include <sstream>

#include "OnlineFixture.h"
#include "online/AccountKeys.h"

using namespace Protocol;

namespace online_test {
namespace {

class AccountKeyClient : public OnlineTest {
protected:
    Reply<bool> upload(const std::string& nick, int cash) {
        AccountRecord r = wire::freshRecord();
        r.playerCash = cash;
        return call<bool>(
            [&](auto done) { return ServerRequests::updateAccountDataExtended(nick, r, done); });
    }
    int serverCash(const std::string& nick) {
        auto got = call<AccountRecord>(
            [&](auto done) { return ServerRequests::getAccountDataExtended(nick, done); });
        EXPECT_TRUE(got.ok());
        return got.value.playerCash;
    }
    void expectKeyNeverLogged(const std::string& key) {
        for (const auto& line : Log::lines()) EXPECT_EQ(line.text.find(key), std::string::npos) << line.text;
    }
};

TEST_P(AccountKeyClient, TheDeviceThatMadeTheAccountAloneWritesIt) {
    const std::string nick = newTemporaryAccount();
    const std::string key = AccountKeys::of(nick);
    ASSERT_EQ(key.size(), 64u);
    EXPECT_TRUE(upload(nick, 500).ok());
    EXPECT_EQ(serverCash(nick), 500);

    // Another device: it knows the nickname, not the key.
    AccountKeys::forget(nick);
    auto refused = upload(nick, 999999);
    EXPECT_EQ(refused.status, ReplyStatus::Refused);
    auto score = call<bool>(
        [&](auto done) { return ServerRequests::uploadScore(3, nick, 9.5, 2, false, -1, -1, 0, done); });
    EXPECT_EQ(score.status, ReplyStatus::Refused);
    auto data = call<AccountData>([&](auto done) { return ServerRequests::getAccountData(nick, done); });
    ASSERT_TRUE(data.ok());
    EXPECT_EQ(data.value.password, "");  // the temporary password stays with its device
    EXPECT_EQ(serverCash(nick), 500);

    AccountKeys::remember(nick, key);
    data = call<AccountData>([&](auto done) { return ServerRequests::getAccountData(nick, done); });
    EXPECT_FALSE(data.value.password.empty());
    EXPECT_TRUE(upload(nick, 600).ok());
    expectKeyNeverLogged(key);
}

TEST_P(AccountKeyClient, KeysAreSealedAndSurviveARestart) {
    const std::string nick = newTemporaryAccount();
    const std::string key = AccountKeys::of(nick);
    ASSERT_FALSE(key.empty());
    const std::string path = PreferenceStore::shared().path();
    PreferenceStore::resetShared();
    PreferenceStore::setSharedPath(path, PreferenceStore::Options{true});
    EXPECT_EQ(AccountKeys::of(nick), key);
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_FALSE(bytes.str().empty());
    EXPECT_EQ(bytes.str().find(key), std::string::npos);  // not in the clear
    EXPECT_TRUE(upload(nick, 7).ok());
}

TEST_P(AccountKeyClient, LoginGivesThisDeviceAKeyAndLogoutDropsIt) {
    const std::string nick = "Keyed" + std::to_string(getpid() % 10000);
    ASSERT_TRUE((call<bool>([&](auto d) {
                    return ServerRequests::addPlayer(nick, "password1", "k@example.org", d);
                })).ok());
    const std::string first = AccountKeys::of(nick);
    ASSERT_EQ(first.size(), 64u);
    // Logout on this device, login again: a new key.
    AccountKeys::forget(nick);
    EXPECT_EQ(AccountKeys::of(nick), "");
    EXPECT_EQ(upload(nick, 1).status, ReplyStatus::Refused);
    ASSERT_TRUE((call<bool>([&](auto d) { return ServerRequests::checkPlayer(nick, "password1", d); })).ok());
    const std::string second = AccountKeys::of(nick);
    ASSERT_EQ(second.size(), 64u);
    EXPECT_NE(second, first);
    EXPECT_TRUE(upload(nick, 2).ok());
    // A refused login leaves the key as it was.
    EXPECT_EQ((call<bool>([&](auto d) { return ServerRequests::checkPlayer(nick, "wrongpass", d); })).status,
              ReplyStatus::Refused);
    EXPECT_EQ(AccountKeys::of(nick), second);

    // A password change on this device drops the other devices' keys.
    EXPECT_TRUE((call<bool>([&](auto d) {
                    return ServerRequests::updatePassword(nick, "password1", "password2", d);
                })).ok());
    EXPECT_TRUE(upload(nick, 3).ok());
    AccountKeys::remember(nick, first);
    EXPECT_EQ(upload(nick, 4).status, ReplyStatus::Refused);
    EXPECT_EQ(serverCash(nick), 3);
    expectKeyNeverLogged(first);
    expectKeyNeverLogged(second);
}

TEST_P(AccountKeyClient, MigrationMovesTheDeviceToTheNewAccount) {
    const std::string temp = newTemporaryAccount();
    const std::string tempKey = AccountKeys::of(temp);
    const std::string named = "Moved" + std::to_string(getpid() % 10000);
    auto moved = call<bool>([&](auto d) {
        return ServerRequests::migrateAccount(temp, named, "password1", "m@example.org", 20000, d);
    });
    ASSERT_TRUE(moved.ok()) << moved.error;
    EXPECT_EQ(AccountKeys::of(temp), "");
    const std::string key = AccountKeys::of(named);
    ASSERT_EQ(key.size(), 64u);
    EXPECT_NE(key, tempKey);
    EXPECT_TRUE(upload(named, 20500).ok());
    AccountKeys::remember(named, tempKey);
    EXPECT_EQ(upload(named, 1).status, ReplyStatus::Refused);
    EXPECT_EQ(serverCash(named), 20500);
}

TEST_P(AccountKeyClient, AccountsWithoutKeysStillWork) {
    // An account made by a client without keys: the game holds no key for it
    // and its writes go through, as they do against a server without keys.
    auto made = raw().get("mscores_addtempplayer.php");
    const std::string nick = made.body.substr(0, made.body.find(','));
    EXPECT_EQ(AccountKeys::of(nick), "");
    EXPECT_TRUE(upload(nick, 42).ok());
    EXPECT_TRUE((call<bool>([&](auto d) {
                    return ServerRequests::uploadScore(5, nick, 20.25, 3, true, 1, 2, 3, d);
                })).ok());
    EXPECT_EQ(serverCash(nick), 42);
}

INSTANTIATE_TEST_SUITE_P(Backends, AccountKeyClient, testing::Values(Backend::sqlite, Backend::postgres),
                         marble::server::test::backendName);

}  // namespace
}  // namespace online_test
