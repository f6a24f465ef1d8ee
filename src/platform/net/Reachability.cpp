#include "platform/net/Reachability.h"

#include <netdb.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/net/HttpClient.h"

namespace {

enum Resolution : int { kUnknown, kResolved, kUnresolved };

// An unresolved host is asked again at most this often, so reachability
// comes back when the network does.
constexpr auto kRetryResolve = std::chrono::seconds(5);

struct ReachState {
    std::string host;
    bool loopback = true;  // no server named yet: nothing to be unreachable from
    std::shared_ptr<std::atomic<int>> resolution = std::make_shared<std::atomic<int>>(kResolved);
    std::chrono::steady_clock::time_point resolveStarted;
};

ReachState& state() {
    static ReachState s;
    return s;
}

// The host of "scheme://[user@]host[:port]/...".
std::string hostOf(std::string_view url) {
    auto scheme = url.find("://");
    if (scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
    url = url.substr(0, url.find_first_of("/?#"));
    if (auto at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
    if (!url.empty() && url.front() == '[') return std::string(url.substr(0, url.find(']') + 1));
    return std::string(url.substr(0, url.find(':')));
}

// Resolves the server's host in the background; a slow resolver must not
// hold a frame, so the answer lands when it lands.
// A retry keeps the last answer until the new one lands.
void startResolve(ReachState& s, Resolution meanwhile) {
    s.resolution = std::make_shared<std::atomic<int>>(meanwhile);
    s.resolveStarted = std::chrono::steady_clock::now();
    std::thread([result = s.resolution, host = s.host] {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
        if (found) freeaddrinfo(found);
        *result = rc == 0 ? kResolved : kUnresolved;
    }).detach();
}

}  // namespace

namespace Reachability {

void setServerAddress(std::string_view baseUrl) {
    ReachState& s = state();
    s.host = hostOf(baseUrl);
    s.loopback = isLoopbackHost(s.host);
    if (s.loopback) {
        s.resolution = std::make_shared<std::atomic<int>>(kResolved);
        return;
    }
    startResolve(s, kUnknown);
}

bool networkReachable() {
    ReachState& s = state();
    if (s.loopback && !s.host.empty()) return true;
    if (*s.resolution == kUnresolved) {
        if (std::chrono::steady_clock::now() - s.resolveStarted >= kRetryResolve)
            startResolve(s, kUnresolved);
        return false;
    }
    return !HttpClient::lastFailureWasNetwork();
}

void resetForTests() {
    ReachState& s = state();
    s.host.clear();
    s.loopback = true;
    s.resolution = std::make_shared<std::atomic<int>>(kResolved);
}

}  // namespace Reachability
