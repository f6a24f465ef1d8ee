// The server process's HTTP(S) face: binds, runs the request threads, limits
// what a request may carry, logs requests without their query (which may hold
// passwords), and routes "/mscores/..." to the endpoints.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "server/Endpoints.h"
#include "server/GameStore.h"

namespace httplib {
class Server;
}

namespace marble::server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;           // 0 picks a free port
    std::string tlsCert, tlsKey;  // both set: HTTPS
    int threads = 16;
    bool accessLog = true;
    StoreOptions store;
    EndpointLimits limits;
};

class HttpServer {
public:
    explicit HttpServer(const ServerOptions& options);
    ~HttpServer();

    // Binds and starts serving on a thread of its own; returns the port, or -1
    // with the reason in error().
    int start();
    // Binds without serving yet; returns the port or -1. Then serve() runs the
    // accept loop on the calling thread until stop().
    int bind();
    int serve();
    void stop();
    const std::string& error() const { return error_; }
    GameStore& store() { return *store_; }
    int port() const { return port_; }

private:

    ServerOptions options_;
    std::unique_ptr<GameStore> store_;
    std::unique_ptr<Endpoints> endpoints_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = -1;
    std::string error_;
};

}  // namespace marble::server
