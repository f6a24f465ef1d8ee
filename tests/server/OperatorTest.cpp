// What operators watch: /metrics in the Prometheus text format and /healthz,
// which says ready only once the index is filled (positions answer 503 until
// then, writes go on).
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "ServerFixture.h"
#include "server/HttpServer.h"
#include "server/SqlDatabase.h"

namespace marble::server::test {
namespace {

// Every sample line of the text format, by name with its labels.
std::map<std::string, double> samples(const std::string& text) {
    std::map<std::string, double> out;
    const std::regex sample(R"(^([a-z_]+(\{[a-z_]+="[^"]*"(,[a-z_]+="[^"]*")*\})?) ([-+0-9.e]+|\+Inf)$)");
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# HELP ", 0) == 0 || line.rfind("# TYPE ", 0) == 0) continue;
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, sample)) << "not a sample line: " << line;
        if (!m.empty()) out[m[1]] = std::stod(m[4]);
    }
    return out;
}

Response upload(Client& c, const std::string& nick, const std::string& time) {
    return c.get("mscores_addscore.php", {{"level", "003"},
                                          {"nick", nick},
                                          {"timec", time},
                                          {"moves", "4"},
                                          {"art", "1"},
                                          {"aba", "-1"},
                                          {"abb", "-1"},
                                          {"mar", "0"}});
}

class OperatorTest : public ServerTest {};

TEST_P(OperatorTest, MetricsCountRequestsLatenciesStatusesBatchesAndEntries) {
    MARBLE_SKIP_WITHOUT_DB();
    EXPECT_EQ(
        client_
            ->get("mscores_addplayer.php", {{"nick", "Watcher"}, {"pass", "password1"}, {"email", "w@x.org"}})
            .body,
        "OK");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(upload(*client_, "Watcher", std::to_string(30 - i) + ".5").body, "OK");
    for (int i = 0; i < 7; ++i) client_->get("mscores_getscores.php", {{"level", "003"}, {"mode", "0"}});
    EXPECT_EQ(client_->get("mscores_getscores.php", {{"level", "abc"}, {"mode", "0"}}).status, 400);
    EXPECT_EQ(client_->getRaw("/nothing-here").status, 404);

    auto r = client_->getRaw("/metrics");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Type"), "text/plain; version=0.0.4");
    auto s = samples(r.body);
    const std::string scores = "endpoint=\"mscores_getscores.php\"";
    EXPECT_EQ(s["marble_requests_total{" + scores + ",code=\"2xx\"}"], 7);
    EXPECT_EQ(s["marble_requests_total{" + scores + ",code=\"4xx\"}"], 1);
    EXPECT_EQ(s["marble_requests_total{endpoint=\"mscores_addscore.php\",code=\"2xx\"}"], 5);
    // Buckets add up: each holds at least the one before, the last all.
    double previous = 0;
    for (const char* le : {"0.0001", "0.001", "0.01", "0.1", "1", "2.5", "+Inf"}) {
        const double n = s["marble_request_seconds_bucket{" + scores + ",le=\"" + le + "\"}"];
        EXPECT_GE(n, previous) << le;
        previous = n;
    }
    EXPECT_EQ(previous, 8);
    EXPECT_EQ(s["marble_request_seconds_count{" + scores + "}"], 8);
    EXPECT_GT(s["marble_request_seconds_sum{" + scores + "}"], 0);
    EXPECT_EQ(s["marble_responses_total{code=\"404\"}"], 1);
    EXPECT_EQ(s["marble_responses_total{code=\"400\"}"], 1);
    // One account and five uploads: at least six writes, each committed in some batch.
    EXPECT_GE(s["marble_commit_batch_size_sum"], 6);
    EXPECT_GE(s["marble_commit_batch_size_count"], 1);
    EXPECT_EQ(s["marble_commit_batch_size_bucket{le=\"+Inf\"}"], s["marble_commit_batch_size_count"]);
    EXPECT_EQ(s["marble_password_hash_slots"], 2);
    EXPECT_EQ(s["marble_password_hashes_in_flight"], 0);
    EXPECT_EQ(s["marble_ready"], 1);
    // Level 3's time and artifact boards hold the player; counted boards hold nothing in memory.
    EXPECT_EQ(s["marble_index_entries"], GetParam() == Backend::sqliteCounted ? 0 : 3);

    auto health = client_->getRaw("/healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, "ready\n");
}

INSTANTIATE_TEST_SUITE_P(Backends, OperatorTest,
                         testing::Values(Backend::sqlite, Backend::postgres, Backend::sqliteCounted),
                         backendName);

// The fill waits on a lock the test holds on the boards' table, so the
// server is seen before its index is ready.
TEST(OperatorHealthTest, NotReadyUntilTheIndexIsFilledWhileWritesGoOn) {
    TestDatabase db(Backend::postgres);
    if (!db.available) GTEST_SKIP() << "MARBLE_TEST_PG not set: PostgreSQL tests skipped";
    ServerOptions options = testOptions(db);
    {
        HttpServer first(options);
        ASSERT_GT(first.start(), 0) << first.error();
        Client c(first.port());
        ASSERT_EQ(
            c.get("mscores_addplayer.php", {{"nick", "Early"}, {"pass", "password1"}, {"email", "e@x.org"}})
                .body,
            "OK");
        ASSERT_EQ(upload(c, "Early", "20.5").body, "OK");
    }
    auto database = openDatabase(db.address);
    auto holder = database->connect();
    holder->begin();
    holder->runScript("LOCK TABLE best IN ACCESS EXCLUSIVE MODE");

    options.store.fillInBackground = true;
    HttpServer server(options);
    ASSERT_GT(server.start(), 0) << server.error();
    Client c(server.port());
    auto health = c.getRaw("/healthz");
    EXPECT_EQ(health.status, 503);
    EXPECT_EQ(health.body, "filling the rank index\n");
    EXPECT_EQ(samples(c.getRaw("/metrics").body)["marble_ready"], 0);
    EXPECT_EQ(c.get("mscores_getscores.php", {{"level", "003"}, {"mode", "0"}}).status, 503);
    EXPECT_EQ(c.get("mscores_getplayerrichiestpos.php", {{"player", "Early"}}).status, 503);
    // Accounts are written and found meanwhile.
    EXPECT_EQ(
        c.get("mscores_addplayer.php", {{"nick", "Later"}, {"pass", "password1"}, {"email", "l@x.org"}}).body,
        "OK");
    EXPECT_EQ(
        c.get("mscores_addplayer.php", {{"nick", "Early"}, {"pass", "password1"}, {"email", "e@x.org"}}).body,
        "nickname already taken");

    holder->commit();
    server.store().waitReady();
    EXPECT_EQ(c.getRaw("/healthz").status, 200);
    auto best =
        c.get("mscores_getbestplayerscore.php", {{"level", "003"}, {"player", "Early"}, {"mode", "0"}}).body;
    EXPECT_EQ(best.substr(0, best.find(',')), "0");
    // The account made during the fill is on the richest board.
    EXPECT_EQ(c.get("mscores_getplayerrichiestpos.php", {{"player", "Later"}}).status, 200);
    EXPECT_NE(c.get("mscores_getrichiest.php", {}).body.find("Later,0"), std::string::npos);
}

}  // namespace
}  // namespace marble::server::test
