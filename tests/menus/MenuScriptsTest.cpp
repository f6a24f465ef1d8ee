// The menus as a player reaches them: the game run by scripts, headless, with
// its built-in server, restarted on the same data folder.
#include <gtest/gtest.h>

#include "MarbleRun.h"

using namespace marbletest;

namespace {

// Runs the game on written scripts of taps, clicks, keys and expectations, and judges a run by its
// exit status, printing its output on failure. The scripts begin with these steps, which tap the
// intro away and wait for the title. Runs within one test share a data folder, so a second run
// finds what the first one saved.
const std::string kToTitle =
    "wait-scene Intro\n"
    "tap 20 20\n"
    "wait-scene Title\n"
    "wait 1\n";

// Owns a fresh folder for each test, holding the scripts and the game's data, and removes it at
// the end.
class MenuScripts : public ::testing::Test {
protected:
    void SetUp() override { dir_ = freshDir("menus"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    Outcome play(const std::string& script, const std::string& extra = "") {
        // The counter gives each run its own file, play1.script and then play2.script, so a later
        // script does not overwrite an earlier one.
        const auto file = writeFile(dir_ / ("play" + std::to_string(++runs_) + ".script"), script);
        // Fixes the language to US English, whatever the machine uses, because the scripts expect
        // English texts. LC_ALL is emptied because it would otherwise override LANG.
        return runMarble(
            "--headless --data-dir " + (dir_ / "data").string() + " --script " + file.string() + " " + extra,
            "LANG=en_US.UTF-8 LC_ALL=");
    }
    std::filesystem::path dir_;
    int runs_ = 0;
};

}  // namespace

TEST_F(MenuScripts, SettingsAreAppliedAndKeptAcrossARestart) {
    Outcome first = play(kToTitle +
                         "click StartupOK\n"
                         "click BaseButton\nwait-scene Base\n"
                         "click SettingsButton\nwait-scene Settings\nwait 0.3\n"
                         "expect-text qualityValue High\n"
                         "click qualityNext\nexpect-text qualityValue Very High\n"
                         "click musicNext\nexpect-text musicValue Off\n"
                         "click hintsPrev\nexpect-text hintsValue Off\n"
                         "click abilityANext\nexpect-text abilityAValue 3\n"
                         "click langNext\nwait 0.5\nwait-scene Settings\n"
                         "expect-text langValue Español\n"
                         "expect-text SettingsTitle Ajustes\n"
                         "key Escape\nwait-scene Base\n");
    // The restart means something only if the first run got through all its changes, so a failure
    // ends the test here.
    ASSERT_EQ(first.status, 0) << first.output;
    // No StartupOK this time: that click belongs to the first start on a new data folder. Ability
    // B was not touched in the first run and must still read 2.
    Outcome again = play(kToTitle +
                         "click BaseButton\nwait-scene Base\n"
                         "click SettingsButton\nwait-scene Settings\nwait 0.3\n"
                         "expect-text langValue Español\n"
                         "expect-text qualityValue Very High\n"
                         "expect-text musicValue Off\n"
                         "expect-text hintsValue Off\n"
                         "expect-text abilityAValue 3\n"
                         "expect-text abilityBValue 2\n");
    EXPECT_EQ(again.status, 0) << again.output;
}

TEST_F(MenuScripts, TheShopsOpenedInALevelGoBackIntoIt) {
    // Leaves the level twice and returns by a different way each time, by Escape from the
    // abilities and by the back button from the settings. The second trip starts from the level
    // just returned to, so its menu must work again. A new account cannot pay for Ability22, so
    // nothing is bought.
    Outcome r = play(kToTitle +
                     "click StartupOK\n"
                     "click PlayButton\nwait 1\nexpect-scene Track 001\nwait 3\n"
                     "key Escape\nwait 0.5\n"
                     "click MenuAbilities\nwait-scene Abilities\nwait 0.3\n"
                     "click Ability22\nexpect-text infoText Not enough shards\n"
                     "key Escape\nwait 1\nexpect-scene Track 001\nwait 3\n"
                     "key Escape\nwait 0.5\n"
                     "click MenuSettings\nwait-scene Settings\nwait 0.3\n"
                     "click BackButton\nwait 1\nexpect-scene Track 001\n");
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(MenuScripts, LevelSelectionPlaysTheLevelChosenByKeysAndTheList) {
    // Two steps to the right lead from Track 001 to 003, then S5 in the list picks 005. The list
    // stays open after the pick: Escape closes it, and only then does Enter play the level.
    Outcome r = play(kToTitle +
                     "click StartupOK\n"
                     "click TracksButton\nwait-scene LevelSelection\nwait 1\n"
                     "expect-text infoText Track 001\n"
                     "key Right\nkey Right\nwait 0.3\nexpect-text infoText Track 003\n"
                     "click ListButton\nwait 0.3\nclick S5\nwait 0.3\nexpect-text infoText Track 005\n"
                     "key Escape\nwait 0.3\nkey Enter\nwait 1\nexpect-scene Track 005\n");
    EXPECT_EQ(r.status, 0) << r.output;
}
