// `marble --script`: commands played through the real input path, with
// FILE:LINE failures and the exit status a test runner can trust.
#include <gtest/gtest.h>

#include "MarbleRun.h"

using namespace marbletest;

namespace {

struct ScriptCase {
    const char* what;
    const char* script;
    int status;
    const char* output;  // must appear in what the game printed ("" for nothing in particular)
};

// Gives each test its own script folder. The folder's name is the same for all tests of one
// process, so the clearing in freshDir and TearDown is what keeps one test's files from the next.
class ScriptDriverTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = freshDir("script"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Writes the script and plays it in the Showcase scene. The value of extra replaces the
    // default, so a caller passing other options also drops --headless and gets a window. Calls
    // within one test overwrite test.script but share the data folder, and the fixed file name is
    // what the expected failure messages start with.
    Outcome play(const std::string& script, const std::string& extra = "--headless") {
        const auto file = writeFile(dir_ / "test.script", script);
        return runMarble(extra + " --scene Showcase --data-dir " + (dir_ / "data").string() + " --script " +
                         file.string());
    }
    std::filesystem::path dir_;
};

}  // namespace

TEST_F(ScriptDriverTest, EveryCommandPlaysAndFailuresNameTheLine) {
    const ScriptCase cases[] = {
        {"a script that runs to its end", "# comment\n\nwait-scene Showcase\nexpect-scene Showcase\nwait 0.2\n",
         0, ""},
        {"pointer, keys and text", "wait-scene Showcase\nclick RestartButton\ntap 10 10\ndrag 100 100 300 200 0.2\n"
                                   "key Tab\nkey Shift+Tab\nkey Escape\nquit\nexpect-scene Nowhere\n",
         0, ""},
        {"typing into a field", "wait-scene Showcase\nclick NicknameField\nkey End\ntype xy\nkey Backspace\n"
                                "expect-text NicknameField Zoë Müllerx\n",
         0, ""},
        {"a text that differs", "wait-scene Showcase\n\nexpect-text LevelName Track 002\n", 1,
         "test.script:3: expected \"LevelName\" to show \"Track 002\", found \"Track 001\""},
        {"a widget that is not there", "wait-scene Showcase\nclick NoSuchButton\n", 1,
         "test.script:2: expected a widget \"NoSuchButton\" to click, found no widget named \"NoSuchButton\""},
        {"a widget under another", "wait-scene Showcase\nclick LevelName\n", 1,
         "test.script:2: expected \"LevelName\" under the pointer at"},
        {"a widget that takes no clicks", "wait-scene Showcase\nclick TimerPanel\n", 1,
         "test.script:2: expected \"TimerPanel\" to be clickable, found a widget that takes no clicks"},
        {"a scene that does not come", "wait-scene Nowhere 0.5\n", 1,
         "test.script:1: expected the scene \"Nowhere\" within 0.5 s, found \"Showcase\""},
        {"the wrong scene", "wait-scene Showcase\nexpect-scene Title\n", 1,
         "test.script:2: expected the scene \"Title\", found \"Showcase\""},
        {"a screenshot without a window", "wait-scene Showcase\nscreenshot x.png\n", 1,
         "test.script:2: screenshot needs a window"},
        {"an unknown command", "wait 1\njump 3\n", 1, "test.script:2: unknown command 'jump'"},
        {"a bad number", "wait soon\n", 1, "test.script:1: wait needs a number of seconds"},
        {"a bad key", "key Hyper\n", 1, "test.script:1: key needs a key name, not 'Hyper'"},
    };
    for (const auto& c : cases) {
        const Outcome r = play(c.script);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.output;
        // An empty expected text is found at position 0, so cases without a particular message
        // pass here and rest on the status alone.
        EXPECT_NE(r.output.find(c.output), std::string::npos) << c.what << "\n" << r.output;
    }
}

TEST_F(ScriptDriverTest, OutOfFramesBeforeTheEndIsAFailure) {
    const auto file = writeFile(dir_ / "long.script", "wait 5\n");
    const Outcome r = runMarble("--headless --frames 10 --scene Showcase --data-dir " + (dir_ / "data").string() +
                                " --script " + file.string());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("long.script:1: the run ended after 10 frames"), std::string::npos) << r.output;
}

TEST_F(ScriptDriverTest, MissingScriptFileIsReported) {
    const Outcome r = runMarble("--headless --data-dir " + (dir_ / "data").string() + " --script " +
                                (dir_ / "none.script").string());
    // An unreadable script ends with 1, like a failed script, and not with the 2 that a bad
    // command line gives.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("cannot read the script"), std::string::npos) << r.output;
}

// The same script in a window and on a touch screen, with a real frame saved.
TEST_F(ScriptDriverTest, WindowAndTouchRunsTakeScreenshots) {
    // Without a display no window can open, so the test is reported as skipped instead of failed.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the suite runs under Xvfb)";
    for (const char* mode : {"", "--touch"}) {
        // The mode becomes part of the file name, giving shot.png and shot--touch.png, so the
        // second run cannot pass on the first one's picture.
        const auto shot = dir_ / (std::string("shot") + mode + ".png");
        const Outcome r = play("wait-scene Showcase\nclick MenuButton\nscreenshot " + shot.string() + "\n",
                               std::string(mode) + " --size 480x270");
        EXPECT_EQ(r.status, 0) << mode << "\n" << r.output;
        const std::string png = readFile(shot);
        // Stops the test on a missing or tiny file, since readFile gives an empty string for one
        // that cannot be opened and substr(1, 3) would throw on it.
        ASSERT_GT(png.size(), 1000u) << mode;
        // A PNG starts with the byte 0x89, so the readable letters begin at index 1.
        EXPECT_EQ(png.substr(1, 3), "PNG");
    }
}
