#include "platform/system/Device.h"

#include <SDL.h>
#include <netdb.h>
#include <sys/socket.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/runtime/Engine.h"
#include "platform/net/HttpClient.h"
#include "platform/input/Input.h"
#include "platform/core/Log.h"

namespace {

enum Resolution : int { kUnknown, kResolved, kUnresolved };

// An unresolved host is asked again at most this often, so reachability
// comes back when the network does.
constexpr auto kRetryResolve = std::chrono::seconds(5);

struct DeviceState {
    std::string host;
    bool loopback = true;  // no server named yet: nothing to be unreachable from
    std::shared_ptr<std::atomic<int>> resolution = std::make_shared<std::atomic<int>>(kResolved);
    std::chrono::steady_clock::time_point resolveStarted;
    bool sleepAllowed = true;
    bool cursorVisible = true;
};

DeviceState& state() {
    static DeviceState s;
    return s;
}

bool videoRunning() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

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
void startResolve(DeviceState& s, Resolution meanwhile) {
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

namespace Device {

bool isTouchDevice() { return Input::touchDevice(); }

SystemLanguage languageFromLocale(std::string_view locale) {
    std::string lang;
    for (char c : locale.substr(0, locale.find_first_of("_.@-")))
        lang += char(std::tolower((unsigned char)c));
    if (lang == "en") return SystemLanguage::English;
    if (lang == "es") return SystemLanguage::Spanish;
    if (lang == "de") return SystemLanguage::German;
    if (lang == "fr") return SystemLanguage::French;
    if (lang == "it") return SystemLanguage::Italian;
    return SystemLanguage::Other;
}

SystemLanguage systemLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return languageFromLocale(value);
    }
    return SystemLanguage::Other;
}

std::string_view version() { return MARBLE_VERSION; }

void setServerAddress(std::string_view baseUrl) {
    DeviceState& s = state();
    s.host = hostOf(baseUrl);
    s.loopback = isLoopbackHost(s.host);
    if (s.loopback) {
        s.resolution = std::make_shared<std::atomic<int>>(kResolved);
        return;
    }
    startResolve(s, kUnknown);
}

bool networkReachable() {
    DeviceState& s = state();
    if (s.loopback && !s.host.empty()) return true;
    if (*s.resolution == kUnresolved) {
        if (std::chrono::steady_clock::now() - s.resolveStarted >= kRetryResolve)
            startResolve(s, kUnresolved);
        return false;
    }
    return !HttpClient::lastFailureWasNetwork();
}

void setScreenSleepAllowed(bool allowed) {
    state().sleepAllowed = allowed;
    if (!videoRunning()) return;
    if (allowed)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

bool screenSleepAllowed() { return state().sleepAllowed; }

void setCursorVisible(bool visible) {
    state().cursorVisible = visible;
    if (videoRunning()) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool cursorVisible() { return state().cursorVisible; }

void quit() { Engine::requestQuit(); }

void resetForTests() {
    DeviceState& s = state();
    s.host.clear();
    s.loopback = true;
    s.resolution = std::make_shared<std::atomic<int>>(kResolved);
    s.sleepAllowed = true;
    s.cursorVisible = true;
}

}  // namespace Device
