/*
 * Checks the device, screen and reachability services against conditions the tests set up
 * themselves: environment variables, fed touch input and an HTTP server on loopback. Much of that
 * state belongs to the process and outlives a test. The locale test therefore saves the variables
 * and puts them back, and the reachability tests reset their service both on entry and at the end.
 */
#include <gtest/gtest.h>

#include <thread>

#include "LoopbackServer.h"
#include "platform/input/Input.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/Engine.h"
#include "platform/system/Device.h"
#include "platform/system/Screen.h"

// The language code counts whatever its case and whatever follows it: "DE_at" gives German and
// "es_ES@euro" Spanish. A locale without a supported language, such as "C" or the empty string,
// gives Other.
TEST(Device, LanguageFromLocale) {
    struct {
        const char* locale;
        SystemLanguage lang;
    } cases[] = {
        {"en_US.UTF-8", SystemLanguage::English}, {"es_ES@euro", SystemLanguage::Spanish},
        {"de_DE.UTF-8", SystemLanguage::German},  {"fr", SystemLanguage::French},
        {"it_IT", SystemLanguage::Italian},       {"DE_at", SystemLanguage::German},
        {"ja_JP.UTF-8", SystemLanguage::Other},   {"C", SystemLanguage::Other},
        {"POSIX", SystemLanguage::Other},         {"", SystemLanguage::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(Device::languageFromLocale(c.locale), c.lang) << c.locale;
}

TEST(Device, SystemLanguageReadsLcAllThenLcMessagesThenLang) {
    // Copies the value, because a later setenv() may invalidate the pointer from getenv(). The
    // bool keeps unset apart from empty, so restore() can unset a variable that was not there.
    auto keep = [](const char* name) {
        const char* v = std::getenv(name);
        return std::pair<std::string, bool>(v ? v : "", v != nullptr);
    };
    auto all = keep("LC_ALL"), messages = keep("LC_MESSAGES"), lang = keep("LANG");
    // An empty LC_ALL counts as not set, so the lookup goes on to LC_MESSAGES.
    setenv("LC_ALL", "", 1);
    setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(Device::systemLanguage(), SystemLanguage::French);
    unsetenv("LC_MESSAGES");
    EXPECT_EQ(Device::systemLanguage(), SystemLanguage::German);
    // LC_ALL outranks LANG, which still asks for German.
    setenv("LC_ALL", "it_IT.UTF-8", 1);
    EXPECT_EQ(Device::systemLanguage(), SystemLanguage::Italian);
    unsetenv("LC_ALL");
    unsetenv("LANG");
    EXPECT_EQ(Device::systemLanguage(), SystemLanguage::Other);
    auto restore = [](const char* name, const std::pair<std::string, bool>& v) {
        if (v.second)
            setenv(name, v.first.c_str(), 1);
        else
            unsetenv(name);
    };
    restore("LC_ALL", all);
    restore("LC_MESSAGES", messages);
    restore("LANG", lang);
}

TEST(Device, VersionTouchQuitAndTheScreensSleepAndCursorHeadless) {
    EXPECT_EQ(Device::version(), MARBLE_VERSION);
    EXPECT_FALSE(Device::version().empty());
    InputFeed::setTouchDevice(true);
    EXPECT_TRUE(Device::isTouchDevice());
    InputFeed::setTouchDevice(false);
    EXPECT_FALSE(Device::isTouchDevice());
    Screen::setSleepAllowed(false);
    EXPECT_FALSE(Screen::sleepAllowed());
    Screen::setCursorVisible(false);
    EXPECT_FALSE(Screen::cursorVisible());
    Screen::setCursorVisible(true);
    EXPECT_TRUE(Screen::cursorVisible());
    Engine::init(EngineConfig{});
    EXPECT_FALSE(Engine::quitRequested());
    // Quitting only raises a flag that Engine reports; the process runs on and can shut the engine
    // down in order.
    Device::quit();
    EXPECT_TRUE(Engine::quitRequested());
    Engine::shutdown();
}

TEST(Reachability, LoopbackServerIsReachableAndAnUnknownHostIsNot) {
    Reachability::resetForTests();
    Reachability::setServerAddress("http://127.0.0.1:8123/mscores/");
    // The test starts no server on this port, so the answer has to rest on the address being
    // loopback.
    EXPECT_TRUE(Reachability::networkReachable());
    // ".invalid" never resolves; the answer comes from the background.
    Reachability::setServerAddress("https://marble-server.invalid/mscores/");
    // The answer may still be "reachable" while the lookup runs, so this polls up to 3000 times 10
    // ms, about 30 seconds, and stops at the first "no".
    for (int i = 0; i < 3000 && Reachability::networkReachable(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(Reachability::networkReachable());
    Reachability::resetForTests();
}

TEST(Reachability, LastRequestFailingForLackOfNetworkMakesItUnreachable) {
    Reachability::resetForTests();
    LoopbackServer server;
    server.server().Get(
        "/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server.start();
    // Kept so that the later request can aim at the port the stopped server has left.
    int port = server.port();
    HttpClient client;
    auto run = [&](const std::string& url) {
        auto r = client.get(url);
        for (int i = 0; i < 4000 && !r.done(); ++i) {
            client.pump();
            if (!r.done()) client.wait(20);
        }
        return r;
    };
    EXPECT_FALSE(run(server.base() + "/ok").failed());
    EXPECT_TRUE(Reachability::networkReachable());
    server.stop();
    // With nobody accepting, the request ends without an HTTP status, and reachability follows
    // that last result.
    EXPECT_TRUE(run("http://127.0.0.1:" + std::to_string(port) + "/ok").isNetworkError());
    EXPECT_FALSE(Reachability::networkReachable());
    // The embedded server on loopback is reachable whatever the last request did.
    Reachability::setServerAddress("http://127.0.0.1:" + std::to_string(port) + "/mscores/");
    EXPECT_TRUE(Reachability::networkReachable());
    Reachability::resetForTests();
}
