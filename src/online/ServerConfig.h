// ServerConfig: the two base addresses of the game server.
//
// From --server URL[,URL2], else from server.json in the data folder
// ({"primary": "https://...", "secondary": "https://..."}), else none: then the
// game runs the server code itself on loopback and points both at it. A remote
// address must be https://; plain http:// is taken for loopback only.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct ServerAddresses {
    std::string primary;    // accounts, records, scores
    std::string secondary;  // temporary accounts, message, challenge, level selection look-ups
};

namespace ServerConfig {

// What the command line and the data folder configure; nothing means the
// embedded server. Bad addresses are logged and ignored.
std::optional<ServerAddresses> load(const std::string& dataDir, const std::vector<std::string>& cliServers);
// Whether an address is one the game will talk to (https, or http on loopback).
bool acceptable(const std::string& url, std::string* why = nullptr);

// The addresses in use.
const ServerAddresses& current();
void set(ServerAddresses addresses);
bool configured();

}  // namespace ServerConfig
