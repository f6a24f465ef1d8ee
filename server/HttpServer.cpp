/*
 * Serves the game's HTTP endpoints, plain or over TLS, on several event loops with one thread
 * each. Loop 0 accepts connections, checks them against the limits and hands each to the least
 * loaded loop, where it stays. A session there reads a request and has it answered on the event
 * thread, on a pool of request threads or later by the store's writer; the last two post the reply
 * back to the session's loop. Pending handlers share ownership of their session, so it ends, and
 * its place is given back, when the last of them is gone. bind() must succeed before serve(),
 * which runs until a byte arrives on the stop pipe and then waits for work already begun.
 */
#include "server/HttpServer.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>  // before Asio, which uses std::exchange without it
#include <vector>

#include "server/Metrics.h"

namespace marble::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

namespace {

const std::string kPrefix = "/mscores/";
const char* kPlain = "text/plain";
const char* kPlainUtf8 = "text/plain; charset=utf-8";
constexpr auto kDrainTime = std::chrono::seconds(1);

// A status missing from the table still gets a valid status line, with "Unknown" as its phrase.
// The returned pointers are string literals, so callers may keep them.
const char* reasonPhrase(int status) {
    static const std::unordered_map<int, const char*> phrases = {
        {200, "OK"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {413, "Payload Too Large"},
        {414, "URI Too Long"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {500, "Internal Server Error"},
        {503, "Service Unavailable"},
    };
    auto it = phrases.find(status);
    return it == phrases.end() ? "Unknown" : it->second;
}

// Gives 0 to 15, or -1 for anything that is not a hex digit: 'b' and 'B' both give 11.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX becomes its byte; a "%" without two hex digits stays as it is.
std::string percentDecode(std::string_view s, bool plusIsSpace) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        // Two more characters must follow, so a "%4" at the end is copied as it stands.
        if (c == '%' && i + 2 < s.size()) {
            int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // The decoded byte skips the "+" rule below: with plusIsSpace, "a%2Bb+c" becomes
                // "a+b c", so an escaped plus survives.
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += plusIsSpace && c == '+' ? ' ' : c;
    }
    return out;
}

// "k=v&k2=v2": empty pieces and pieces without a key are skipped.
std::multimap<std::string, std::string> parseQuery(std::string_view q) {
    // A key that comes twice keeps both values, in the order they were sent.
    std::multimap<std::string, std::string> params;
    while (!q.empty()) {
        size_t amp = q.find('&');
        std::string_view piece = q.substr(0, amp);
        q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
        // The string is split before it is decoded, so an escaped "&" or "=" stays part of a key
        // or value. "a=1&&=x&b" gives a with "1" and b with an empty value.
        size_t eq = piece.find('=');
        std::string key = percentDecode(piece.substr(0, eq), true);
        if (key.empty()) continue;
        std::string value = eq == std::string_view::npos ? "" : percentDecode(piece.substr(eq + 1), true);
        params.emplace(std::move(key), std::move(value));
    }
    return params;
}

// "/mscores/NAME.php" with NAME of letters, digits and "_".
bool endpointName(const std::string& path, std::string& name) {
    if (path.compare(0, kPrefix.size(), kPrefix) != 0) return false;
    // Written before the checks below, so name means something only when the result is true. It
    // keeps its ".php", which is the form the endpoint tables use.
    name = path.substr(kPrefix.size());
    // Five characters is the least that leaves one in front of ".php".
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".php") != 0) return false;
    // Stops before the last four characters, which were just checked. A "/" or a second "." fails
    // here, so no deeper path gets through.
    for (size_t i = 0; i + 4 < name.size(); ++i) {
        char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

// Takes method and path by value because it cuts and cleans its own copies; the session's strings
// stay whole.
void logRequest(const std::string& address, std::string method, std::string path, int status) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // The reentrant form, because several event threads may log at the same moment.
    gmtime_r(&t, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
    // No control characters: a path cannot forge log lines.
    path = path.substr(0, 200);
    // Client text is cut before it is cleaned, so one request adds at most 200 bytes of path and
    // 16 of method to the log.
    method = method.substr(0, 16);
    for (std::string* s : {&path, &method})
        for (char& ch : *s)
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
    // One call for the whole line, so lines from different threads do not mix.
    std::fprintf(stderr, "%s %s %s %s %d\n", when, address.c_str(), method.c_str(), path.c_str(), status);
}

// Reads that take microseconds are answered on the event thread, and writes
// that hash no password are checked there and handed to the store's writer
// (Endpoints::answersLater); everything else that hashes a password or may
// write (an account key's last use, too) goes to the request threads, so it
// never holds up other connections.
bool answeredInline(const std::string& name) {
    // An endpoint that is neither listed here nor claimed by Endpoints::answersLater goes to the
    // request threads. A listed one holds up every other connection of its loop while it runs, so
    // it must stay short and must not wait.
    static const std::unordered_set<std::string> reads = {
        "mscores_getaccountdataextended.php", "mscores_getbestplayerscore.php", "mscores_getscores.php",
        "mscores_getplayeremblem.php",        "mscores_getach3539.php",         "mscores_getrichiest.php",
        "mscores_getplayerrichiestpos.php",   "mscores_getHQinfo.php",          "mscores_get_challenge.php",
        "mscores_challenge_open.php",
    };
    return reads.count(name) > 0;
}

// The kernel cuts a longer backlog down to this setting anyway, so its current value is the most
// that can be had. The compiled-in constant stands in when the setting cannot be read.
int listenBacklog() {
    std::ifstream in("/proc/sys/net/core/somaxconn");
    int n = 0;
    if (in >> n && n > 0) return n;
    return SOMAXCONN;
}

// Compares categories by way of a sample error. Timeouts and socket errors belong to other
// categories, but the end of a stream and a cut-off message are in this one, so onRead has to
// exclude them by itself.
bool isHttpError(const error_code& ec) {
    return ec.category() == http::make_error_code(http::error::bad_method).category();
}

}  // namespace

// Makes the key under which connections are counted and which endpoints receive as the client's
// address. Text that is not an address comes back unchanged.
std::string addressGroup(const std::string& address) {
    error_code ec;
    auto a = asio::ip::make_address(address, ec);
    if (ec) return address;
    // A socket that takes both families shows IPv4 clients as mapped IPv6 addresses. Without this
    // step they would all fall into one /64 and share one limit.
    if (a.is_v6() && a.to_v6().is_v4_mapped()) a = asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
    if (a.is_v4()) return a.to_string();
    // One subscriber holds a whole /64: counted as one address.
    auto bytes = a.to_v6().to_bytes();
    // An IPv6 address has 16 bytes; the first 8 are the /64 and the rest are cleared, so two hosts
    // of one network give the same text.
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return asio::ip::address_v6(bytes).to_string() + "/64";
}

// Raises the soft limit to the hard one, which needs no privilege, and returns what then holds. If
// the limit cannot be read it assumes 1024; no limit at all counts as 1048576, so the sums in Impl
// stay finite.
long raiseDescriptorLimit() {
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return 1024;
    if (lim.rlim_cur < lim.rlim_max) {
        rlimit raised = lim;
        raised.rlim_cur = lim.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) lim = raised;
    }
    return lim.rlim_cur == RLIM_INFINITY ? 1L << 20 : static_cast<long>(lim.rlim_cur);
}

