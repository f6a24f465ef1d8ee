// The HTTP layer under hostile traffic, on loopback: slow, silent and idle
// connections cannot hold up other clients, requests are bounded, pipelined
// requests are answered in order, and only GET reaches an endpoint.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "RawConnection.h"
#include "ServerFixture.h"
#include "ServerProcess.h"
#include "server/SqlDatabase.h"

namespace marble::server::test {
namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time during a test cannot stretch or
// shorten a result. Fractions are kept: 1500 microseconds come back as 1.5.
double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Source addresses that stay under the per-address cap: n connections from
// 127.0.0.<first>, <first+1>, ..., `perAddress` each.
std::string source(int i, int perAddress, int first) {
    return "127.0.0." + std::to_string(first + i / perAddress);
}

// Times a plain request on a fresh connection, five times; returns the median
// and the slowest, in milliseconds.
std::pair<double, double> plainRequestTimes(int port) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        // The clock starts before the connection is made, so a server slow to accept shows up just
        // as one slow to answer.
        auto start = Clock::now();
        Raw c(port);
        EXPECT_TRUE(c.open());
        c.send(get("/mscores/mscores_get_challenge.php", true));
        auto r = c.replies(1, 5000);
        // The sample is taken before the reply is checked, and the checks are EXPECTs, so a failed
        // request still adds its time. The vector therefore holds five values when it is indexed
        // below.
        times.push_back(millisecondsSince(start));
        EXPECT_EQ(r.size(), 1u);
        if (!r.empty()) {
            EXPECT_EQ(r[0].body, "Err1");
        }
    }
    // Sorted, index 2 is the median of five. Times of 3, 1, 900, 2 and 2 give a median of 2 and a
    // slowest of 900, so one hiccup of the machine moves only the second figure.
    std::sort(times.begin(), times.end());
    return {times[2], times.back()};
}

// Runs the server inside the test process on a fresh SQLite database. The database is made for
// each test in SetUp, the server only when a test calls startServer, because the limits differ
// from test to test.
class HttpLayerTest : public testing::Test {
protected:
    void startServer(ServerOptions o) {
        options_ = o;
        server_ = std::make_unique<HttpServer>(options_);
        ASSERT_GT(server_->start(), 0) << server_->error();
    }
    void SetUp() override { db_ = std::make_unique<TestDatabase>(Backend::sqlite); }
    // The server goes first, while the database it works on still exists. It is null when a test
    // ended before startServer made one.
    void TearDown() override {
        if (server_) server_->stop();
        server_.reset();
    }
    int port() const { return server_->port(); }

    std::unique_ptr<TestDatabase> db_;
    ServerOptions options_;
    std::unique_ptr<HttpServer> server_;
};

// Timings below are bounds with a wide margin for a busy two-core machine: a
// request served in turn takes well under a millisecond here, and the faults
// they guard against cost seconds.
constexpr double kPromptMs = 100, kSlowestMs = 1000;

