// The game server run inside the game: with no server configured, the game
// starts it on 127.0.0.1 with its database and secret in the player's data
// folder, and points both base addresses at the returned port.
#pragma once

#include <memory>
#include <string>

namespace marble::server {

class HttpServer;

class EmbeddedServer {
public:
    EmbeddedServer();
    ~EmbeddedServer();

    // Starts on 127.0.0.1 at a free port with "marble-server.db" and
    // "marble-server.secret" inside dataFolder (which must exist). Returns the
    // port, or -1 with the reason in error().
    int start(const std::string& dataFolder);
    void stop();
    int port() const { return port_; }
    const std::string& error() const { return error_; }

private:
    std::unique_ptr<HttpServer> server_;
    int port_ = -1;
    std::string error_;
};

}  // namespace marble::server