struct HttpServer::Impl {
    // Keeps references to the options and endpoints, so both must outlive it. Nothing runs on the
    // loops yet: that starts in serve().
    Impl(const ServerOptions& o, Endpoints& e, long descriptors)
        : options(o),
          endpoints(e),
          metrics(Endpoints::names()),
          workers(static_cast<size_t>(std::max(1, o.threads))) {
        // Descriptors are set aside for the store's connections and the process's other files.
        // With 1024 descriptors and 8 store connections, 1024 - 136 leaves room for 888 clients; a
        // configured maximum can lower that number but not raise it.
        long reserve = 128 + static_cast<long>(o.store.connections);
        long fit = std::max(16L, descriptors - reserve);
        maxConnections = o.maxConnections > 0 ? std::min<long>(o.maxConnections, fit) : fit;
        // hardware_concurrency() may return 0 when it does not know; the clamp turns that into one
        // loop.
        int n = o.eventThreads > 0
                    ? o.eventThreads
                    : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
        // One loop per event thread, each connection on one loop for good:
        // no locks between the threads while bytes move.
        for (int i = 0; i < n; ++i) {
            // The 1 tells Asio that a single thread runs this loop. Other threads may still post
            // to it, as the request threads and the store's writer do.
            loops.push_back(std::make_unique<asio::io_context>(1));
            // Without a guard, run() would return as soon as a loop had no connection to wait for.
            guards.push_back(std::make_unique<WorkGuard>(loops.back()->get_executor()));
        }
        loopLoad = std::make_unique<std::atomic<int>[]>(loops.size());
        acceptor = std::make_unique<tcp::acceptor>(*loops[0]);
        acceptRetry = std::make_unique<asio::steady_timer>(*loops[0]);
        stopReader = std::make_unique<asio::posix::stream_descriptor>(*loops[0]);
    }
    ~Impl() {
        // Sessions still queued in the event loops end before what they point at.
        for (auto& loop : loops) loop->stop();
        // The timer, acceptor and descriptor are registered with loop 0, so they must go before
        // the loops do.
        stopReader.reset();
        acceptRetry.reset();
        acceptor.reset();
        guards.clear();
        // Destroying a loop destroys its queued handlers, and with them the last references to
        // many sessions. Those sessions still use loopLoad, countMutex and perAddress to count
        // themselves out, so the loops go here, while these members are alive.
        loops.clear();
        if (stopWriter >= 0) ::close(stopWriter);
    }
    void stopLoops() {
        for (auto& loop : loops) loop->stop();
    }

