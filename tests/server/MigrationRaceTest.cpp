// Migration raced through two server processes on one PostgreSQL database:
// exactly one rename wins; a loser is told the name is taken (or, when its
// source was renamed away first, that the source is not found), never 500.
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "ServerFixture.h"
#include "ServerProcess.h"

namespace marble::server::test {
namespace {

TEST(MigrationRaceTest, TwoProcessesOneWinnerEveryRound) {
    TestDatabase db(Backend::postgres);
    if (!db.available) GTEST_SKIP() << "MARBLE_TEST_PG not set: PostgreSQL tests skipped";
    const std::vector<std::string> args = {
        "--db",         db.address, "--secret-file",   db.secretFile,    "--rate-limit", "0",
        "--hash-slots", "16",       "--no-rank-index", "--no-access-log"};
    ServerProcess first(args), second(args);
    ASSERT_GT(first.port(), 0);
    ASSERT_GT(second.port(), 0);
    Client control(first.port());
    auto temporary = [&] {
        auto r = control.get("mscores_addtempplayer.php");
        EXPECT_EQ(r.status, 200);
        return r.body.substr(0, r.body.find(','));
    };
    auto migrate = [](int port, const std::string& from, const std::string& to) {
        Client c(port);
        return c.get(
            "mscores_migrateaccount.php",
            {{"from", from}, {"to", to}, {"pwd", "racepass1"}, {"email", "r@x.org"}, {"cash", "20000"}});
    };
    constexpr int kRounds = 30, kNames = 16;
    int cleanRounds = 0;
    for (int round = 0; round < kRounds; ++round) {
        // One temporary account to sixteen names at once, half through each process.
        const std::string source = temporary();
        std::vector<Response> replies(kNames);
        std::latch go(kNames);
        std::vector<std::thread> threads;
        for (int i = 0; i < kNames; ++i)
            threads.emplace_back([&, i] {
                const int port = i % 2 ? second.port() : first.port();
                go.arrive_and_wait();
                replies[size_t(i)] =
                    migrate(port, source, "Race" + std::to_string(round) + "n" + std::to_string(i));
            });
        for (auto& t : threads) t.join();
        int ok = 0, taken = 0, named = 0;
        for (const Response& r : replies) {
            EXPECT_EQ(r.status, 200) << r.body;
            ok += r.body == "OK";
            // A loser finds the name taken, or its source already renamed away.
            taken += r.body == "nickname already taken" || r.body == "not found";
        }
        for (int i = 0; i < kNames; ++i)
            named += control
                         .get("mscores_getaccountdataextended.php",
                              {{"nick", "Race" + std::to_string(round) + "n" + std::to_string(i)}})
                         .body != "ERROR";
        EXPECT_EQ(ok, 1) << "round " << round;
        EXPECT_EQ(taken, kNames - 1) << "round " << round;
        EXPECT_EQ(named, 1) << "round " << round;
        EXPECT_EQ(control.get("mscores_getaccountdataextended.php", {{"nick", source}}).body, "ERROR");

        // Two temporary accounts to one name at once, one through each process.
        const std::string a = temporary(), b = temporary(), target = "Twin" + std::to_string(round) + "x";
        Response ra, rb;
        std::latch both(2);
        std::thread ta([&] {
            both.arrive_and_wait();
            ra = migrate(first.port(), a, target);
        });
        std::thread tb([&] {
            both.arrive_and_wait();
            rb = migrate(second.port(), b, target);
        });
        ta.join();
        tb.join();
        EXPECT_EQ(ra.status, 200);
        EXPECT_EQ(rb.status, 200);
        const int wins = (ra.body == "OK") + (rb.body == "OK");
        const int losses = (ra.body == "nickname already taken") + (rb.body == "nickname already taken");
        EXPECT_EQ(wins, 1) << ra.body << " / " << rb.body;
        EXPECT_EQ(losses, 1) << ra.body << " / " << rb.body;
        cleanRounds += ok == 1 && named == 1 && wins == 1 && losses == 1;
    }
    EXPECT_EQ(cleanRounds, kRounds);
}

}  // namespace
}  // namespace marble::server::test
