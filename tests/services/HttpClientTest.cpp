/*
 * Drives HttpClient against a real server on loopback, from URL building to certificate checks.
 * get() hands back a handle; the tests pump the client until the handle reports done, then read
 * status, headers, body or error from it. The server runs its handlers on threads of its own, so
 * what they share with a test is filled before the server starts, guarded by the fixture's mutex,
 * or atomic.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "LoopbackServer.h"
#include "platform/net/HttpClient.h"
#include "platform/net/UrlBuilder.h"

namespace {

// Pumps until the request ends; bounded only so a broken client fails instead of hanging.
void pumpUntilDone(HttpClient& client, const HttpRequest& r) {
    // Checking done() again after the pump saves a useless wait once the request has ended.
    // Running out of rounds raises no failure here, so the caller's own checks on the handle must
    // catch it.
    for (int i = 0; i < 4000 && !r.done(); ++i) {
        client.pump();
        if (!r.done()) client.wait(20);
    }
}

// A loopback port with nobody listening.
int closedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which lets the system choose a free one;
    // getsockname() then tells which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    // Closing the socket gives the port up, so connections to it are refused as long as no other
    // process takes it.
    close(fd);
    return ntohs(a.sin_port);
}

// The handlers capture this and use members that are destroyed before server_, so the server has
// to be stopped in TearDown(), while the whole fixture is still alive.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = server_.server();
        s.Get("/mscores/echo.php", [](const httplib::Request& req, httplib::Response& res) {
            // The bar shows where one decoded parameter ends and the next begins.
            res.set_content(req.get_param_value("nick") + "|" + req.get_param_value("n"), "text/plain");
        });
        s.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Echo", req.get_header_value("X-Ask"));
            // The body tells whether the server saw X-Injected as a header of its own.
            res.set_content(req.has_header("X-Injected") ? "injected" : "clean", "text/plain");
        });
        s.Get("/big", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(big_, "text/plain");
        });
        s.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            // Blocks a server thread, not the test. The predicate also covers a release that came
            // before the request: the flag is already set, so the wait ends at once.
            released_.wait(lock, [this] { return release_; });
            res.set_content("late", "text/plain");
        });
        big_.resize(3 * 1024 * 1024);
        // A repeating alphabet lets a lost or swapped piece show in the comparison, which a single
        // repeated letter would hide. It is filled before start(), so the handler can read it
        // without the lock.
        for (size_t i = 0; i < big_.size(); ++i) big_[i] = char('a' + i % 26);
        server_.start();
    }
    void TearDown() override {
        // Must come before stop(), which joins the server thread and would wait for a handler
        // still stuck in /hold.
        releaseHeld();
        server_.stop();
    }
    void releaseHeld() {
        std::lock_guard lock(mutex_);
        // The flag stays set, so later /hold requests are answered at once, and the second call
        // from TearDown() changes nothing.
        release_ = true;
        released_.notify_all();
    }

    LoopbackServer server_;
    HttpClient client_;
    std::string big_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
};

}  // namespace

TEST(UrlBuilder, EscapesEveryValueAndKeepsKeyOrder) {
    // Base and path both bring a slash, yet only one may end up between them. Values are escaped
    // byte by byte in UTF-8: ü is C3 BC and becomes %C3%BC, and a space becomes %20, not a plus.
    // The level is passed as text and so keeps its zeros.
    std::string url = UrlBuilder("https://h.example/mscores/", "/mscores_x.php")
                          .add("nick", "a&b+c=d e")
                          .add("level", "007")
                          .add("cash", -12)
                          .add("name", "Jürgen ñ/?#%")
                          .str();
    EXPECT_EQ(url,
              "https://h.example/mscores/mscores_x.php?nick=a%26b%2Bc%3Dd%20e&level=007&cash=-12"
              "&name=J%C3%BCrgen%20%C3%B1%2F%3F%23%25");
    EXPECT_EQ(UrlBuilder("https://h/", "p.php").str(), "https://h/p.php");
    EXPECT_EQ(percentEncode("AZaz09-._~"), "AZaz09-._~");
}

TEST(HttpClient, LoopbackHosts) {
    for (const char* host : {"127.0.0.1", "127.1.2.3", "localhost", "LocalHost", "[::1]", "::1"})
        EXPECT_TRUE(isLoopbackHost(host)) << host;
    for (const char* host : {"128.0.0.1", "10.0.0.1", "example.com", "localhost.example.com",
                             "127.0.0.1.example.com", "[::2]", ""})
        EXPECT_FALSE(isLoopbackHost(host)) << host;
}

TEST_F(HttpClientTest, NicknameArrivesUnchanged) {
    auto r = client_.get(
        UrlBuilder(server_.base(), "/mscores/echo.php").add("nick", "a&b+c=d e").add("n", 42).str());
    pumpUntilDone(client_, r);
    ASSERT_TRUE(r.done());
    EXPECT_FALSE(r.failed()) << r.error();
    EXPECT_EQ(r.responseCode(), 200);
    // Sent raw, the & would have ended the nickname and the + would have been read as a space.
    EXPECT_EQ(r.text(), "a&b+c=d e|42");
    EXPECT_EQ(r.error(), "");
    EXPECT_EQ(client_.activeTransfers(), 0u);
}

TEST_F(HttpClientTest, RequestAndReplyHeaders) {
    auto r = client_.get(server_.base() + "/headers", {{"X-Ask", "value 1"}});
    pumpUntilDone(client_, r);
    ASSERT_FALSE(r.failed()) << r.error();
    EXPECT_EQ(r.header("X-Echo"), "value 1");
    EXPECT_EQ(r.header("x-echo"), "value 1");  // names compare case-insensitively
    EXPECT_EQ(r.header("X-Missing"), "");
    EXPECT_EQ(r.text(), "clean");
    // A value with a line break would smuggle a header of its own: left out.
    auto smuggled = client_.get(server_.base() + "/headers", {{"X-Ask", "a\r\nX-Injected: 1"}});
    pumpUntilDone(client_, smuggled);
    ASSERT_FALSE(smuggled.failed()) << smuggled.error();
    EXPECT_EQ(smuggled.text(), "clean");
    // An empty echo shows that the whole X-Ask header was dropped; one cut at the line break would
    // have come back as "a".
    EXPECT_EQ(smuggled.header("X-Echo"), "");
}

TEST_F(HttpClientTest, LargeReplyArrivesWhole) {
    auto r = client_.get(server_.base() + "/big");
    pumpUntilDone(client_, r);
    ASSERT_FALSE(r.failed()) << r.error();
    EXPECT_EQ(r.text().size(), big_.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two bodies of 3 MB.
    EXPECT_TRUE(r.text() == big_);
}

TEST_F(HttpClientTest, ReplyBeyondTheLimitIsANetworkError) {
    HttpSettings s;
    // The reply has 3145728 bytes, far over this limit, so the transfer must fail although the
    // server answers normally.
    s.maxBodyBytes = 1024;
    client_.setSettings(s);
    auto r = client_.get(server_.base() + "/big");
    pumpUntilDone(client_, r);
    EXPECT_TRUE(r.isNetworkError());
    EXPECT_NE(r.error().find("longer"), std::string::npos) << r.error();
}

TEST_F(HttpClientTest, MissingPageIsAnHttpError) {
    auto r = client_.get(server_.base() + "/mscores/nothing.php");
    pumpUntilDone(client_, r);
    EXPECT_TRUE(r.isHttpError());
    EXPECT_FALSE(r.isNetworkError());
    EXPECT_EQ(r.responseCode(), 404);
    EXPECT_NE(r.error().find("404"), std::string::npos) << r.error();
    // A 404 proves that the server was reached, so it must not count as a lack of network.
    EXPECT_FALSE(HttpClient::lastFailureWasNetwork());
}

TEST_F(HttpClientTest, RefusedConnectionIsANetworkError) {
    auto r = client_.get("http://127.0.0.1:" + std::to_string(closedPort()) + "/mscores/echo.php");
    pumpUntilDone(client_, r);
    ASSERT_TRUE(r.done());
    EXPECT_TRUE(r.isNetworkError());
    EXPECT_FALSE(r.isHttpError());
    EXPECT_FALSE(r.error().empty());
    EXPECT_TRUE(HttpClient::lastFailureWasNetwork());
}

TEST_F(HttpClientTest, PlainHttpToARemoteHostIsRefusedWithoutTraffic) {
    for (const char* url : {"http://example.com/mscores/x.php?nick=a", "HTTP://10.0.0.1/x",
                            "ftp://127.0.0.1/x", "file:///etc/passwd", "not a url"}) {
        auto r = client_.get(url);
        EXPECT_TRUE(r.done()) << url;
        EXPECT_TRUE(r.isNetworkError()) << url;
        EXPECT_FALSE(r.error().empty()) << url;
        // A query can carry a player's nickname, so the error text must not repeat it.
        EXPECT_EQ(r.error().find("nick"), std::string::npos) << r.error();
        EXPECT_EQ(client_.activeTransfers(), 0u) << url;
    }
    EXPECT_NE(client_.get("http://example.com/").error().find("https"), std::string::npos);
}

TEST_F(HttpClientTest, PumpNeverWaitsForAHeldReply) {
    auto r = client_.get(server_.base() + "/hold");
    int frames = 0;
    while (frames < 50) {  // each pump returns while the server holds the reply
        client_.pump();
        ++frames;
    }
    // The handler cannot answer before releaseHeld(), so this holds however fast or slow the
    // server is.
    EXPECT_FALSE(r.done());
    releaseHeld();
    pumpUntilDone(client_, r);
    EXPECT_EQ(frames, 50);
    EXPECT_EQ(r.text(), "late");
}

TEST_F(HttpClientTest, DroppedHandleLetsTheTransferFinish) {
    std::atomic<int> served{0};
    server_.server().Get("/count", [&](const httplib::Request&, httplib::Response& res) {
        ++served;
        res.set_content("ok", "text/plain");
    });
    { client_.get(server_.base() + "/count"); }
    // With the only handle gone, the transfer can be followed just through the client's count and
    // the server's counter.
    for (int i = 0; i < 4000 && client_.activeTransfers() > 0; ++i) {
        client_.pump();
        client_.wait(20);
    }
    EXPECT_EQ(client_.activeTransfers(), 0u);
    // Exactly one: dropping the handle neither cancelled the request nor sent it again.
    EXPECT_EQ(served.load(), 1);
}

TEST(HttpClient, EmptyHandleReadsAsFailed) {
    HttpRequest r;
    // A handle without a request reads as done, so a pump loop on it ends at once instead of using
    // up its rounds.
    EXPECT_TRUE(r.done());
    EXPECT_TRUE(r.isNetworkError());
    EXPECT_EQ(r.text(), "");
}

TEST(HttpClientTls, CertificateIsVerified) {
    LoopbackServer server(true);
    server.server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("hi", "text/plain");
    });
    server.start();
    ASSERT_TRUE(server.server().is_valid());

    // Given the server's own certificate through caInfo, this client accepts a connection that the
    // one with default settings below refuses.
    HttpClient trusting(HttpSettings{.caInfo = LoopbackServer::kCert});
    auto ok = trusting.get(server.base() + "/hello");
    pumpUntilDone(trusting, ok);
    EXPECT_FALSE(ok.failed()) << ok.error();
    EXPECT_EQ(ok.text(), "hi");

    // The system's authorities do not know the test certificate: refused.
    HttpClient strict;
    auto refused = strict.get(server.base() + "/hello");
    pumpUntilDone(strict, refused);
    EXPECT_TRUE(refused.isNetworkError());
    EXPECT_FALSE(refused.error().empty());
    // Nothing a refused server might send may reach the caller as a reply.
    EXPECT_EQ(refused.text(), "");
}
