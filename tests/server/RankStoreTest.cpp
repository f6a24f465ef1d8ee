// Several marble-server processes on one PostgreSQL database and one Redis:
// after concurrent uploads through different processes every process answers
// positions, top tens and the richest board as a brute-force sort of the
// database does; with Redis gone positions answer 503 and writes are kept; a
// restarted Redis refilled by rebuild-ranks answers as before.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>
#include <tuple>

#include "ServerFixture.h"
#include "ServerProcess.h"
#include "server/SqlDatabase.h"

namespace marble::server::test {
namespace {

// Starts real server processes that share one database and one rank store, loads them from several
// threads, and takes the expected answers straight from the database rows. The fixture opens the
// database and skips its tests when PostgreSQL or Redis is not configured. Each test adds the
// players through one server, runs the writes, waits for them to finish and then compares the
// answers of every server. A Redis child process owned by the test can be killed and restarted on
// the same port to play through an outage and the refill.
const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// Keys of each test under a prefix of its own.
std::string freshPrefix() {
    // The process id separates test programs running at once, the counter separates tests within
    // one, and the random number helps when a later run gets the same process id on a Redis that
    // kept its keys.
    static int n = 0;
    return "test" + std::to_string(getpid()) + "x" + std::to_string(++n) + "x" +
           std::to_string(std::random_device{}() % 100000);
}

// Binding to port 0 lets the kernel pick an unused port, and getsockname reads back which one. The
// socket is closed so that the caller's program can bind the number itself.
int freePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

bool accepts(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

// A Redis server of the test's own, to kill and start again.
class PrivateRedis {
public:
    // The port is picked once and kept for the object's lifetime, so servers given address() reach
    // the restarted Redis without new arguments.
    explicit PrivateRedis(std::string program) : program_(std::move(program)), port_(freePort()) { start(); }
    ~PrivateRedis() { kill(); }
    void start() {
        pid_ = fork();
        if (pid_ == 0) {
            const std::string port = std::to_string(port_);
            execl(program_.c_str(), program_.c_str(), "--port", port.c_str(), "--bind", "127.0.0.1", "--save",
                  "", "--appendonly", "no", "--dir", "/tmp", "--loglevel", "warning",
                  static_cast<char*>(nullptr));
            // Reached when execl fails. _exit ends the child without running the exit handlers
            // copied from the test process.
            _exit(127);
        }
        // Waits up to 200 times 25 ms, about 5 seconds, for the port to accept connections, and
        // returns in either case.
        for (int i = 0; i < 200 && !accepts(port_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // May be called again after the process is gone, as the destructor does. The guard matters
    // because ::kill with pid -1 would signal every process the user may signal. SIGKILL leaves
    // Redis no chance to save, and waitpid holds the method until it has ended.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    std::string address(const std::string& prefix) const {
        return "redis://127.0.0.1:" + std::to_string(port_) + "/" + prefix;
    }

private:
    std::string program_;
    int port_;
    int pid_ = -1;
};

std::string level3(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", n);
    return buf;
}

// The separator is a string because one of those used is three bytes long. Empty input gives no
// pieces, and a separator at the end adds no empty one: a-b- and a-b both give a and b.
std::vector<std::string> split(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    if (s.empty()) return out;
    size_t from = 0;
    for (size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + sep.size())
        out.push_back(s.substr(from, at - from));
    // The board ends each row with the separator.
    if (from < s.size()) out.push_back(s.substr(from));
    return out;
}

constexpr int kPlayers = 10;
const int kLevels[] = {4, 5, 6};

std::string nickOf(int p) { return "Racer" + std::to_string(p); }

class RankStoreTest : public testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp also keeps the test body from running, so the tests can use this
        // variable and db_ without checking them again.
        if (!env("MARBLE_TEST_REDIS")) GTEST_SKIP() << "MARBLE_TEST_REDIS not set: rank store tests skipped";
        db_ = std::make_unique<TestDatabase>(Backend::postgres);
        if (!db_->available) GTEST_SKIP() << "MARBLE_TEST_PG not set: rank store tests skipped";
    }

    // Every process of a test gets the same database, secret file and rank store, prefix included;
    // that shared state lets one process answer for writes made through another.
    std::vector<std::string> serverArgs(const std::string& rankStore) const {
        return {"--db",
                db_->address,
                "--secret-file",
                db_->secretFile,
                "--rate-limit",
                "0",
                "--no-access-log",
                "--threads",
                "8",
                "--rank-store",
                rankStore};
    }

    void addPlayers(ServerProcess& server) {
        Client c(server.port());
        for (int p = 0; p < kPlayers; ++p)
            ASSERT_EQ(c.get("mscores_addplayer.php",
                            {{"nick", nickOf(p)}, {"pass", "password1"}, {"email", "r@x.org"}})
                          .body,
                      "OK");
    }

    // Uploads and balance changes from several threads, each through one of
    // the processes; few distinct times and moves, so ties abound. Every
    // answer must be OK.
    void concurrentWrites(const std::vector<ServerProcess*>& servers, unsigned seed, int perThread) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t)
            threads.emplace_back([&, t] {
                // Threads are dealt out in turn: with 2 servers each gets 3 of the 6, with 3
                // servers each gets 2. Seeds are fixed per thread, so the requests repeat from run
                // to run though their interleaving does not.
                Client c(servers[size_t(t) % servers.size()]->port());
                std::mt19937 rng(seed + unsigned(t));
                for (int i = 0; i < perThread; ++i) {
                    const std::string nick = nickOf(int(rng() % kPlayers));
                    if (rng() % 4 == 0) {
                        // Evaluates as (rng() % 5) * 100, so cash is one of 0, 100, 200, 300 or
                        // 400 and players often share an amount.
                        const std::string cash = std::to_string(rng() % 5 * 100);
                        auto r = c.get("mscores_updateaccountdataextended.php", accountRecord(nick, cash));
                        EXPECT_EQ(r.body, "OK");
                        continue;
                    }
                    const int level = kLevels[rng() % 3];
                    auto r = c.get("mscores_addscore.php", {{"level", level3(level)},
                                                            {"nick", nick},
                                                            {"timec", std::to_string(10 + rng() % 4) + ".5"},
                                                            {"moves", std::to_string(rng() % 3)},
                                                            {"art", std::to_string(rng() % 2)},
                                                            {"aba", "-1"},
                                                            {"abb", "-1"},
                                                            {"mar", "0"}});
                    EXPECT_EQ(r.body, "OK");
                }
            });
        // The threads hold references to this method's parameters and have to end before it
        // returns; callers also rely on all writes being answered by then.
        for (auto& t : threads) t.join();
    }

