// Many clients at once on the same boards: every answer and the final state
// are those of some serial order, and the index agrees with the database.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "ServerFixture.h"

namespace marble::server::test {
namespace {

// Drives one database from many threads at once and checks the outcome against a model kept by the
// test. Client threads upload runs and record the best answered time per player in a map guarded
// by a mutex; once they are joined, the sorted map gives the expected board, which is compared
// with the HTTP replies and, in some tests, with an SQL count. Each thread has its own Client and
// random generator, so the server and the guarded map are the main things shared. Other tests
// cover ties, two servers on one database, and uploads that share a commit.
const std::string kBullet = "\xE2\x80\xA2";

class ConcurrencyTest : public ServerTest {};

TEST_P(ConcurrencyTest, ConcurrentUploadsAndReads) {
    MARBLE_SKIP_WITHOUT_DB();
    constexpr int kPlayers = 16, kThreads = 8, kRunsPerThread = 60;
    for (int p = 0; p < kPlayers; ++p)
        ASSERT_EQ(
            client_
                ->get("mscores_addplayer.php",
                      {{"nick", "P" + std::to_string(p) + "x"}, {"pass", "password1"}, {"email", "p@x.org"}})
                .body,
            "OK");
    int port = server_->port();
    // Guards best while the threads run. After the joins the map is read without it.
    std::mutex mutex;
    // Best time per (level, player) over the answered runs; times are all distinct.
    std::map<std::pair<int, int>, double> best;
    std::vector<std::thread> threads;
    // Threads count their failures here, and the main thread checks the total once after the
    // joins.
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            Client c(port);
            // Seeded by thread number, so each thread sends the same runs every time; only the
            // interleaving varies.
            std::mt19937 rng(static_cast<unsigned>(t));
            for (int i = 0; i < kRunsPerThread; ++i) {
                int player = static_cast<int>(rng() % kPlayers), level = 1 + static_cast<int>(rng() % 2);
                // The last term is a serial number in thousandths: t * 60 + i is unique and at
                // most 479, so it stays below one second and cannot collide with the whole
                // seconds. Thread 3 at i = 7 adds 0.187. Raising the thread or run count to 1000
                // runs or more in total would break this.
                double time = 10.0 + (rng() % 50) + (t * kRunsPerThread + i) * 0.001;  // all distinct
                char ts[32];
                std::snprintf(ts, sizeof ts, "%.3f", time);
                auto r = c.get("mscores_addscore.php", {{"level", "00" + std::to_string(level)},
                                                        {"nick", "P" + std::to_string(player) + "x"},
                                                        {"timec", ts},
                                                        {"moves", "4"},
                                                        {"art", std::to_string(i % 2)},
                                                        {"aba", "-1"},
                                                        {"abb", "-1"},
                                                        {"mar", "0"}});
                // A run that was not answered with OK is not entered in best, so the model holds
                // just what the server acknowledged.
                if (r.body != "OK") {
                    ++failures;
                    continue;
                }
                {
                    // The lock covers the map alone. Holding it across a request would make the
                    // uploads take turns and defeat the test.
                    std::lock_guard lock(mutex);
                    auto key = std::make_pair(level, player);
                    auto it = best.find(key);
                    // Compares the value parsed back from the text that was sent, so the model has
                    // the same rounding as the upload.
                    if (it == best.end() || std::stod(ts) < it->second) best[key] = std::stod(ts);
                }
                // A list read in the middle of the writes is always a sorted board of distinct players.
                auto list = c.get("mscores_getscores.php", {{"level", "001"}, {"mode", "0"}}).body;
                // Below any real time, so the first record always passes the order check.
                double last = -1;
                std::set<std::string> names;
                size_t start = 0;
                // A record ends at a bullet, so text after the last one is ignored and a list
                // without bullets gives no records. In each record the name runs up to the first
                // comma and std::stod stops at the next one.
                for (size_t p; (p = list.find(kBullet, start)) != std::string::npos;
                     start = p + kBullet.size()) {
                    std::string rec = list.substr(start, p - start);
                    auto comma = rec.find(',');
                    double tm = std::stod(rec.substr(comma + 1));
                    // A falling time means the list is out of order; a name that insert() refuses
                    // means a player is listed twice. Equal times are allowed.
                    if (tm < last || !names.insert(rec.substr(0, comma)).second) ++failures;
                    last = tm;
                }
            }
        });
    // Concurrent whole-record uploads: the last one processed wins, never a mix.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            Client c(port);
            for (int i = 0; i < 40; ++i) {
                // Unique per upload: thread 2 at i = 5 sends 2005. The same value goes into
                // several fields of one record, so fields from two uploads can be told apart.
                std::string v = std::to_string(t * 1000 + i);
                auto r = c.get("mscores_updateaccountdataextended.php",
                               accountRecord("P0x", v, {{"noa", v}, {"thr", v}, {"dth", v}, {"ahi", v}}));
                if (r.body != "OK") ++failures;
            }
        });
    // All threads must be done before best and the final boards are read, as later uploads would
    // change both.
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);

    auto rec = client_->get("mscores_getaccountdataextended.php", {{"nick", "P0x"}}).body;
    std::vector<std::string> f;
    // Splits at commas. The break has to come before the loop step: with p at npos, p + 1 would
    // wrap to 0 and the split would start over for ever.
    for (size_t s = 0, p;; s = p + 1) {
        p = rec.find(',', s);
        f.push_back(rec.substr(s, p == std::string::npos ? p : p - s));
        if (p == std::string::npos) break;
    }
    // Stops here if the record has another shape, so that the indexes below stay in range.
    ASSERT_EQ(f.size(), 16u);
    // These fields were all sent with one value per upload, so they are equal whichever upload
    // came last, and any difference means that two were mixed.
    EXPECT_EQ(f[0], f[7]);
    EXPECT_EQ(f[0], f[10]);
    EXPECT_EQ(f[0], f[11]);
    EXPECT_EQ(f[0], f[12]);

    // Final boards: each player's best run, in time order; the index and an
    // SQL count give the same positions.
    for (int level = 1; level <= 2; ++level) {
        // Time comes first in the pair, so the default sort puts the fastest player first; with
        // distinct times the player number never decides.
        std::vector<std::pair<double, int>> expected;
        for (auto& [key, t] : best)
            if (key.first == level) expected.push_back({t, key.second});
        std::sort(expected.begin(), expected.end());
        for (size_t i = 0; i < expected.size(); ++i) {
            std::string nick = "P" + std::to_string(expected[i].second) + "x";
            auto r = client_
                         ->get("mscores_getbestplayerscore.php",
                               {{"level", "00" + std::to_string(level)}, {"player", nick}, {"mode", "0"}})
                         .body;
            // Positions count from 0, so the index in the sorted vector is the expected first
            // field.
            EXPECT_EQ(r.substr(0, r.find(',')), std::to_string(i)) << nick;
            EXPECT_DOUBLE_EQ(std::stod(r.substr(r.find(',') + 1)), expected[i].first);
            // Asks the database for the same position without going through the board reply, so
            // the two ways of ranking are checked against each other.
            EXPECT_EQ(server_->store().sqlBoardPosition(Board::time, level, nick), int64_t(i));
        }
    }
}

