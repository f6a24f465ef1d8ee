// The server process's HTTP(S) face, made for the open internet: one event
// loop per core holds the connections (an idle or slow one costs a descriptor
// and a few KiB, never a thread) and answers the quick reads; a pool of
// request threads runs what hashes a password; uploads and records are
// handed to the store's writer and answered from it once durable, holding no
// thread while they wait for the disk. Each request has a total
// deadline and bounded headers, pipelined requests are answered in order,
// only GET reaches an endpoint, and an address holds a bounded number of
// connections. Requests are logged without their query (which may hold
// passwords) and "/mscores/..." is routed to the endpoints.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "server/Endpoints.h"
#include "server/GameStore.h"

namespace marble::server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;              // 0 picks a free port
    std::string tlsCert, tlsKey;  // both set: HTTPS
    int threads = 32;             // requests answered at once (connections hold none)
    int eventThreads = 0;         // threads that move bytes and answer reads; 0 = one per core, at most 16
    int maxConnections = 0;       // 0 = as many as the descriptor limit allows
    int maxConnectionsPerAddress = 64;
    int keepAliveSeconds = 2;  // an idle kept-alive connection is closed after this
    int requestSeconds = 10;   // the whole of one request (and the TLS handshake) must arrive in this
    bool accessLog = true;
    StoreOptions store;
    EndpointLimits limits;
};

// Bounds of one request.
constexpr size_t kMaxTarget = 4096;        // bytes of path and query (414 beyond)
constexpr size_t kMaxHeaderBytes = 16384;  // request line and header lines (431 beyond)
constexpr size_t kMaxHeaderFields = 100;   // header lines (431 beyond)
constexpr size_t kMaxBody = 1024;          // the game sends none (413 beyond)
constexpr int kMaxRequestsPerConnection = 1000;

// The key under which the per-address limits count a client: an IPv4
// address as it is, an IPv6 one by its /64 (one subscriber's share).
std::string addressGroup(const std::string& address);

// Raises the soft limit of open descriptors to the hard one; returns the limit.
long raiseDescriptorLimit();

class HttpServer {
public:
    explicit HttpServer(const ServerOptions& options);
    ~HttpServer();

    // Binds and starts serving on threads of its own; returns the port, or -1
    // with the reason in error().
    int start();
    // Binds without serving yet; returns the port or -1. Then serve() runs the
    // server on the calling thread (and its event threads) until stop().
    int bind();
    int serve();
    // Stops serving and waits for the request threads; requests being
    // answered finish their work, their replies are dropped.
    void stop();
    // Asks serve() to return; safe in a signal handler.
    void requestStop();
    const std::string& error() const { return error_; }
    GameStore& store() { return *store_; }
    int port() const { return port_; }

    struct Impl;

private:
    ServerOptions options_;
    std::unique_ptr<GameStore> store_;
    std::unique_ptr<Endpoints> endpoints_;
    std::unique_ptr<Impl> impl_;
    std::thread thread_;
    int port_ = -1;
    std::string error_;
};

}  // namespace marble::server
