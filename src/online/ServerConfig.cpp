/*
 * Decides which two server addresses the game talks to and holds them while it runs. load gathers
 * the candidates and has acceptable check each one, which uses hostOf to find the host; load only
 * returns its result. No address is in use until set stores a pair, and configured stays false up
 * to then.
 */
#include "online/ServerConfig.h"

#include "platform/net/HttpClient.h"
#include "platform/core/Log.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace {
ServerAddresses gAddresses;
bool gConfigured = false;

std::string hostOf(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    std::string rest = url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
    if (!rest.empty() && rest.front() == '[') return rest.substr(0, rest.find(']') + 1);
    return rest.substr(0, rest.find(':'));
}
}  // namespace

namespace ServerConfig {

bool acceptable(const std::string& url, std::string* why) {
    auto no = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    if (url.rfind("https://", 0) == 0) return hostOf(url).empty() ? no("no host in " + url) : true;
    if (url.rfind("http://", 0) == 0) {
        if (isLoopbackHost(hostOf(url))) return true;
        return no("plain http is only for a server on this machine: " + url);
    }
    return no("not an http(s) address: " + url);
}

std::optional<ServerAddresses> load(const std::string& dataDir, const std::vector<std::string>& cliServers) {
    std::vector<std::string> urls = cliServers;
    if (urls.empty()) {
        std::ifstream in(dataDir + "/server.json");
        if (in) {
            try {
                const auto j = nlohmann::json::parse(in);
                if (j.contains("primary")) urls.push_back(j.at("primary").get<std::string>());
                if (j.contains("secondary")) urls.push_back(j.at("secondary").get<std::string>());
            } catch (const std::exception& e) {
                Log::error(std::string("server.json is not valid and is ignored: ") + e.what());
                // A primary may already be in the list when the secondary throws; clearing keeps
                // half a file from being used.
                urls.clear();
            }
        }
    }
    if (urls.empty()) return std::nullopt;
    for (const auto& u : urls) {
        std::string why;
        if (!acceptable(u, &why)) {
            Log::error("Server address refused, using the built-in server: " + why);
            return std::nullopt;
        }
    }
    // A single address serves both roles.
    return ServerAddresses{urls[0], urls.size() > 1 ? urls[1] : urls[0]};
}

const ServerAddresses& current() { return gAddresses; }

void set(ServerAddresses addresses) {
    gAddresses = std::move(addresses);
    gConfigured = true;
}

bool configured() { return gConfigured; }

}  // namespace ServerConfig