// Positions from the index equal SQL counts under heavy ties, on all three boards.
TEST_P(ConcurrencyTest, IndexAgreesWithDatabaseCounts) {
    MARBLE_SKIP_WITHOUT_DB();
    // Calls the store directly, without HTTP, since this test is about ranking and not about
    // requests.
    GameStore& store = server_->store();
    constexpr int kPlayers = 30;
    for (int p = 0; p < kPlayers; ++p)
        ASSERT_EQ(store.addPlayer("Tie" + std::to_string(p), "password1", "t@x.org").body, "OK");
    std::mt19937 rng(7);
    for (int i = 0; i < 600; ++i) {
        RunUpload run;
        run.level = 1 + static_cast<int>(rng() % 3);
        // Only four times are possible, 10, 10.5, 11 and 11.5, and three move counts. With 600
        // runs over 30 players and 3 levels, ties are certain, so both ways of ranking must break
        // them by the same rule.
        run.time = 10 + (rng() % 4) * 0.5;
        run.moves = 1 + rng() % 3;
        run.artifact = rng() % 2;
        ASSERT_EQ(store.addScore("Tie" + std::to_string(rng() % kPlayers), run).body, "OK");
    }
    for (int level = 1; level <= 3; ++level)
        for (int mode = 0; mode <= 2; ++mode) {
            Board board = mode == 0 ? Board::time : mode == 1 ? Board::moves : Board::artifact;
            for (int p = 0; p < kPlayers; ++p) {
                std::string nick = "Tie" + std::to_string(p);
                auto reply = store.bestPlayerScore(level, nick, mode).body;
                auto sql = store.sqlBoardPosition(board, level, nick);
                // A player with no place on this board must be missing from both sources, not
                // merely ranked last by one.
                if (reply == "not found") {
                    EXPECT_FALSE(sql.has_value());
                } else {
                    // An assertion, because *sql below may not be read when the optional is empty.
                    ASSERT_TRUE(sql.has_value());
                    EXPECT_EQ(reply.substr(0, reply.find(',')), std::to_string(*sql)) << nick << " " << mode;
                }
            }
        }
}