    // Counts a new connection in, or refuses it when the server or its address is full.
    bool admit(const std::string& address) {
        std::lock_guard lock(countMutex);
        // The total is checked before the map is touched, so a refusal here leaves no entry
        // behind. The check below leaves none either: a new address starts at 0, which is under
        // any positive limit.
        if (connections >= maxConnections) return false;
        auto [it, fresh] = perAddress.try_emplace(address, 0);
        // A limit of zero or less turns the count per address off as a reason to refuse, but the
        // count is still kept for release().
        if (options.maxConnectionsPerAddress > 0 && it->second >= options.maxConnectionsPerAddress)
            return false;
        ++it->second;
        ++connections;
        return true;
    }
    void release(const std::string& address) {
        std::lock_guard lock(countMutex);
        --connections;
        auto it = perAddress.find(address);
        // An entry goes with its last connection, so the map holds just the addresses that are
        // connected now.
        if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
    }

    void accept();
    void onAccept(const error_code& ec, tcp::socket socket, size_t loop);
    // Waits for a single byte and treats an error the same way. It runs on loop 0, the acceptor's
    // own loop, so closing the acceptor does not race with accept().
    void watchStop() {
        stopReader->async_read_some(asio::buffer(&stopByte, 1), [this](const error_code&, size_t) {
            stopping = true;
            error_code ignored;
            acceptor->close(ignored);
            acceptRetry->cancel();
            stopLoops();
        });
    }

    const ServerOptions& options;
    Endpoints& endpoints;
    Metrics metrics;
    // Guards perAddress and connections. admit() runs on loop 0, but release() runs on whichever
    // thread drops the last reference to a session.
    std::mutex countMutex;
    std::unordered_map<std::string, int> perAddress;
    long connections = 0;
    long maxConnections = 0;
    // Null when the server speaks plain HTTP; onAccept picks the kind of session by it.
    std::unique_ptr<asio::ssl::context> tls;
    asio::thread_pool workers;
    // After what their queued handlers use, so they are destroyed first.
    using WorkGuard = asio::executor_work_guard<asio::io_context::executor_type>;
    std::vector<std::unique_ptr<asio::io_context>> loops;
    std::vector<std::unique_ptr<WorkGuard>> guards;
    // Atomic because loop 0 reads the counts to place a connection while other threads lower them.
    std::unique_ptr<std::atomic<int>[]> loopLoad;  // open connections of each loop
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<asio::steady_timer> acceptRetry;
    std::unique_ptr<asio::posix::stream_descriptor> stopReader;
    // The writing end of the stop pipe, closed by the destructor; the reading end belongs to
    // stopReader.
    int stopWriter = -1;
    char stopByte = 0;
    std::atomic<bool> stopping{false};
};

