/*
 * Keeps one set of HTTP settings and creates the engine's client from it on first use, so that
 * requests from different screens share one client.
 */
#include "platform/net/Http.h"

namespace {

HttpSettings& configured() {
    static HttpSettings s;
    return s;
}

}  // namespace

namespace Http {

HttpClient& client() {
    if (auto s = Subsystems::find<HttpSubsystem>()) return s->client();
    auto s = std::make_shared<HttpSubsystem>(configured());
    Subsystems::add(s);
    return s->client();
}

HttpRequest get(std::string_view url, const HttpHeaders& headers) { return client().get(url, headers); }

void configure(HttpSettings settings) {
    // Stored even when a client exists, because client() builds a new subsystem from this copy.
    configured() = settings;
    if (auto s = Subsystems::find<HttpSubsystem>()) s->client().setSettings(std::move(settings));
}

const HttpSettings& settings() { return configured(); }

Task request(std::string url, std::function<void(const HttpRequest&)> onDone) {
    HttpRequest r = get(url);
    co_await r;
    if (onDone) onDone(r);
}

}  // namespace Http