TEST_F(HttpLayerTest, SlowConnectionsNeitherBlockOthersNorLastPastTheirDeadline) {
    ServerOptions o = testOptions(*db_);
    o.requestSeconds = 3;
    startServer(o);
    constexpr int kSlow = 200;
    std::vector<std::unique_ptr<Raw>> slow;
    for (int i = 0; i < kSlow; ++i) {
        slow.push_back(std::make_unique<Raw>(port(), source(i, 40, 2)));
        ASSERT_TRUE(slow.back()->open()) << i;
    }
    // One byte a second on every slow connection: a request that never ends.
    const std::string request = get("/mscores/mscores_getrichiest.php") + std::string(1000, 'x');
    // Written by the test thread and read by the drip thread, hence atomic.
    std::atomic<bool> done{false};
    std::thread drip([&] {
        for (size_t b = 0; b < request.size() && !done; ++b) {
            for (auto& c : slow) c->send(std::string(1, request[b]));
            // The one-second pause is cut into ten short sleeps, so the thread notices the end of
            // the test within about a tenth of a second.
            for (int t = 0; t < 10 && !done; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // Long enough for every connection to have begun its request, and well short of the
    // three-second deadline, so the plain requests compete with the full set.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    auto [median, slowest] = plainRequestTimes(port());
    // The property is a whole number, so the time is recorded in microseconds: 0.4 ms becomes 400
    // instead of 0.
    RecordProperty("plain_request_median_us", static_cast<int>(median * 1000));
    RecordProperty("plain_request_slowest_us", static_cast<int>(slowest * 1000));
    EXPECT_LT(median, kPromptMs);
    EXPECT_LT(slowest, kSlowestMs);
    // Past the deadline of the whole request, every slow connection is closed.
    int closed = 0;
    // One end time is shared by the whole loop, here 3 * 1000 + 2500 = 5500 ms from now. A
    // separate wait for each of 200 connections could add up to many minutes.
    auto until = Clock::now() + std::chrono::milliseconds(o.requestSeconds * 1000 + 2500);
    for (auto& c : slow) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
        // Once the shared time is used up, the rest are still looked at for 1 ms each, so a
        // connection already closed counts and a negative wait is not passed on.
        if (c->closedWithin(std::max(left, 1))) ++closed;
    }
    // Set before the join, or the drip would run on through its thousand-odd bytes. Only EXPECTs
    // stand between the start of the thread and the join: an ASSERT would return early and destroy
    // a joinable std::thread, which ends the process.
    done = true;
    drip.join();
    EXPECT_EQ(closed, kSlow);
}

TEST_F(HttpLayerTest, SilentAndIdleConnectionsDoNotBlockOthers) {
    ServerOptions o = testOptions(*db_);
    // Long enough that none times out while the test runs.
    o.requestSeconds = 60;
    o.keepAliveSeconds = 60;
    startServer(o);
    constexpr int kEach = 2000, kPerAddress = 50;
    std::vector<std::unique_ptr<Raw>> silent, idle;
    for (int i = 0; i < kEach; ++i) {
        silent.push_back(std::make_unique<Raw>(port(), source(i, kPerAddress, 2)));
        ASSERT_TRUE(silent.back()->open()) << i;
    }
    // Requests go out on every idle connection before the first answer is read, so the server has
    // many of them in hand at once.
    for (int i = 0; i < kEach; ++i) {
        idle.push_back(std::make_unique<Raw>(port(), source(i, kPerAddress, 100)));
        ASSERT_TRUE(idle.back()->open()) << i;
        idle.back()->send(get("/mscores/mscores_get_challenge.php"));
    }
    // Every idle connection got its answer and is being kept alive.
    for (auto& c : idle) {
        auto r = c->replies(1);
        ASSERT_EQ(r.size(), 1u);
        ASSERT_EQ(r[0].body, "Err1");
        ASSERT_NE(r[0].head.find("Keep-Alive"), std::string::npos);
    }
    auto [median, slowest] = plainRequestTimes(port());
    RecordProperty("plain_request_median_us", static_cast<int>(median * 1000));
    RecordProperty("plain_request_slowest_us", static_cast<int>(slowest * 1000));
    EXPECT_LT(median, kPromptMs);
    EXPECT_LT(slowest, kSlowestMs);
    // The idle ones still work.
    for (int i = 0; i < kEach; i += 97) {
        idle[size_t(i)]->send(get("/mscores/mscores_getHQinfo.php?lang=9"));
        auto r = idle[size_t(i)]->replies(1);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].body, "invalid lang");
    }
}

TEST_F(HttpLayerTest, ConnectionsBeyondTheCapOfAnAddressAreRefused) {
    ServerOptions o = testOptions(*db_);
    o.maxConnectionsPerAddress = 4;
    startServer(o);
    std::vector<std::unique_ptr<Raw>> held;
    for (int i = 0; i < 4; ++i) held.push_back(std::make_unique<Raw>(port(), "127.0.0.2"));
    // Served in turn: all four are counted before the fifth arrives.
    for (auto& c : held) {
        c->send(get("/mscores/mscores_get_challenge.php"));
        ASSERT_EQ(c->replies(1).size(), 1u);
    }
    // The kernel completes a TCP connection before the server accepts it, so a refusal is seen as
    // a quick close and not as a failed connect.
    Raw fifth(port(), "127.0.0.2");
    EXPECT_TRUE(fifth.closedWithin(2000));
    Raw other(port(), "127.0.0.3");
    other.send(get("/mscores/mscores_get_challenge.php"));
    auto r = other.replies(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].body, "Err1");
    // A place freed is a place taken.
    held[0]->close();
    // The server learns of the close in its own time and there is no reply to wait for, so the
    // test pauses before it asks for the freed place.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Raw again(port(), "127.0.0.2");
    again.send(get("/mscores/mscores_get_challenge.php"));
    EXPECT_EQ(again.replies(1).size(), 1u);
}