namespace {

// A connection counted in by admit(), counted out when it ends.
class Admission {
public:
    // To be made once for each successful admit() and with the same address, since the destructor
    // gives back the key that addressGroup() makes of it. group_ is declared after address_, so it
    // is computed from the copy already moved in.
    Admission(HttpServer::Impl& server, std::string address, size_t loop)
        : server_(&server), address_(std::move(address)), group_(addressGroup(address_)), loop_(loop) {
        ++server_->loopLoad[loop_];
    }
    // A copy would count the same connection out twice.
    Admission(const Admission&) = delete;
    Admission& operator=(const Admission&) = delete;
    ~Admission() {
        --server_->loopLoad[loop_];
        server_->release(group_);
    }
    const std::string& address() const { return address_; }
    // What the limits count: the address, or its /64.
    const std::string& group() const { return group_; }

private:
    HttpServer::Impl* server_;
    std::string address_, group_;
    size_t loop_;
};

// One connection: reads a request, has it answered on a request thread, writes
// the reply, and waits for the next one. Pipelined requests wait in the buffer
// and are answered in order.
template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>> {
public:
    Session(HttpServer::Impl& server, Stream&& stream, std::string address, size_t loop)
        : server_(server), stream_(std::move(stream)), admission_(server, std::move(address), loop) {
        // Kept so that other threads can post a reply to the connection's own loop without
        // touching the stream.
        executor_ = stream_.get_executor();
    }

    // Not part of the constructor, because shared_from_this() needs a shared pointer that already
    // owns the session.
    void run() {
        // One deadline covers the handshake and the whole first request.
        tcp().expires_after(std::chrono::seconds(server_.options.requestSeconds));
        if constexpr (std::is_same_v<Stream, TlsStream>) {
            stream_.async_handshake(asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](const error_code& ec) {
                                        if (ec) return self->closeNow();
                                        self->waitForRequest();
                                    });
        } else {
            waitForRequest();
        }
    }

private:
    beast::tcp_stream& tcp() { return beast::get_lowest_layer(stream_); }
    const std::string& address() const { return admission_.address(); }
    const std::string& group() const { return admission_.group(); }

    void waitForRequest() {
        // Bytes left over from the last read are the start of a pipelined request. Waiting for
        // more input first could stall a client that has already sent everything.
        if (buffer_.size() > 0) return readRequest();
        // The idle time is separate from the request time, which readRequest() sets once the first
        // bytes are here.
        if (!first_) tcp().expires_after(std::chrono::seconds(server_.options.keepAliveSeconds));
        // Nothing of the last request is kept while the connection waits.
        parser_.reset();
        buffer_.shrink_to_fit();
        // Reads a few raw bytes before there is a parser, so an idle connection costs 512 bytes of
        // buffer and no parser.
        stream_.async_read_some(buffer_.prepare(512),
                                [self = this->shared_from_this()](const error_code& ec, size_t n) {
                                    if (ec) return self->closeNow();
                                    self->buffer_.commit(n);
                                    self->readRequest();
                                });
    }

    void readRequest() {
        // A parser handles one message, so each request gets a new one, and its limits must be set
        // before the read starts.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(kMaxHeaderBytes));
        parser_->body_limit(kMaxBody);
        if (!first_) tcp().expires_after(std::chrono::seconds(server_.options.requestSeconds));
        http::async_read(
            stream_, buffer_, *parser_,
            [self = this->shared_from_this()](const error_code& ec, size_t) { self->onRead(ec); });
    }

