// loadSettings and saveSettings against the device's preference file: the
// first run stores the defaults, a later run of the game reads them back.
#include "ProgressFixture.h"
#include "platform/input/Input.h"

namespace {

// Each test works with a preference file in its own temporary folder, so none finds settings
// stored by another. Opening a second store on the same path plays the part of a later start of
// the game.
class GameSettingsStoreTest : public ProgressTest {
protected:
    void useDisplay(std::vector<Resolution> modes) {
        // The modes must be set first, since GameGlobals::init copies them and loadSettings picks
        // its default from that copy.
        Screen::setHeadlessResolutions(modes);
        GameGlobals::init();
    }
    TempFolder folder_;
    // This member must stay below folder_. Members are initialised in the order they are declared,
    // and the path is made from the folder.
    const std::string path_ = folder_.file("prefs");
};

const std::vector<Resolution> kThreeModes = {{1280, 720, 60}, {1920, 1080, 60}, {2560, 1440, 60}};

TEST_F(GameSettingsStoreTest, FirstRunStoresTheDefaults) {
    useDisplay(kThreeModes);
    TavoLocalize::languageSelected = TavoLocalize::French;
    {
        // The inner block ends the store's life before the file is opened again, so the checks
        // below see what reached the file and not what the first store held in memory.
        PreferenceStore store(path_);
        GameSettings::loadSettings(store);
    }
    PreferenceStore reopened(path_);  // what is on disk
    // Language 3 is the French set above, and resolution 2 is the last of the three modes.
    // resolutionChosen is stored as 0 because the default was picked for the player, and a desktop
    // then keeps its window.
    const std::pair<const char*, int> expected[] = {
        {"currentLanguage", 3},    {"qualityLevel", 3},       {"currentResolution", 2},
        {"abilityAActivation", 0}, {"abilityBActivation", 1}, {"postProcessEnabled", 0},
        {"efxEnabled", 1},         {"musicEnabled", 1},       {"hintsEnabled", 1},
        {"resolutionChosen", 0},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_TRUE(reopened.hasKey(key)) << key;
        // The fallback -99 is none of the expected values, so a missing key cannot pass as a
        // match.
        EXPECT_EQ(reopened.getInt(key, -99), value) << key;
    }
    EXPECT_EQ(GameSettings::currentResolution, 2);
    EXPECT_EQ(GameSettings::getResolutionText(), "2560x1440 (60)");
}

TEST_F(GameSettingsStoreTest, FirstResolutionByDevice) {
    struct Case {
        std::vector<Resolution> modes;
        bool phone;
        int stored;
    } cases[] = {
        {kThreeModes, false, 2},
        {{kThreeModes[0], kThreeModes[1]}, false, 1},
        {kThreeModes, true, 0},
    };
    int run = 0;
    for (const Case& c : cases) {
        // The boot is repeated for each case because GameGlobals::init takes the display list only
        // once. Without a fresh start, the second case would still see the three modes of the
        // first.
        bootSynthetic();
        InputFeed::setTouchDevice(c.phone);
        useDisplay(c.modes);
        // A new file for each case makes every load a first run. With a shared file, the later
        // cases would read the value stored by the first one.
        PreferenceStore store(folder_.file("prefs-" + std::to_string(++run)));
        GameSettings::loadSettings(store);
        EXPECT_EQ(store.getInt("currentResolution", -99), c.stored) << c.modes.size() << " phone " << c.phone;
    }
}

TEST_F(GameSettingsStoreTest, LaterRunReadsTheStoredValues) {
    useDisplay(kThreeModes);
    {
        PreferenceStore store(path_);
        GameSettings::loadSettings(store);  // first run
        // Every value set here differs from the default that the first run stored, so a setting
        // that was not saved or not read back shows up below.
        GameSettings::qualityLevel = 5;
        GameSettings::postProcessEnabled = true;
        GameSettings::currentResolution = 1;
        GameSettings::resolutionChosen = true;
        GameSettings::musicEnabled = false;
        GameSettings::efxEnabled = false;
        GameSettings::abilityAActivation = 10;
        GameSettings::abilityBActivation = 34;
        GameSettings::hintsEnabled = false;
        GameSettings::saveSettings(store);  // leaving the settings screen
    }
    // This clears the values in memory, so what the second load yields must come from the file.
    GameSettings::resetForTests();  // the next start of the game
    PreferenceStore store(path_);
    GameSettings::loadSettings(store);
    EXPECT_EQ(GameSettings::qualityLevel, 5);
    EXPECT_TRUE(GameSettings::postProcessEnabled);
    EXPECT_EQ(GameSettings::currentResolution, 1);
    EXPECT_TRUE(GameSettings::resolutionChosen);
    EXPECT_FALSE(GameSettings::musicEnabled);
    EXPECT_FALSE(GameSettings::efxEnabled);
    EXPECT_EQ(GameSettings::abilityAActivation, 10);
    EXPECT_EQ(GameSettings::abilityBActivation, 34);
    EXPECT_FALSE(GameSettings::hintsEnabled);
    // It is true because the reset gives it that default, not because the file says so.
    EXPECT_TRUE(GameSettings::flareLayerEnabled);  // never stored
    EXPECT_EQ(GameSettings::getAbilityAText(), "A");
}

TEST_F(GameSettingsStoreTest, SharedStoreOfTheRunningGame) {
    PreferenceStore::resetShared();
    PreferenceStore::setSharedPath(path_, PreferenceStore::Options{true});
    useDisplay(kThreeModes);
    GameSettings::loadSettings();
    GameSettings::hintsEnabled = false;
    GameSettings::saveSettings();
    // Dropping the shared store and setting its path again imitates a restart: the next load has
    // to open the file anew.
    PreferenceStore::resetShared();
    GameSettings::resetForTests();
    PreferenceStore::setSharedPath(path_, PreferenceStore::Options{true});
    GameSettings::loadSettings();
    EXPECT_FALSE(GameSettings::hintsEnabled);
    EXPECT_EQ(GameSettings::currentResolution, 2);
    // The shared store outlives a test, so it is dropped here and does not keep pointing into this
    // test's folder.
    PreferenceStore::resetShared();
}

}  // namespace
