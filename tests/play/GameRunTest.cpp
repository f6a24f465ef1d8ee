// The game as a player runs it, headless, through the script driver: the
// title's Play opens the first unfinished track, a throw finishes it, the end
// panel shows the run, and the next track opens; with the mouse and on touch.
#include <gtest/gtest.h>

#include "app/MarbleRun.h"

using namespace marbletest;

namespace {

const char* kScript = R"(wait-scene Title 30
wait 3
click StartupOK
wait 1
click PlayButton
wait-scene Track 001 30
expect-text LevelName Track 001
wait 3.5
press 640 360
move 640 330
move 640 312
wait 0.2
release 640 312
wait 4
expect-text EL-MovesText 1
expect-text MovesText 1
wait-scene Track 002 60
expect-text LevelName Track 002
)";

class GameRun : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { dir_ = freshDir(std::string("gamerun-") + (*GetParam() ? "touch" : "mouse")); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

}  // namespace

TEST_P(GameRun, PlayFinishesTheFirstTrackAndOpensTheNext) {
    const auto script = writeFile(dir_ / "run.script", kScript);
    const Outcome r = runMarble(std::string("--headless ") + GetParam() + " --data-dir " +
                                (dir_ / "data").string() + " --script " + script.string());
    EXPECT_EQ(r.status, 0) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Input, GameRun, ::testing::Values("", "--touch"),
                         [](const auto& p) { return std::string(*p.param ? "Touch" : "Mouse"); });