    // Turns the outcome of a read into one reply or a close. The dashes stand in the access log
    // for a request that never became readable.
    void onRead(const error_code& ec) {
        first_ = false;
        method_ = "-";
        path_ = "-";
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
            // The parser keeps the request line once it is whole.
            if (parser_->get().target().empty()) return respond(414, "request too long", kPlain, true);
            return respond(431, "request headers too large", kPlain, true);
        }
        if (ec == http::error::body_limit) return respond(413, "request too large", kPlain, true);
        if (ec) {
            // A malformed request gets an answer; a closed or timed-out connection does not.
            if (isHttpError(ec) && ec != http::error::end_of_stream && ec != http::error::partial_message)
                return respond(400, "bad request", kPlain, true);
            return closeNow();
        }
        auto& req = parser_->get();
        method_ = std::string(req.method_string());
        std::string_view target(req.target().data(), req.target().size());
        // The target is cut at the first "?" before decoding, so an escaped question mark stays in
        // the path.
        size_t question = target.find('?');
        path_ = percentDecode(target.substr(0, question), false);
        size_t fields = static_cast<size_t>(std::distance(req.begin(), req.end()));
        // Counts the requests that ask to keep the connection. When the count reaches
        // kMaxRequestsPerConnection the comparison fails, and that reply closes the connection.
        bool keepAlive = req.keep_alive() && ++served_ < kMaxRequestsPerConnection;
        if (fields > kMaxHeaderFields) return respond(431, "request headers too large", kPlain, true);
        if (req.method() != http::verb::get) {
            // HEAD is refused like other methods, but its reply must carry no body, so respond()
            // has to know.
            head_ = req.method() == http::verb::head;
            return respond(405, "method not allowed", kPlain, !keepAlive, true);
        }
        if (target.size() > kMaxTarget) return respond(414, "request too long", kPlain, !keepAlive);
        // For the operator's load balancer and monitoring.
        if (path_ == "/healthz") {
            // Answers 503 until the store is ready, so a load balancer holds traffic back while
            // the rank index fills.
            const bool ready = server_.endpoints.store().ready();
            return respond(ready ? 200 : 503, ready ? "ready\n" : "filling the rank index\n", kPlain,
                           !keepAlive);
        }
        if (path_ == "/metrics")
            return respond(200, server_.metrics.text(server_.endpoints.store()), "text/plain; version=0.0.4",
                           !keepAlive);
        std::string name;
        if (!endpointName(path_, name)) return respond(404, "unknown endpoint", kPlain, !keepAlive);
        auto params =
            parseQuery(question == std::string_view::npos ? std::string_view() : target.substr(question + 1));
        // The endpoint gets the address group, so its own limits count a whole /64 too. The header
        // lookup holds the session, which keeps the parser alive for as long as the request
        // exists.
        Request request{std::move(name), std::move(params), group(),
                        [self = this->shared_from_this()](std::string_view field) {
                            // The request stays put until its reply is written.
                            auto& message = self->parser_->get();
                            auto it = message.find(beast::string_view(field.data(), field.size()));
                            // A missing field and an empty one look the same to the endpoint.
                            return it == message.end() ? std::string() : std::string(it->value());
                        }};
        if (Endpoints::answersLater(request.path)) return answerLater(std::move(request), keepAlive);
        if (answeredInline(request.path)) {
            const char* type = kPlainUtf8;
            auto answer = this->answer(request, type);
            return respond(answer.reply.status, answer.reply.body, type, !keepAlive, false, answer.headers);
        }
        // The session starts no new read until the reply is written, so path_ and the parser do
        // not change while the request thread uses them.
        asio::post(server_.workers,
                   [self = this->shared_from_this(), request = std::move(request), keepAlive] {
                       const char* type = kPlainUtf8;
                       auto answer = self->answer(request, type);
                       // Back to the connection's loop: the stream and its timer are not made for
                       // use from two threads.
                       asio::post(self->executor_, [self, answer = std::move(answer), type, keepAlive] {
                           self->respond(answer.reply.status, answer.reply.body, type, !keepAlive, false,
                                         answer.headers);
                       });
                   });
    }

    // A write that waits for the disk: checked here, answered from the
    // writer once durable, with no thread waiting meanwhile.
    void answerLater(Request request, bool keepAlive) {
        const auto start = std::chrono::steady_clock::now();
        auto self = this->shared_from_this();
        // Must be called once for each request, because every call starts a reply and two would
        // overwrite out_ during a write. It may run on the store's threads, so it records the
        // time, posts the reply and returns.
        auto finish = [self, keepAlive, start, path = request.path](Endpoints::Answer answer,
                                                                    std::exception_ptr error) {
            const char* type = kPlainUtf8;
            if (error) {
                self->failed(error);
                answer = {Reply{500, "ERROR"}, {}};
                type = kPlain;
            }
            self->server_.metrics.request(
                path, answer.reply.status,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            asio::post(self->executor_, [self, answer = std::move(answer), type, keepAlive] {
                self->respond(answer.reply.status, answer.reply.body, type, !keepAlive, false,
                              answer.headers);
            });
        };
        try {
            // finish is handed over as an lvalue, so it is still whole for the catch below when
            // the request fails before it is queued.
            server_.endpoints.handleLater(request, finish);
        } catch (...) {
            finish({}, std::current_exception());
        }
    }

    // An exception pointer shows its message only when it is thrown again. The text goes to the
    // log; the client sees a bare "ERROR".
    void failed(const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "marble-server: %s failed: %s\n", path_.c_str(), e.what());
        } catch (...) {
            std::fprintf(stderr, "marble-server: %s failed: unknown error\n", path_.c_str());
        }
    }

    // Turns an endpoint's exception into a 500, so nothing escapes into an event loop or the
    // thread pool. type changes only on failure, where the body is plain text; the caller sets it
    // beforehand.
    Endpoints::Answer answer(const Request& request, const char*& type) {
        const auto start = std::chrono::steady_clock::now();
        auto seconds = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        try {
            auto answer = server_.endpoints.handle(request);
            server_.metrics.request(request.path, answer.reply.status, seconds());
            return answer;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "marble-server: %s failed: %s\n", path_.c_str(), e.what());
        } catch (...) {
            std::fprintf(stderr, "marble-server: %s failed: unknown error\n", path_.c_str());
        }
        server_.metrics.request(request.path, 500, seconds());
        type = kPlain;
        return {Reply{500, "ERROR"}, {}};
    }

    // Runs on the connection's loop, one reply at a time. The body is copied into out_, so the
    // caller's answer may go as soon as this returns.
    void respond(int status, const std::string& body, const char* type, bool close, bool allowGet = false,
                 std::vector<std::pair<std::string, std::string>> headers = {}) {
        // The log shows the full address, not the group that the limits count.
        if (server_.options.accessLog) logRequest(address(), method_, path_, status);
        server_.metrics.reply(status);
        if (allowGet) headers.emplace_back("Allow", "GET");
        if (close) headers.emplace_back("Connection", "close");
        headers.emplace_back("Content-Length", std::to_string(body.size()));
        headers.emplace_back("Content-Type", type);
        if (!close)
            headers.emplace_back("Keep-Alive", "timeout=" + std::to_string(server_.options.keepAliveSeconds) +
                                                   ", max=" + std::to_string(kMaxRequestsPerConnection));
        // In the order of their names, as the game's replies have always come.
        std::stable_sort(headers.begin(), headers.end(), [](const auto& a, const auto& b) {
            // Case is ignored, and the stable sort leaves repeated names in the order the endpoint
            // gave them. A 405 that closes comes out as Allow, Connection, Content-Length,
            // Content-Type.
            return std::lexicographical_compare(
                a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
                [](char x, char y) { return std::tolower(x) < std::tolower(y); });
        });
        // Status line, headers and body go out as one buffer. It is a member because the bytes
        // must stay put until the write has finished.
        out_ = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
        for (const auto& [field, value] : headers) {
            // A value with a line break would start a header of its own.
            if (value.find_first_of("\r\n") != std::string::npos) continue;
            out_ += field + ": " + value + "\r\n";
        }
        out_ += "\r\n";
        if (!head_) out_ += body;
        // Cleared for the next request, or a later GET on this connection would lose its body.
        head_ = false;
        tcp().expires_after(std::chrono::seconds(server_.options.requestSeconds));
        asio::async_write(stream_, asio::buffer(out_),
                          [self = this->shared_from_this(), close](const error_code& ec, size_t) {
                              if (ec) return self->closeNow();
                              if (close) return self->closeGracefully();
                              self->waitForRequest();
                          });
    }

    // Errors are ignored because the client may be gone already. No new operation is started, so
    // the session ends with the handler that called this.
    void closeNow() {
        error_code ignored;
        tcp().socket().shutdown(tcp::socket::shutdown_both, ignored);
        tcp().close();
    }

    // Sends the end of the reply and reads what the client still sends for a
    // moment, so the reply is not lost to a reset.
    void closeGracefully() {
        error_code ignored;
        tcp().socket().shutdown(tcp::socket::shutdown_send, ignored);
        // Set once and not renewed by drain(), so a client that keeps sending cannot hold the
        // connection longer than kDrainTime.
        tcp().expires_after(kDrainTime);
        drain();
    }
    void drain() {
        // What is read is thrown away: one buffer serves every connection of the thread.
        static thread_local std::array<char, 4096> scratch;
        // Reads below the TLS layer: bytes about to be thrown away need no decrypting. The chain
        // ends when the client closes or the deadline passes.
        tcp().async_read_some(asio::buffer(scratch),
                              [self = this->shared_from_this()](const error_code& ec, size_t) {
                                  if (ec) return self->tcp().close();
                                  self->drain();
                              });
    }

    HttpServer::Impl& server_;
    Stream stream_;
    Admission admission_;
    asio::any_io_executor executor_;
    // The number is the most the buffer may grow to, not what it takes up at the start.
    beast::flat_buffer buffer_{4 * kMaxHeaderBytes};
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string out_, method_, path_;
    int served_ = 0;
    // True until the first read has ended, so the deadline set in run() is not extended between
    // the handshake and the first request.
    bool first_ = true;
    bool head_ = false;
};

}  // namespace