    // Every process answers as a sort of the database's rows.
    void expectAnswersMatchTheDatabase(const std::vector<ServerProcess*>& servers) {
        // Reads the tables directly, so it must run while no writes are under way, or rows and
        // answers would belong to different moments.
        auto database = openDatabase(db_->address);
        auto c = database->connect();
        std::map<int64_t, std::string> nickById;
        std::vector<std::tuple<int64_t, int64_t, std::string>> rich;  // -cash, id, nick
        for (auto& r : c->run("SELECT id, nick, cash FROM accounts").rows) {
            nickById[std::stoll(r[0])] = r[1];
            // Cash is negated so that a plain ascending sort puts the richest first and the lower
            // id ahead on equal cash: 400 for ids 7 and 3 gives (-400, 3), then (-400, 7).
            rich.emplace_back(-std::stoll(r[2]), std::stoll(r[0]), r[1]);
        }
        std::sort(rich.begin(), rich.end());
        using Row = std::tuple<double, double, int64_t, int64_t>;  // ordering key; account last
        std::map<std::pair<int, int>, std::vector<Row>> boards;
        for (auto& r : c->run("SELECT board, level, time, moves, run_id, account_id FROM best").rows) {
            const int board = std::stoi(r[0]);
            // Board 2 is ordered by moves before time, the others by time before moves. A run of
            // 10.5 with 2 moves becomes (2, 10.5) there and (10.5, 2) elsewhere; the run id
            // settles what is still equal.
            const double time = std::stod(r[2]), moves = std::stod(r[3]);
            boards[{board, std::stoi(r[1])}].emplace_back(
                board == 2 ? moves : time, board == 2 ? time : moves, std::stoll(r[4]), std::stoll(r[5]));
        }
        for (auto& [k, rows] : boards) std::sort(rows.begin(), rows.end());
        // Without rows the board comparisons below would also hold for servers that rank nothing.
        ASSERT_FALSE(boards.empty());

        for (ServerProcess* server : servers) {
            SCOPED_TRACE("server on port " + std::to_string(server->port()));
            Client client(server->port());
            for (int mode = 0; mode < 3; ++mode)
                for (int level : kLevels) {
                    // Mode and board numbers differ: mode 0 reads board 0, mode 1 board 2 and mode
                    // 2 board 1. For a level without runs the brackets create an empty vector, and
                    // the servers must then show no rows.
                    const auto& rows = boards[{mode == 0 ? 0 : mode == 1 ? 2 : 1, level}];
                    auto top = split(client
                                         .get("mscores_getscores.php",
                                              {{"level", level3(level)}, {"mode", std::to_string(mode)}})
                                         .body,
                                     "\xE2\x80\xA2");
                    ASSERT_EQ(top.size(), std::min<size_t>(10, rows.size()))
                        << "level " << level << " mode " << mode;
                    for (size_t i = 0; i < top.size(); ++i)
                        EXPECT_EQ(top[i].substr(0, top[i].find(',')), nickById[std::get<3>(rows[i])])
                            << "level " << level << " mode " << mode << " place " << i;
                    for (int p = 0; p < kPlayers; ++p) {
                        int64_t id = 0;
                        for (auto& [i, n] : nickById)
                            if (n == nickOf(p)) id = i;
                        auto it = std::find_if(rows.begin(), rows.end(),
                                               [&](const Row& r) { return std::get<3>(r) == id; });
                        auto body =
                            client
                                .get("mscores_getbestplayerscore.php", {{"level", level3(level)},
                                                                        {"player", nickOf(p)},
                                                                        {"mode", std::to_string(mode)}})
                                .body;
                        if (it == rows.end()) {
                            EXPECT_EQ(body, "not found");
                        } else {
                            EXPECT_EQ(body.substr(0, body.find(',')), std::to_string(it - rows.begin()))
                                << nickOf(p) << " level " << level << " mode " << mode;
                        }
                    }
                }
            auto richest = split(client.get("mscores_getrichiest.php", {}).body, "-");
            ASSERT_EQ(richest.size(), std::min<size_t>(10, rich.size()));
            for (size_t i = 0; i < richest.size(); ++i)
                EXPECT_EQ(richest[i], std::get<2>(rich[i]) + "," + std::to_string(-std::get<0>(rich[i])))
                    << "richest place " << i;
            for (size_t i = 0; i < rich.size(); ++i)
                EXPECT_EQ(
                    client.get("mscores_getplayerrichiestpos.php", {{"player", std::get<2>(rich[i])}}).body,
                    std::to_string(i) + "," + std::to_string(-std::get<0>(rich[i])));
            // Places 1 to 5 of the time boards.
            for (int p = 0; p < kPlayers; ++p) {
                // One flag per place, gathered over all levels: first on level 4 and third on
                // level 6 gives 10100. A board with fewer than five rows sets flags just for the
                // places it has.
                std::string flags = "00000";
                for (auto& [k, rows] : boards) {
                    if (k.first != 0) continue;
                    for (size_t i = 0; i < rows.size() && i < 5; ++i)
                        if (nickById[std::get<3>(rows[i])] == nickOf(p)) flags[i] = '1';
                }
                EXPECT_EQ(client.get("mscores_getach3539.php", {{"nick", nickOf(p)}}).body, flags)
                    << nickOf(p);
            }
        }
    }

