// A real HTTP server on a free loopback port, run in a thread for the length of
// one test.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

class LoopbackServer {
public:
    // With tls, serves https with the test certificate of tests/services/data.
    explicit LoopbackServer(bool tls = false)
        : server_(tls ? std::make_unique<httplib::SSLServer>(kCert, kKey)
                      : std::make_unique<httplib::Server>()),
          tls_(tls) {}
    ~LoopbackServer() { stop(); }

    static constexpr const char* kCert = MARBLE_SOURCE_DIR "/tests/services/data/loopback-test-cert.pem";
    static constexpr const char* kKey = MARBLE_SOURCE_DIR "/tests/services/data/loopback-test-key.pem";

    httplib::Server& server() { return *server_; }

    // Binds a free port and serves until stop(); connections queue from here on.
    void start() {
        server_->set_keep_alive_max_count(1);  // stop() need not wait out idle connections
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // stop() is a no-op until the accept loop runs.
        while (!server_->is_running()) std::this_thread::yield();
    }
    void stop() {
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }
    int port() const { return port_; }
    std::string base() const {
        return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
    }

private:
    std::unique_ptr<httplib::Server> server_;
    bool tls_ = false;
    std::thread thread_;
    int port_ = 0;
};