void HttpServer::Impl::accept() {
    // The next connection goes to the loop that holds the fewest: clients that
    // reconnect would otherwise pile up on some loops while others idle.
    size_t loop = 0;
    // Ties go to the lower number: loads of 3, 1 and 1 pick loop 1. The choice is made when the
    // accept is started, not when a client arrives.
    for (size_t i = 1; i < loops.size(); ++i)
        if (loopLoad[i].load() < loopLoad[loop].load()) loop = i;
    // Passing the chosen loop ties the new socket to it, while the handler itself runs on loop 0
    // with the acceptor.
    acceptor->async_accept(*loops[loop], [this, loop](const error_code& ec, tcp::socket socket) {
        onAccept(ec, std::move(socket), loop);
    });
}

void HttpServer::Impl::onAccept(const error_code& ec, tcp::socket socket, size_t loop) {
    if (stopping) return;
    if (ec) {
        // Out of descriptors, most likely: try again shortly instead of spinning.
        acceptRetry->expires_after(std::chrono::milliseconds(50));
        acceptRetry->async_wait([this](const error_code& e) {
            if (!e && !stopping) accept();
        });
        // No accept() here: the timer starts it, so there is never more than one accept waiting.
        return;
    }
    error_code e;
    auto remote = socket.remote_endpoint(e);
    std::string address;
    if (!e) {
        auto a = remote.address();
        if (a.is_v6() && a.to_v6().is_v4_mapped())
            a = asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
        address = a.to_string();
    }
    // A socket whose peer is already gone is refused without being counted. After admit() says
    // yes, the session's Admission takes over the duty to count out.
    if (e || !admit(addressGroup(address))) {
        // Refused before any byte is read: a reset, no reply.
        socket.set_option(asio::socket_base::linger(true, 0), e);
        socket.close(e);
    } else {
        // A reply is written in one piece, so waiting to fill a packet would only delay its end.
        socket.set_option(tcp::no_delay(true), e);
        if (tls)
            std::make_shared<Session<TlsStream>>(*this, TlsStream(beast::tcp_stream(std::move(socket)), *tls),
                                                 address, loop)
                ->run();
        else
            std::make_shared<Session<beast::tcp_stream>>(*this, beast::tcp_stream(std::move(socket)), address,
                                                         loop)
                ->run();
    }
    // Comes after the session has raised its loop's load, so the next choice already sees this
    // connection.
    accept();
}

