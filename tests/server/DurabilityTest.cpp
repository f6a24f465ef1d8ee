// A server killed in the middle of a write load keeps every update it had
// answered "OK".
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "ServerFixture.h"
#include "ServerProcess.h"

namespace marble::server::test {
namespace {

// Runs a server in its own process on a test database, lets six threads alternate between sending
// runs and account records, and kills the process without warning. Each thread notes what was
// answered "OK" in its own slot of the shared vectors, so no lock is needed as long as they are
// read after the joins. A second server on the same database must then answer with values at least
// as good as those noted.
class DurabilityTest : public testing::TestWithParam<Backend> {};

// Pads with zeros to at least three digits, so 7 becomes "007" and 100 stays "100".
std::string level3(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", n);
    return buf;
}

TEST_P(DurabilityTest, AnsweredWritesSurviveSigkill) {
    TestDatabase db(GetParam());
    if (!db.available) GTEST_SKIP() << "MARBLE_TEST_PG not set: PostgreSQL tests skipped";
    std::vector<std::string> args = {
        "--db",      db.address, "--secret-file", db.secretFile, "--rate-limit", "0", "--no-access-log",
        "--threads", "8"};
    constexpr int kWriters = 6;
    struct Acked {
        int level = 0;
        double time = 0;
    };
    std::vector<std::vector<Acked>> runs(kWriters);
    // -1 means no record was acknowledged, which makes the final comparison hold for a player
    // whose cash is still 0.
    std::vector<int64_t> lastCash(kWriters, -1);
    {
        ServerProcess server(args);
        ASSERT_GT(server.port(), 0);
        for (int w = 0; w < kWriters; ++w) {
            Client c(server.port());
            ASSERT_EQ(
                c.get("mscores_addplayer.php",
                      {{"nick", "Writer" + std::to_string(w)}, {"pass", "password1"}, {"email", "w@x.org"}})
                    .body,
                "OK");
        }
        std::atomic<int> answered{0};
        std::vector<std::thread> threads;
        for (int w = 0; w < kWriters; ++w)
            threads.emplace_back([&, w] {
                Client c(server.port());
                std::string nick = "Writer" + std::to_string(w);
                for (int i = 0;; ++i) {
                    if (i % 2 == 0) {
                        // Each run beats the last one on its level.
                        int level = 1 + (i / 2) % 100;
                        // A level comes round again after 200 steps: i = 0 sends 100000 for level
                        // 1, and i = 200 sends 99800 for it.
                        double time = 100000.0 - i;
                        auto r =
                            c.get("mscores_addscore.php", {{"level", level3(level)},
                                                           {"nick", nick},
                                                           {"timec", std::to_string(static_cast<int>(time))},
                                                           {"moves", "5"},
                                                           {"art", "0"},
                                                           {"aba", "-1"},
                                                           {"abb", "-1"},
                                                           {"mar", "0"}});
                        // The only way out of the loop besides the same test below. A request cut
                        // off here may still have been stored, but it is not noted.
                        if (r.status == 0) return;
                        if (r.body == "OK") runs[size_t(w)].push_back({level, time});
                    } else {
                        std::string cash = std::to_string(i);
                        auto r = c.get("mscores_updateaccountdataextended.php",
                                       accountRecord(nick, cash, {{"thr", cash}}));
                        if (r.status == 0) return;
                        if (r.body == "OK") lastCash[size_t(w)] = i;
                    }
                    // Counts refusals too. Each thread starts with a run and alternates, so at
                    // least 150 of the first 300 answers are for runs.
                    ++answered;
                }
            });
        // Kill it once the load is well under way.
        while (answered.load() < 300) std::this_thread::yield();
        // The kill comes before the joins because the writers stop only once the server no longer
        // answers.
        server.kill(SIGKILL);
        for (auto& t : threads) t.join();
        EXPECT_EQ(server.wait(), -SIGKILL);
    }
    ServerProcess server(args);
    ASSERT_GT(server.port(), 0);
    Client c(server.port());
    size_t checked = 0;
    for (int w = 0; w < kWriters; ++w) {
        std::string nick = "Writer" + std::to_string(w);
        for (const Acked& a : runs[size_t(w)]) {
            auto r = c.get("mscores_getbestplayerscore.php",
                           {{"level", level3(a.level)}, {"player", nick}, {"mode", "0"}});
            ASSERT_NE(r.body, "not found") << nick << " level " << a.level;
            // The time is the second field: stod starts after the first comma and stops at the
            // next one.
            double best = std::stod(r.body.substr(r.body.find(',') + 1));
            // Not an equality: a later, faster run on the level may have replaced this one,
            // answered or not.
            EXPECT_LE(best, a.time) << nick << " level " << a.level;
            ++checked;
        }
        auto rec = c.get("mscores_getaccountdataextended.php", {{"nick", nick}}).body;
        EXPECT_GE(std::stoll(rec.substr(0, rec.find(','))), lastCash[size_t(w)]) << nick;
    }
    // Keeps the test from passing when hardly any run was acknowledged.
    EXPECT_GT(checked, 100u);
}

INSTANTIATE_TEST_SUITE_P(Backends, DurabilityTest, testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

}  // namespace
}  // namespace marble::server::test