// An IPv4 address stands for itself, also when written as an IPv4-mapped IPv6 address. Any other
// IPv6 address here is cut to its first 64 bits: the two under 2001:db8:1:2 fall together, the one
// under 2001:db8:1:3 stands apart. Otherwise a subscriber holding a whole /64 could pass the
// per-address cap by changing the lower bits.
TEST(HttpLayerAddressTest, AnIpv6SubscriberCountsAsOneAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"203.0.113.7", "203.0.113.7"},
        {"::ffff:203.0.113.7", "203.0.113.7"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::1", "::/64"},
    };
    for (auto [address, group] : cases) EXPECT_EQ(addressGroup(address), group) << address;
}

TEST_F(HttpLayerTest, ConnectionsBeyondTheServersCapAreRefused) {
    ServerOptions o = testOptions(*db_);
    o.maxConnections = 16;
    // With 0 here, four connections from each of four addresses are served, so the total of 16 is
    // the only limit the extra one can meet.
    o.maxConnectionsPerAddress = 0;
    startServer(o);
    std::vector<std::unique_ptr<Raw>> held;
    for (int i = 0; i < 16; ++i) {
        held.push_back(std::make_unique<Raw>(port(), source(i, 4, 2)));
        held.back()->send(get("/mscores/mscores_get_challenge.php"));
        // Waiting for each answer makes sure the connection is counted before the next one
        // arrives.
        ASSERT_EQ(held.back()->replies(1).size(), 1u) << i;
    }
    // Comes from an address that holds no connection yet, so its refusal can only be due to the
    // total.
    Raw extra(port(), "127.0.0.20");
    EXPECT_TRUE(extra.closedWithin(2000));
    held.pop_back();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Raw next(port(), "127.0.0.21");
    next.send(get("/mscores/mscores_get_challenge.php"));
    EXPECT_EQ(next.replies(1).size(), 1u);
}

TEST_F(HttpLayerTest, PipelinedRequestsAreAnsweredInOrder) {
    startServer(testOptions(*db_));
    Raw c(port());
    // The first is answered by a request thread, the others at once: the
    // replies still come in the order of the requests.
    c.send(get("/mscores/mscores_addtempplayer.php") + get("/mscores/mscores_get_challenge.php") +
           get("/mscores/mscores_getHQinfo.php?lang=9") + get("/mscores/nothing.php") +
           get("/mscores/mscores_getrichiest.php"));
    auto r = c.replies(5);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].body.rfind("Player", 0), 0u) << r[0].body;
    EXPECT_EQ(r[1].body, "Err1");
    EXPECT_EQ(r[2].body, "invalid lang");
    EXPECT_EQ(r[3].status, 404);
    EXPECT_EQ(r[4].status, 200);
    // The richest list holds just the player made by the first request, with a balance of 0: a
    // first body beginning "Player7," means "Player7,0" here. So the last request also ran after
    // the first had taken effect.
    EXPECT_EQ(r[4].body, r[0].body.substr(0, r[0].body.find(',')) + ",0");
    // Two hundred at once.
    std::string many;
    // The languages run 0 to 6 over and over, giving five replies of 200 and then two of 400. A
    // lost or shifted reply breaks that pattern.
    for (int i = 0; i < 200; ++i) many += get("/mscores/mscores_getHQinfo.php?lang=" + std::to_string(i % 7));
    c.send(many);
    r = c.replies(200);
    ASSERT_EQ(r.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(r[size_t(i)].status, i % 7 < 5 ? 200 : 400) << i;
}

// Each method is aimed at the endpoint that creates an account, so a request that ran in spite of
// its 405 would leave a row behind for the count at the end.
TEST_F(HttpLayerTest, OnlyGetRunsAnEndpoint) {
    startServer(testOptions(*db_));
    for (const char* method : {"HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH"}) {
        Raw c(port());
        c.send(std::string(method) + " /mscores/mscores_addtempplayer.php HTTP/1.1\r\nHost: x\r\n\r\n");
        // A reply to HEAD carries no body even if it states a length, so the reader has to be told
        // before it waits for one.
        if (std::string(method) == "HEAD") c.expectHeadReplies(1);
        auto r = c.replies(1);
        ASSERT_EQ(r.size(), 1u) << method;
        EXPECT_EQ(r[0].status, 405) << method;
        // The line breaks on both sides make this match the whole header line, so a longer list of
        // methods would fail.
        EXPECT_NE(r[0].head.find("\r\nAllow: GET\r\n"), std::string::npos) << r[0].head;
        if (std::string(method) == "HEAD") {
            EXPECT_EQ(r[0].body, "");
        }
        // The connection goes on.
        c.send(get("/mscores/mscores_get_challenge.php"));
        auto next = c.replies(1);
        ASSERT_EQ(next.size(), 1u) << method;
        EXPECT_EQ(next[0].body, "Err1");
    }
    // Counts on a connection of its own, past the server, so the result does not rest on what the
    // server reports. Values come back as text, hence "0".
    auto database = openDatabase(db_->address);
    auto conn = database->connect();
    EXPECT_EQ(conn->run("SELECT COUNT(*) FROM accounts").rows[0][0], "0");
}