HttpServer::HttpServer(const ServerOptions& options) : options_(options) {}

HttpServer::~HttpServer() {
    // The serving thread must be gone before impl_ is, and impl_ goes here because it refers to
    // the endpoints and, through them, to the store.
    stop();
    impl_.reset();
}

// Opens the store, then the endpoints, TLS, the stop pipe and the listening socket, each needing
// what came before. Returns the port, or -1 with the reason in error_.
int HttpServer::bind() {
    try {
        store_ = std::make_unique<GameStore>(options_.store);
    } catch (const std::exception& e) {
        error_ = e.what();
        return -1;
    }
    endpoints_ = std::make_unique<Endpoints>(*store_, options_.limits);
    // The descriptor limit is raised first, because Impl works out its connection limit from the
    // result.
    impl_ = std::make_unique<Impl>(options_, *endpoints_, raiseDescriptorLimit());
    Impl& impl = *impl_;
    // Setting either file asks for TLS, and then both must load; there is no falling back to plain
    // HTTP.
    if (!options_.tlsCert.empty() || !options_.tlsKey.empty()) {
        try {
            impl.tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
            // With these versions switched off, TLS 1.2 is the oldest a client can use.
            impl.tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                                  asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                                  asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
            impl.tls->use_certificate_chain_file(options_.tlsCert);
            impl.tls->use_private_key_file(options_.tlsKey, asio::ssl::context::pem);
            // Idle connections give their TLS buffers back.
            SSL_CTX_set_mode(impl.tls->native_handle(), SSL_MODE_RELEASE_BUFFERS);
        } catch (const std::exception&) {
            error_ = "cannot load the TLS certificate or key";
            return -1;
        }
    }
    int pipeFds[2];
    // Non-blocking, so a stop request never hangs on a full pipe; close-on-exec, so a child
    // process does not inherit it.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error_ = "cannot make the stop pipe";
        return -1;
    }
    impl.stopReader->assign(pipeFds[0]);
    impl.stopWriter = pipeFds[1];
    error_code ec;
    tcp::resolver resolver(*impl.loops[0]);
    // A failed lookup gives an empty list: the loop below is skipped and the port check reports
    // the error.
    auto found = resolver.resolve(options_.host, std::to_string(options_.port), tcp::resolver::passive, ec);
    for (const auto& entry : found) {
        error_code e;
        // Drops the socket a failed attempt left open, since open() refuses an acceptor that is
        // already open. The first address that gets as far as listening is used.
        impl.acceptor->close(e);
        impl.acceptor->open(entry.endpoint().protocol(), e);
        if (e) continue;
        impl.acceptor->set_option(asio::socket_base::reuse_address(true), e);
        impl.acceptor->bind(entry.endpoint(), e);
        if (e) continue;
        impl.acceptor->listen(listenBacklog(), e);
        if (e) continue;
        // Read back from the socket because a configured port of 0 lets the system choose one.
        port_ = impl.acceptor->local_endpoint(e).port();
        break;
    }
    if (port_ <= 0) {
        error_ = "cannot listen on " + options_.host + ":" + std::to_string(options_.port);
        port_ = -1;
    }
    return port_;
}