// Two server processes on one database, counting positions in it: the
// database keeps each player's better run whatever the interleaving.
TEST_P(ConcurrencyTest, TwoServersShareOneDatabase) {
    MARBLE_SKIP_WITHOUT_DB();
    ServerOptions shared = options_;
    // With the rank index off on both servers, positions are counted in the database, so neither
    // can answer from an index that has not seen the other's uploads.
    shared.store.rankIndex = false;
    // The fixture's server has to be restarted to take the shared options; second is then built
    // from the same ones and runs beside it in the test program.
    restart(&shared);
    HttpServer second(shared);
    ASSERT_GT(second.start(), 0) << second.error();
    constexpr int kPlayers = 6;
    for (int p = 0; p < kPlayers; ++p)
        ASSERT_EQ(server_->store().addPlayer("Twin" + std::to_string(p), "password1", "t@x.org").body, "OK");
    std::mutex mutex;
    std::map<int, double> best;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            // Odd threads use the second server and even ones the first, so three threads upload
            // through each.
            Client c(t % 2 ? second.port() : server_->port());
            std::mt19937 rng(static_cast<unsigned>(100 + t));
            for (int i = 0; i < 40; ++i) {
                int player = static_cast<int>(rng() % kPlayers);
                char ts[32];
                // Distinct in the same way as above: t * 40 + i is at most 239, so thread 2 at i =
                // 5 adds 0.085 and no two runs tie.
                std::snprintf(ts, sizeof ts, "%.3f", 20.0 + (rng() % 30) + (t * 40 + i) * 0.001);
                auto r = c.get("mscores_addscore.php", {{"level", "009"},
                                                        {"nick", "Twin" + std::to_string(player)},
                                                        {"timec", ts},
                                                        {"moves", "2"},
                                                        {"art", "0"},
                                                        {"aba", "-1"},
                                                        {"abb", "-1"},
                                                        {"mar", "0"}});
                // In a thread, a failed ASSERT returns from this lambda only; the other threads go
                // on, and the test is still marked as failed.
                ASSERT_EQ(r.body, "OK");
                std::lock_guard lock(mutex);
                auto it = best.find(player);
                if (it == best.end() || std::stod(ts) < it->second) best[player] = std::stod(ts);
            }
        });
    for (auto& th : threads) th.join();
    std::vector<std::pair<double, int>> expected;
    for (auto& [player, t] : best) expected.push_back({t, player});
    std::sort(expected.begin(), expected.end());
    // All positions are read through the second server, including those of runs uploaded through
    // the first, which it can know only from the database.
    Client other(second.port());
    for (size_t i = 0; i < expected.size(); ++i) {
        auto r = other
                     .get("mscores_getbestplayerscore.php",
                          {{"level", "009"},
                           {"player", "Twin" + std::to_string(expected[i].second)},
                           {"mode", "0"}})
                     .body;
        EXPECT_EQ(r.substr(0, r.find(',')), std::to_string(i));
        EXPECT_DOUBLE_EQ(std::stod(r.substr(r.find(',') + 1)), expected[i].first);
    }
}

// Uploads wait for their commit without holding a request thread: far more
// of them than there are request threads share one commit, and each is
// answered once it is durable.
TEST_P(ConcurrencyTest, UploadsBeyondTheRequestThreadsShareOneCommit) {
    MARBLE_SKIP_WITHOUT_DB();
    ServerOptions few = options_;
    few.threads = 2;
    // A window of 300 ms gives the 24 uploads time to gather in one commit.
    few.store.groupCommit.window = std::chrono::milliseconds(300);
    restart(&few);
    constexpr int kClients = 24;
    ASSERT_EQ(
        client_
            ->get("mscores_addplayer.php", {{"nick", "Crowd"}, {"pass", "password1"}, {"email", "c@x.org"}})
            .body,
        "OK");
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed and nothing is reallocated.
    std::vector<std::string> answers(kClients);
    std::vector<std::thread> threads;
    for (int t = 0; t < kClients; ++t)
        threads.emplace_back([&, t] {
            Client c(server_->port());
            answers[size_t(t)] = c.get("mscores_addscore.php", {{"level", "004"},
                                                                {"nick", "Crowd"},
                                                                {"timec", std::to_string(30 + t) + ".5"},
                                                                {"moves", "3"},
                                                                {"art", "0"},
                                                                {"aba", "-1"},
                                                                {"abb", "-1"},
                                                                {"mar", "0"}})
                                     .body;
        });
    for (auto& th : threads) th.join();
    for (const auto& a : answers) EXPECT_EQ(a, "OK");
    auto stats = server_->store().commitStats();
    size_t largest = 0;
    // bySize[k] counts the commits that held k + 1 writes, so the last non-zero entry gives the
    // largest one: a count in bySize[23] means that 24 writes shared a commit.
    for (size_t k = 0; k < stats.bySize.size(); ++k)
        if (stats.bySize[k] > 0) largest = k + 1;
    // If an upload held its request thread until the commit, no more than 2 could wait together. A
    // commit of 3 or more therefore shows that the threads were released.
    EXPECT_GT(largest, size_t(few.threads)) << "no commit held more writes than there are request threads";
    // The best of them is on the board once answered.
    auto best =
        client_->get("mscores_getbestplayerscore.php", {{"level", "004"}, {"player", "Crowd"}, {"mode", "0"}})
            .body;
    // Position 0 with the run of client 0, whose time 30 + 0 and ".5" is the lowest of 30.5 to
    // 53.5; then come the 3 moves and the two -1 values as uploaded.
    EXPECT_EQ(best, "0,30.5,3,-1,-1,0");
}

// Runs every test here once per backend, with Backend::sqliteCounted added to the two that
// BadInputTest uses.
INSTANTIATE_TEST_SUITE_P(Backends, ConcurrencyTest,
                         testing::Values(Backend::sqlite, Backend::postgres, Backend::sqliteCounted),
                         backendName);

}  // namespace
}  // namespace marble::server::test