TEST_F(HttpLayerTest, ReplyBytesAreThoseTheGameReads) {
    startServer(testOptions(*db_));
    Raw c(port());
    c.send(get("/mscores/mscores_get_challenge.php") + get("/mscores/mscores_getHQinfo.php?lang=9") +
           get("/other", true));
    auto r = c.replies(3);
    ASSERT_EQ(r.size(), 3u);
    // Compared byte for byte, order and spelling of the headers included. The lengths are those of
    // the bodies: 4 for "Err1", 12 for "invalid lang", 16 for "unknown endpoint".
    EXPECT_EQ(r[0].head + r[0].body,
              "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nContent-Type: text/plain; charset=utf-8\r\n"
              "Keep-Alive: timeout=2, max=1000\r\n\r\nErr1");
    EXPECT_EQ(r[1].head + r[1].body,
              "HTTP/1.1 400 Bad Request\r\nContent-Length: 12\r\nContent-Type: text/plain; charset=utf-8\r\n"
              "Keep-Alive: timeout=2, max=1000\r\n\r\ninvalid lang");
    EXPECT_EQ(r[2].head + r[2].body,
              "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 16\r\nContent-Type: "
              "text/plain\r\n\r\n"
              "unknown endpoint");
    EXPECT_TRUE(c.closedWithin(2000));
    // An endpoint's own header comes after the others, in the order of their names.
    Raw keyed(port());
    // Header names are case-insensitive in HTTP, so the lower-case spelling has to work.
    keyed.send("GET /mscores/mscores_addtempplayer.php HTTP/1.1\r\nx-marble-key-request: 1\r\n\r\n");
    r = keyed.replies(1);
    ASSERT_EQ(r.size(), 1u);
    size_t alive = r[0].head.find("\r\nKeep-Alive: "), key = r[0].head.find("\r\nX-Marble-Key: ");
    ASSERT_NE(key, std::string::npos) << r[0].head;
    // If Keep-Alive were missing, its position would be npos, the largest value, and this would
    // fail too.
    EXPECT_LT(alive, key);
    // A write without the key is refused by name.
    std::string nick = r[0].body.substr(0, r[0].body.find(','));
    // This connection was handed a key a moment ago, yet the write has to carry it itself: the
    // server does not remember it for the connection.
    keyed.send(get(query("mscores_addscore.php", {{"level", "001"},
                                                  {"nick", nick},
                                                  {"timec", "10.5"},
                                                  {"moves", "3"},
                                                  {"art", "0"},
                                                  {"aba", "-1"},
                                                  {"abb", "-1"},
                                                  {"mar", "0"}})));
    r = keyed.replies(1);
    ASSERT_EQ(r.size(), 1u);
    // The status line with its line break is exactly 24 characters long.
    EXPECT_EQ(r[0].head.substr(0, 24), "HTTP/1.1 403 Forbidden\r\n");
}

TEST_F(HttpLayerTest, OversizedRequestsAreRefused) {
    startServer(testOptions(*db_));
    struct Case {
        std::string request;
        int status;
    };
    std::string fields;
    // The 150 fields come to only 1390 bytes, so it is their number and not their size that must
    // bring the 431.
    for (int i = 0; i < 150; ++i) fields += "X-" + std::to_string(i) + ": 1\r\n";
    const Case cases[] = {
        {"GET /mscores/mscores_getrichiest.php?x=" + std::string(20000, 'x') + " HTTP/1.1\r\n\r\n", 414},
        {"GET /mscores/mscores_getrichiest.php HTTP/1.1\r\nX-Big: " + std::string(20000, 'x') + "\r\n\r\n",
         431},
        {"GET /mscores/mscores_getrichiest.php HTTP/1.1\r\n" + fields + "\r\n", 431},
        {"GET /mscores/mscores_getrichiest.php HTTP/1.1\r\nContent-Length: 5000\r\n\r\n" +
             std::string(5000, 'b'),
         413},
        {"NOT HTTP AT ALL\r\n\r\n", 400},
    };
    for (const Case& k : cases) {
        Raw c(port());
        c.send(k.request);
        auto r = c.replies(1);
        ASSERT_EQ(r.size(), 1u) << k.status;
        EXPECT_EQ(r[0].status, k.status);
        EXPECT_NE(r[0].head.find("Connection: close"), std::string::npos);
        // After such a request the server cannot tell where the next one begins, so the connection
        // must end instead of having the rest read as a new request.
        EXPECT_TRUE(c.closedWithin(3000)) << k.status;
    }
}