// The socket is listening before the thread starts, so a client may connect as soon as this
// returns.
int HttpServer::start() {
    if (bind() < 0) return -1;
    thread_ = std::thread([this] { serve(); });
    return port_;
}

// Blocks its caller, which becomes the thread of loop 0. Returns 1 at once if bind() has not
// succeeded.
int HttpServer::serve() {
    if (!impl_ || port_ < 0) return 1;
    Impl& impl = *impl_;
    // Both are started before any loop runs, so no handler can touch the acceptor at the same
    // time.
    impl.accept();
    impl.watchStop();
    std::vector<std::thread> others;
    for (size_t i = 1; i < impl.loops.size(); ++i)
        others.emplace_back([loop = impl.loops[i].get()] { loop->run(); });
    impl.loops[0]->run();
    for (auto& t : others) t.join();
    // Requests being answered finish their work; their replies go nowhere.
    impl.workers.join();
    // After the request threads, because they may still hand over writes. The answers to those
    // writes post to the loops, so the store must be done before Impl is destroyed.
    store_->drainWrites();
    return 0;
}

// Only puts a byte in the pipe; the stopping itself happens on loop 0. A byte written before
// serve() runs waits there, so an early request is not lost, and further bytes are never read.
void HttpServer::requestStop() {
    if (impl_ && impl_->stopWriter >= 0) {
        char b = 1;
        [[maybe_unused]] ssize_t n = ::write(impl_->stopWriter, &b, 1);
    }
}

void HttpServer::stop() {
    requestStop();
    // Not joinable when start() was never used or stop() has already run. A caller that runs
    // serve() itself is not waited for here.
    if (thread_.joinable()) thread_.join();
}

}  // namespace marble::server
