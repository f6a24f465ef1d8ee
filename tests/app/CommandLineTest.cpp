// The marble program as a user starts it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
    int status;
    std::string output;  // stdout and stderr together
};

// The command goes through the shell popen starts, so args is split and unquoted there, and 2>&1
// folds stderr into the one pipe that is read. A status of -1 means there is no exit code to
// report: the pipe could not be opened or the program did not exit by itself.
Outcome marble(const std::string& args) {
    const std::string cmd = std::string(MARBLE_BINARY_DIR) + "/marble " + args + " 2>&1";
    Outcome r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    // Drain the pipe to its end before pclose: a program still writing to a full pipe would wait
    // for a reader.
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    const int st = pclose(p);
    // The wait status packs the exit code together with other bits; a run ended by a signal has no
    // exit code and stays at -1.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Clears the folder but does not create it, so a run given this path starts without one. The
// process id in the name keeps test processes running at the same time apart.
std::filesystem::path tempDir(const std::string& name) {
    auto d = std::filesystem::temp_directory_path() / ("marble-app-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(d);
    return d;
}

}  // namespace

TEST(CommandLine, HelpAndVersionExitZero) {
    Outcome help = marble("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* opt : {"--headless", "--frames", "--scene", "--data-dir", "--log", "--touch", "--screenshot", "--server"})
        EXPECT_NE(help.output.find(opt), std::string::npos) << opt;
    Outcome version = marble("--version");
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can match only at the very start, so this asks whether the output
    // begins with the word.
    EXPECT_EQ(version.output.rfind("marble ", 0), 0u);
}

TEST(CommandLine, BadCommandLinesPrintOneErrorLineAndTheUsageThenExit2) {
    const struct {
        const char* args;
        const char* error;
    } cases[] = {
        {"--bogus", "marble: unknown option '--bogus'"},
        {"--frames", "marble: --frames needs a value"},
        {"--frames ten", "marble: --frames needs a whole number of frames, not 'ten'"},
        {"--frames -3", "marble: --frames needs a whole number of frames, not '-3'"},
        {"--screenshot x.png", "marble: --screenshot needs --frames N"},
        {"--server a,b,c", "marble: --server takes at most two addresses"},
    };
    for (const auto& c : cases) {
        Outcome r = marble(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        std::istringstream lines(r.output);
        std::string first, second;
        std::getline(lines, first);
        std::getline(lines, second);
        // The whole first line must match, while the usage line below is held only to its
        // beginning.
        EXPECT_EQ(first, c.error) << c.args;
        EXPECT_EQ(second.rfind("usage: marble", 0), 0u) << c.args;
    }
}

TEST(CommandLine, HeadlessRunOfAFixedNumberOfFramesLogsAndExitsZero) {
    const auto dir = tempDir("run");
    Outcome r = marble("--headless --frames 240 --scene Sandbox --data-dir " + dir.string());
    EXPECT_EQ(r.status, 0) << r.output;
    std::ifstream log(dir / "marble.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("Scene loaded: Sandbox"), std::string::npos);
    EXPECT_NE(text.str().find("GOAL"), std::string::npos);  // the marble rolled into the goal
    // With no server configured the game runs its own, with its database in the data folder.
    EXPECT_NE(text.str().find("Game server: built in, on port"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "marble-server.db"));
    std::filesystem::remove_all(dir);

    // The folder was removed just above, so this run starts from nothing too; it is removed again
    // afterwards in case the refused run left files.
    Outcome unknown = marble("--headless --frames 1 --scene Nowhere --data-dir " + dir.string());
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.output.find("marble: there is no scene named 'Nowhere'"), std::string::npos);
    std::filesystem::remove_all(dir);
}
