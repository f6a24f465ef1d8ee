/*
 * Checks where the server addresses come from and which ones are accepted. ServerConfig::load
 * takes a data folder and a list of command-line addresses: the list wins over server.json, and
 * with neither it returns nothing. Both tests work on a temporary Folder that its destructor
 * removes.
 */
#include "online/ServerConfig.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {
// The path depends only on the process id, so both tests use the same one in turn and rely on the
// destructor to leave nothing behind.
struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("marble-server-config-" + std::to_string(getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }
    // The temporary stream closes at the end of the statement, so the text is on file before load
    // reads it. A second write replaces the first.
    void write(const std::string& text) { std::ofstream(path / "server.json") << text; }
};
}  // namespace

TEST(ServerConfig, AddressesComeFromTheCommandLineThenTheDataFolder) {
    Folder f;
    EXPECT_FALSE(ServerConfig::load(f.path.string(), {}));  // nothing: the built-in server

    f.write(R"({"primary": "https://scores.example.org", "secondary": "https://www.example.org"})");
    auto fromFile = ServerConfig::load(f.path.string(), {});
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->primary, "https://scores.example.org");
    EXPECT_EQ(fromFile->secondary, "https://www.example.org");

    auto fromCli = ServerConfig::load(f.path.string(), {"http://127.0.0.1:8080"});
    ASSERT_TRUE(fromCli);
    EXPECT_EQ(fromCli->primary, "http://127.0.0.1:8080");
    EXPECT_EQ(fromCli->secondary, "http://127.0.0.1:8080");  // one address serves both

    f.write("{ not json");
    // Cleared first, so that the errors counted below come from this load.
    Log::clearLines();
    EXPECT_FALSE(ServerConfig::load(f.path.string(), {}));
    EXPECT_GE(Log::countAtLeast(LogLevel::Error), 1u);
}

TEST(ServerConfig, OnlyHttpsOrLoopbackHttpIsTaken) {
    const struct {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://scores.example.org", true},   {"http://127.0.0.1:9000", true},
        {"http://localhost:9000/base", true},   {"http://[::1]:9000", true},
        {"http://scores.example.org", false},   {"http://127.0.0.1.example.org", false},
        {"ftp://scores.example.org", false},    {"scores.example.org", false},
        {"https://", false},
    };
    // 127.0.0.1.example.org begins like loopback but names another host, so comparing prefixes
    // would not be enough.
    for (const auto& c : cases) EXPECT_EQ(ServerConfig::acceptable(c.url), c.ok) << c.url;
    Folder f;
    EXPECT_FALSE(ServerConfig::load(f.path.string(), {"http://scores.example.org"}));
}
