// marble-level as authors run it: exit statuses and what it prints.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

struct ToolRun {
    int status = -1;
    std::string out;
};

ToolRun tool(const std::string& args) {
    const std::string cmd = std::string(MARBLE_BINARY_DIR) + "/marble-level " + args + " 2>&1";
    ToolRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int s = pclose(p);
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return r;
}

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("marble-level-tool-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string file(const std::string& name, const std::string& text) {
        const auto p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return "'" + p.string() + "'";
    }
    std::filesystem::path dir_;
};

const char* kLevel =
    "Start (1),0,0,0,0,0,0,1,1,1\n"
    "Tile2W (4),0,0,4,0,0,0,1,1,1\n"
    "Shard (2),0,0,4,0,0,0,1,1,1,30\n"
    "End (1),0,0,8,0,0,0,1,1,1\n"
    "Artefatto,0,0,4,0,0,0,1,1,1\n";

TEST_F(ToolTest, CheckCountsThePiecesAndTheirKinds) {
    const ToolRun r = tool("check " + file("a.txt", kLevel) + " --kinds");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("a.txt: 5 pieces"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Tile2W"), std::string::npos) << r.out;
}

// Over several texts, how many use each kind; the rare and the unused marked,
// an unstable tile counted as its own kind though it is built as a plain tile.
TEST_F(ToolTest, CheckSumsTheKindsOverTexts) {
    const std::string a = file("a.txt", kLevel);
    const std::string b = file("b.txt",
                               "Start (1),0,0,0,0,0,0,1,1,1\nTileInstable (1),0,0,4,0,0,0,1,1,1\n"
                               "Tile2W (1),0,0,8,0,0,0,1,1,1\nEnd (1),0,0,12,0,0,0,1,1,1\n");
    const std::string c = file("c.txt", kLevel);
    const ToolRun r = tool("check " + a + " " + b + " " + c + " --kinds");
    EXPECT_EQ(r.status, 0) << r.out;
    const size_t summary = r.out.find("kinds over 3 texts");
    ASSERT_NE(summary, std::string::npos) << r.out;
    const std::string tail = r.out.substr(summary);
    auto row = [&](const std::string& kind) {
        const size_t at = tail.find("  " + kind + " ");
        return at == std::string::npos ? std::string() : tail.substr(at, tail.find('\n', at) - at);
    };
    EXPECT_NE(row("Tile2W").find(" 3"), std::string::npos) << tail;
    EXPECT_NE(row("Shard").find("2  under-used"), std::string::npos) << tail;
    EXPECT_EQ(row("Tile2W").find("under-used"), std::string::npos) << tail;
    EXPECT_NE(row("TileInstable").find("1  under-used"), std::string::npos) << tail;
    EXPECT_NE(row("HoveringTile").find("0  unused"), std::string::npos) << tail;
    EXPECT_EQ(row("Tile0W").find(" 1"), std::string::npos) << "an unstable tile is not a plain one: " << tail;
}

TEST_F(ToolTest, CheckNamesEveryFaultByFileAndLineAndFails) {
    const std::string bad =
        file("bad.txt", "Start,0,0,0,0,0,0,1,1,1\nTile0W,1,x,0,0,0,0,1,1,1\nShard,0,0,0,0,0,0,1,1,1\n");
    const std::string good = file("good.txt", kLevel);
    const ToolRun r = tool("check " + bad + " " + good);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("bad.txt:2: field 2 (position) is not a number"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("bad.txt:3: Shard needs 11 fields"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("good.txt: 5 pieces"), std::string::npos) << r.out;
    EXPECT_EQ(tool("check " + file("noend.txt", "Start,0,0,0,0,0,0,1,1,1\n")).status, 1);
}

TEST_F(ToolTest, ExportWritesThePiecesUnderTheirTemplateNames) {
    const ToolRun r = tool("export " + file("a.txt", kLevel));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Tile2W,0,0,4,0,0,0,1,1,1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Shard,0,0,4,0,0,0,1,1,1,30\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Tile2W (4)"), std::string::npos);
}

TEST_F(ToolTest, ReplayJudgesBySolutionAndGoldLimit) {
    const ToolRun own = tool("replay 1");
    EXPECT_EQ(own.status, 0) << own.out;
    EXPECT_NE(own.out.find("Track 001: finished in 1 moves"), std::string::npos) << own.out;
    // Two soft taps finish level 1 too, but its gold limit is one throw.
    const ToolRun miss = tool("replay 1 " + file("s.txt", "1 180\n"));
    EXPECT_EQ(miss.status, 1) << miss.out;
    EXPECT_NE(miss.out.find("not finished"), std::string::npos) << miss.out;
    EXPECT_EQ(tool("replay 1 " + file("bad.txt", "lots 0\n")).status, 2);
}

// Each throw made again with its neighbours: a hard throw down a straight
// lane into the end finishes whatever the drag's last pixels; a soft one that
// stops short on the open lane stops elsewhere when dragged shorter or longer.
TEST_F(ToolTest, ToleranceCountsTheNeighboursOfEachThrowThatDoTheSame) {
    const std::string level = file("lane.txt",
                                   "Start (1),0,0,0,0,0,0,1,1,1\nTile2W (1),0,0,4,0,0,0,1,1,1\n"
                                   "Tile2W (2),0,0,8,0,0,0,1,1,1\nTile2W (3),0,0,12,0,0,0,1,1,1\n"
                                   "End (1),0,0,16,0,0,0,1,1,1\n");
    const ToolRun r =
        tool("tolerance " + level + " " + file("s.txt", "4 0\n60 0\n") + " --level 50 -j 2 --drag 3");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("throw 1 (4 0): rests; "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("throw 2 (60 0): finishes; 8 of 8 neighbours do the same"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("the least forgiving throw is 1: "), std::string::npos) << r.out;
    EXPECT_EQ(tool("tolerance " + level + " " + file("bad.txt", "lots 0\n") + " --level 50").status, 2);
}

TEST_F(ToolTest, BadCommandLinesShowTheUsage) {
    for (const char* args :
         {"", "frobnicate", "check", "export", "shot 1", "replay", "check --frob x", "solve", "solve 1 -j 0",
          "solve 1 --budget x", "solve 1 --frob", "tolerance", "tolerance 1 --drag 0", "tolerance 1 2 3"}) {
        const ToolRun r = tool(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.out.find("usage: marble-level"), std::string::npos) << args;
    }
}

// Small tracks the solver has never seen: it finishes each within the throws
// it was designed for, and what it prints is a solution replay finishes. Played as level 50, whose
// gold limit is far above these.
TEST_F(ToolTest, SolveFinishesSmallTracksAndPrintsSolutionsThatReplay) {
    struct Case {
        const char* name;
        const char* text;
        size_t moves;
    } cases[] = {
        {"straight", "Start (1),0,0,0,0,0,0,1,1,1\nTile2W (1),0,0,4,0,0,0,1,1,1\nEnd (1),0,0,8,0,0,0,1,1,1\n",
         1},
        {"corner",
         "Start (1),0,0,0,0,0,0,1,1,1\nTile2W (1),0,0,4,0,0,0,1,1,1\nTileCornerW (1),0,0,8,0,0,0,1,1,1\n"
         "TileObstacle1 (1),4,0,8,0,90,0,1,1,1\nTile2W (2),8,0,8,0,90,0,1,1,1\nEnd (1),12,0,8,0,90,0,1,1,1\n",
         2},
        // Open tiles: a marble thrown hard rolls off the edge.
        {"open",
         "Start (1),0,0,0,0,0,0,1,1,1\nTile0W (1),0,0,4,0,0,0,1,1,1\nTile0W (2),0,0,8,0,0,0,1,1,1\n"
         "Tile0W (3),4,0,8,0,90,0,1,1,1\nTile0W (4),8,0,8,0,90,0,1,1,1\nEnd (1),12,0,8,0,90,0,1,1,1\n",
         3},
    };
    for (const Case& c : cases) {
        const std::string level = file(std::string(c.name) + ".txt", c.text);
        const ToolRun solved = tool("solve " + level + " --level 50 -j 2 --budget 300 --quiet");
        ASSERT_EQ(solved.status, 0) << c.name << ": " << solved.out;
        size_t throws = 0;
        std::string solution;
        std::istringstream lines(solved.out);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line[0] != '#') ++throws, solution += line + "\n";
        EXPECT_GE(throws, 1u) << c.name << ": " << solved.out;
        EXPECT_LE(throws, c.moves) << c.name << ": " << solved.out;
        const ToolRun replayed = tool("replay " + level + " " + file("s.txt", solution) + " --level 50");
        EXPECT_EQ(replayed.status, 0) << c.name << ": " << replayed.out;
        EXPECT_NE(replayed.out.find("finished in " + std::to_string(throws) + " moves"), std::string::npos)
            << replayed.out;
    }
}

// An end out of reach: the budget ends the search, and the throws to the rest
// nearest the end are printed as the best so far.
TEST_F(ToolTest, SolveWithinItsBudgetPrintsTheBestSoFar) {
    const std::string level = file("island.txt",
                                   "Start (1),0,0,0,0,0,0,1,1,1\nTile2W (1),0,0,4,0,0,0,1,1,1\n"
                                   "TileCornerW (1),0,0,8,0,0,0,1,1,1\nEnd (1),0,0,60,0,0,0,1,1,1\n");
    const std::string partial = file("partial.txt", "");
    const ToolRun r = tool("solve " + level + " --level 50 -j 2 --budget 4 --quiet --partial " + partial);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("not finished"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("partial"), std::string::npos) << r.out;
    // Nothing in what it prints reads as a throw: the partial throws are comments.
    std::istringstream lines(r.out);
    size_t partialThrows = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.empty() || line[0] == '#') << line;
        if (line.rfind("# partial: ", 0) == 0) ++partialThrows;
    }
    // The partial file replays: every throw is made and the marble stays on.
    ASSERT_GE(partialThrows, 1u) << r.out;
    const ToolRun replayed = tool("replay " + level + " " + partial + " --level 50");
    EXPECT_EQ(replayed.status, 1) << replayed.out;
    EXPECT_NE(replayed.out.find("all " + std::to_string(partialThrows) + " throws made"), std::string::npos)
        << replayed.out;
}

