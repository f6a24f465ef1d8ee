// Guessing one account's password from many addresses: after a few wrong
// passwords each further check of that account waits longer, whatever the
// address; other accounts are not touched, and a right password starts afresh.
#include <gtest/gtest.h>

#include <thread>

#include "RawConnection.h"
#include "ServerFixture.h"

namespace marble::server::test {
namespace {

class PasswordGuessTest : public testing::Test {
protected:
    void SetUp() override {
        db_ = std::make_unique<TestDatabase>(Backend::sqlite);
        ServerOptions o = testOptions(*db_);
        // Waits of 2 s, then 4 s: long against a busy machine's stalls.
        o.limits.passwordFailures = {3, 2.0, 900};
        server_ = std::make_unique<HttpServer>(o);
        ASSERT_GT(server_->start(), 0) << server_->error();
        Client c(server_->port());
        for (const char* nick : {"Guarded", "Bystander"})
            ASSERT_EQ(c.get("mscores_addplayer.php",
                            {{"nick", nick}, {"pass", "right horse"}, {"email", "g@x.org"}})
                          .body,
                      "OK");
    }
    // A password check from its own address; returns status and body.
    std::pair<int, std::string> check(const std::string& nick, const std::string& pass, int address) {
        Raw c(server_->port(), "127.0.0." + std::to_string(address));
        c.send(get(query("mscores_checkplayer.php", {{"nick", nick}, {"pass", pass}}), true));
        auto r = c.replies(1);
        return r.empty() ? std::make_pair(0, std::string()) : std::make_pair(r[0].status, r[0].body);
    }

    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<HttpServer> server_;
};

TEST_F(PasswordGuessTest, ManyAddressesCannotGuessOneAccountQuickly) {
    using Result = std::pair<int, std::string>;
    // Three free guesses and one more that starts the wait, each from another address.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(check("Guarded", "guess " + std::to_string(i), 10 + i), Result(200, "ERROR"));
    // Now every check of the account waits, the right password too, under any case of the name.
    EXPECT_EQ(check("Guarded", "guess 4", 20).first, 429);
    EXPECT_EQ(check("guarded", "right horse", 21).first, 429);
    // Others are not held up.
    EXPECT_EQ(check("Bystander", "right horse", 22), Result(200, "OK"));
    // A wrong old password of a change counts as well; the change is refused as before.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    Client c(server_->port());
    EXPECT_EQ(
        c.get("mscores_updatepwd.php", {{"nick", "Guarded"}, {"oldpwd", "guess 5"}, {"newpwd", "new horse"}})
            .body,
        "ERR1");
    // The next wait is twice as long.
    EXPECT_EQ(check("Guarded", "right horse", 23).first, 429);
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    EXPECT_EQ(check("Guarded", "right horse", 24).first, 429);
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // The right password after the wait: accepted, and the account starts afresh.
    EXPECT_EQ(check("Guarded", "right horse", 25), Result(200, "OK"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(check("Guarded", "again " + std::to_string(i), 30 + i), Result(200, "ERROR"));
    EXPECT_EQ(check("Guarded", "right horse", 40), Result(200, "OK"));
}

}  // namespace
}  // namespace marble::server::test