    std::unique_ptr<TestDatabase> db_;
};

TEST_F(RankStoreTest, TwoAndThreeProcessesAgreeWithABruteForceSort) {
    for (size_t processes : {2u, 3u}) {
        SCOPED_TRACE(std::to_string(processes) + " processes");
        // Replaces the database made by SetUp, so the pass with 3 processes meets no accounts or
        // runs from the pass with 2.
        db_ = std::make_unique<TestDatabase>(Backend::postgres);
        const std::string store = std::string(env("MARBLE_TEST_REDIS")) + "/" + freshPrefix();
        std::vector<std::unique_ptr<ServerProcess>> owned;
        std::vector<ServerProcess*> servers;
        for (size_t i = 0; i < processes; ++i) {
            owned.push_back(std::make_unique<ServerProcess>(serverArgs(store)));
            ASSERT_GT(owned.back()->port(), 0);
            servers.push_back(owned.back().get());
        }
        addPlayers(*servers[0]);
        concurrentWrites(servers, 7 * unsigned(processes), 40);
        expectAnswersMatchTheDatabase(servers);
    }
}

TEST_F(RankStoreTest, WithRedisGonePositionsWaitAndWritesStayAndRebuildRanksRestoresThem) {
    const char* program = env("MARBLE_TEST_REDIS_SERVER");
    if (!program) GTEST_SKIP() << "MARBLE_TEST_REDIS_SERVER not set";
    PrivateRedis redis(program);
    const std::string store = redis.address(freshPrefix());
    ServerProcess first(serverArgs(store)), second(serverArgs(store));
    ASSERT_GT(first.port(), 0);
    ASSERT_GT(second.port(), 0);
    addPlayers(first);
    concurrentWrites({&first, &second}, 11, 15);
    expectAnswersMatchTheDatabase({&first, &second});

    redis.kill();
    Client c(second.port());
    for (const char* endpoint : {"mscores_getscores.php", "mscores_getbestplayerscore.php"})
        EXPECT_EQ(c.get(endpoint, {{"level", "004"}, {"player", nickOf(1)}, {"mode", "0"}}).status, 503)
            << endpoint;
    EXPECT_EQ(c.get("mscores_getrichiest.php", {}).status, 503);
    // Writes go on; the database keeps them.
    concurrentWrites({&first, &second}, 23, 10);
    // At 1.25 this beats 10.5, the best time the random uploads can reach, so player 2 must lead
    // level 4. The last check uses it to show that a write made during the outage gets its rank
    // back.
    ASSERT_EQ(c.get("mscores_addscore.php", {{"level", "004"},
                                             {"nick", nickOf(2)},
                                             {"timec", "1.25"},
                                             {"moves", "1"},
                                             {"art", "0"},
                                             {"aba", "-1"},
                                             {"abb", "-1"},
                                             {"mar", "0"}})
                  .body,
              "OK");

    // Back, but empty and missing those writes: still 503 until refilled.
    redis.start();
    // An empty store must not pass for empty boards: the servers have to refuse here, not report a
    // wrong place.
    EXPECT_EQ(c.get("mscores_getplayerrichiestpos.php", {{"player", nickOf(1)}}).status, 503);
    std::string output;
    // Runs as a separate program on the same database, secret file and store while both servers
    // stay up; they have to pick up the refilled ranks without a restart.
    ASSERT_EQ(runProgram({"admin", "rebuild-ranks", "--db", db_->address, "--secret-file", db_->secretFile,
                          "--rank-store", store},
                         output),
              0)
        << output;
    // The mark of missed writes is read at most a second late.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    expectAnswersMatchTheDatabase({&first, &second});
    auto best =
        c.get("mscores_getbestplayerscore.php", {{"level", "004"}, {"player", nickOf(2)}, {"mode", "0"}})
            .body;
    EXPECT_EQ(best.substr(0, best.find(',')), "0");
}

}  // namespace
}  // namespace marble::server::test