// Reads one figure of a running process from /proc. The field is given with its colon; atol skips
// the blanks after it and stops at the unit. VmHWM is the peak so far, VmRSS the present size.
// Gives -1 when the process or the field is not there.
long residentKiB(int pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// AddressSanitizer pads every allocation and holds freed blocks back, so the
// memory bounds only hold their meaning in a normal build.
#if defined(__SANITIZE_ADDRESS__)
constexpr long memorySlack = 4;
#else
// With 1 the bounds below are 8 MiB and 16 MiB; with 4 they are 32 MiB and 64 MiB.
constexpr long memorySlack = 1;
#endif

// The server is a process of its own, so the memory of the sending threads and client sockets does
// not count towards its figures.
TEST(HttpLayerProcessTest, FiftyMegabytesOfHeadersAndAThousandIdleConnectionsCostLittleMemory) {
    TestDatabase db(Backend::sqlite);
    ServerProcess server({"--db", db.address, "--secret-file", db.secretFile, "--no-access-log"});
    ASSERT_GT(server.port(), 0);
    // One request is served before the first reading, so what the server sets up on first use is
    // not taken for growth.
    Client warmUp(server.port());
    EXPECT_EQ(warmUp.get("mscores_get_challenge.php").body, "Err1");
    long before = residentKiB(server.pid(), "VmHWM:");
    ASSERT_GT(before, 0);
    // Header lines each well under any line cap, 50 MB in all, on four
    // connections at once.
    std::string line = "X-Filler: " + std::string(990, 'f') + "\r\n";
    std::vector<std::thread> senders;
    std::vector<int> statuses(4, 0);
    for (int k = 0; k < 4; ++k)
        senders.emplace_back([&, k] {
            Raw c(server.port());
            std::atomic<bool> stop{false};
            // Sending has its own thread because the answer may come long before the last line. A
            // single thread could block in a send to a server that has stopped reading.
            std::thread flood([&] {
                // No blank line ever ends these headers, so the 431 has to come while they are
                // still arriving.
                c.send("GET /mscores/mscores_getrichiest.php HTTP/1.1\r\nHost: x\r\n");
                for (int i = 0; i < 12500 && !stop; ++i)
                    if (!c.send(line)) break;
            });
            auto r = c.replies(1, 20000);
            stop = true;
            flood.join();
            // Each thread writes only its own slot of a vector sized beforehand, so no lock is
            // needed. A slot left at 0 means no reply came.
            if (!r.empty()) statuses[size_t(k)] = r[0].status;
        });
    for (auto& t : senders) t.join();
    for (int s : statuses) EXPECT_EQ(s, 431);
    // The peak does not fall again, so headers that were buffered and then freed would still show.
    long after = residentKiB(server.pid(), "VmHWM:");
    RecordProperty("peak_growth_kib", static_cast<int>(after - before));
    EXPECT_LT(after - before, memorySlack * 8 * 1024) << "peak grew from " << before << " KiB to " << after << " KiB";
    EXPECT_EQ(warmUp.get("mscores_get_challenge.php").body, "Err1");
    // An idle connection costs a few KiB: a thousand of them, well under 16 MiB.
    long resident = residentKiB(server.pid(), "VmRSS:");
    std::vector<std::unique_ptr<Raw>> idle;
    for (int i = 0; i < 1000; ++i) {
        idle.push_back(std::make_unique<Raw>(server.port(), source(i, 50, 2)));
        idle.back()->send(get("/mscores/mscores_get_challenge.php"));
    }
    // Measured only after every connection has been answered, so all thousand are open and idle.
    // The bound allows about 16 KiB for each.
    for (auto& c : idle) ASSERT_EQ(c->replies(1).size(), 1u);
    long grown = residentKiB(server.pid(), "VmRSS:") - resident;
    RecordProperty("thousand_idle_connections_kib", static_cast<int>(grown));
    EXPECT_LT(grown, memorySlack * 16 * 1024) << grown << " KiB for 1000 idle connections";
}

}  // namespace
}  // namespace marble::server::test
