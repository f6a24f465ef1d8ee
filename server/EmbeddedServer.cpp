/*
 * Keeps at most one HttpServer on the loopback address, stopped by a second start or by the
 * destructor.
 */
#include "server/EmbeddedServer.h"

#include "server/HttpServer.h"

namespace marble::server {

EmbeddedServer::EmbeddedServer() = default;
EmbeddedServer::~EmbeddedServer() { stop(); }

int EmbeddedServer::start(const std::string& dataFolder) {
    stop();
    ServerOptions o;
    o.host = "127.0.0.1";
    o.port = 0;
    o.threads = 8;  // a screen starts several requests at once
    o.eventThreads = 2;
    o.accessLog = false;
    // "/data" becomes "/data/", while "/data/" and an empty folder stay as they are.
    std::string base = dataFolder.empty() || dataFolder.back() == '/' ? dataFolder : dataFolder + "/";
    o.store.database = "sqlite:" + base + "marble-server.db";
    o.store.secretFile = base + "marble-server.secret";
    o.store.connections = 5;
    o.store.hashSlots = 1;
    server_ = std::make_unique<HttpServer>(o);
    port_ = server_->start();
    if (port_ < 0) {
        // Copied out before reset() destroys the server that holds the text.
        error_ = server_->error();
        server_.reset();
    }
    return port_;
}

void EmbeddedServer::stop() {
    if (server_) server_->stop();
    server_.reset();
    port_ = -1;
}

}  // namespace marble::server