// Ctrl-C ends a search as its budget does: the best so far is printed, and
// no worker is left running (they sit in process groups of their own, where
// the terminal's signal does not reach them).
TEST_F(ToolTest, SolveStoppedByInterruptPrintsTheBestSoFarAndLeavesNoWorker) {
    const std::string level = file("interrupted.txt",
                                   "Start (1),0,0,0,0,0,0,1,1,1\nTile2W (1),0,0,4,0,0,0,1,1,1\n"
                                   "TileCornerW (1),0,0,8,0,0,0,1,1,1\nEnd (1),0,0,60,0,0,0,1,1,1\n");
    const std::string path = level.substr(1, level.size() - 2);
    const std::string out = (dir_ / "out.txt").string();
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen(out.c_str(), "w", stdout);
        const std::string exe = std::string(MARBLE_BINARY_DIR) + "/marble-level";
        execl(exe.c_str(), exe.c_str(), "solve", path.c_str(), "--level", "50", "-j", "2", "--budget", "300",
              "--quiet", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Workers that share the level's path on their command line. Processes
    // come and go while the scan runs, so any that vanish are passed over.
    auto workers = [&] {
        int n = 0;
        std::error_code ec;
        for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos || name == std::to_string(pid))
                continue;
            std::string cmdline;
            if (FILE* f = std::fopen((it->path() / "cmdline").c_str(), "rb")) {
                char buf[4096];
                size_t got;
                while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) cmdline.append(buf, got);
                std::fclose(f);
            }
            if (cmdline.find(path) != std::string::npos) ++n;
        }
        return n;
    };
    for (int k = 0; k < 100 && workers() == 0; ++k) ::usleep(50'000);
    EXPECT_GT(workers(), 0);
    ::kill(pid, SIGINT);
    int status = 0;
    for (int k = 0; k < 600 && ::waitpid(pid, &status, WNOHANG) == 0; ++k) ::usleep(50'000);
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the solver went on after Ctrl-C";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream f(out);
    const std::string printed((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(printed.find("not finished (stopped)"), std::string::npos) << printed;
    for (int k = 0; k < 40 && workers() > 0; ++k) ::usleep(50'000);
    EXPECT_EQ(workers(), 0);
}

// A long track solved in sections: the search goes on from the rest the
// given throws reach, and the solution it prints holds them first.
TEST_F(ToolTest, SolveGoesOnAfterGivenThrows) {
    const std::string level = file("sections.txt",
                                   "Start (1),0,0,0,0,0,0,1,1,1\nTile2W (1),0,0,4,0,0,0,1,1,1\n"
                                   "TileCornerW (1),0,0,8,0,0,0,1,1,1\nTile2W (2),4,0,8,0,90,0,1,1,1\n"
                                   "End (1),8,0,8,0,90,0,1,1,1\n");
    const std::string first = file("first.txt", "# into the corner\n30 0\n");
    const ToolRun solved = tool("solve " + level + " --level 50 -j 2 --budget 300 --quiet --after " + first);
    ASSERT_EQ(solved.status, 0) << solved.out;
    std::vector<std::string> throws;
    std::istringstream lines(solved.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#') throws.push_back(line);
    ASSERT_GE(throws.size(), 2u) << solved.out;
    EXPECT_EQ(throws[0], "30 0") << solved.out;
    std::string solution;
    for (const std::string& t : throws) solution += t + "\n";
    const ToolRun replayed = tool("replay " + level + " " + file("s.txt", solution) + " --level 50");
    EXPECT_EQ(replayed.status, 0) << replayed.out;
}

}  // namespace
