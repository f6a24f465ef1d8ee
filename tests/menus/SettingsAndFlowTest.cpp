// The settings screen (every option applied at once, stored on Back and on a
// language change), the hub, and where Back and the account rule lead.
#include "MenuFixture.h"
#include "online/AbilitiesCamera.h"
#include "online/BaseCamera.h"
#include "online/MenuCommon.h"
#include "online/SettingsCamera.h"
#include "platform/assets/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PostProcess.h"
#include "platform/render/Quality.h"
#include "progress/EmblemsCollection.h"

using namespace menutest;

// Drives the menu scenes through the fixture's open, press and key helpers, then compares what the
// labels show with what GameSettings, GameGlobals and the preference store hold. Those statics are
// the shared state: a test sets them before it opens a screen, and the screen changes them as its
// buttons are pressed. A press that leaves a screen takes effect later, so frames are run before
// the scene name is read. The Settings tests stay on one screen and its stored values, and the
// Flow tests follow the way from scene to scene.
class Settings : public MenuTest {
protected:
    PreferenceStore& prefs() { return PreferenceStore::shared(); }
};

TEST_F(Settings, QualityWrapsBothWaysAndIsAppliedAtOnce) {
    // Levels run from 0 to 5, so starting at 5 makes a single step wrap to 0, and the step back
    // from 0 wraps to 5.
    GameSettings::qualityLevel = 5;
    open("Settings");
    EXPECT_EQ(text("qualityValue"), "Ultra");
    press("qualityNext");
    EXPECT_EQ(GameSettings::qualityLevel, 0);
    // GameSettings holds the choice and Quality the level in force. Comparing both catches a
    // button that changes the number without applying it.
    EXPECT_EQ(Quality::level(), 0);
    EXPECT_EQ(text("qualityValue"), "Very low");
    press("qualityPrev");
    EXPECT_EQ(GameSettings::qualityLevel, 5);
    EXPECT_EQ(Quality::level(), 5);
}

TEST_F(Settings, PostProcessingResolutionAndTheSwitchesApplyAtOnce) {
    // The setting is an index into this list, so Screen and GameGlobals are given the same two
    // modes in the same order. From index 1, next wraps to 0 (1280x720) and prev wraps back to 1
    // (1920x1080).
    Screen::setHeadlessResolutions({{1280, 720, 60}, {1920, 1080, 60}});
    GameGlobals::resolutions = {{1280, 720, 60}, {1920, 1080, 60}};
    GameSettings::currentResolution = 1;
    open("Settings");
    // This pointer is used again after the press, which works only because this option leaves the
    // scene loaded. A language change does not.
    auto* post = find("Main Camera")->getComponent<PostProcess>();
    EXPECT_FALSE(post->enabled());
    press("postProcessNext");
    EXPECT_TRUE(post->enabled());
    EXPECT_EQ(text("postProcessValue"), "Enabled");
    press("resolutionNext");
    EXPECT_EQ(GameSettings::currentResolution, 0);
    EXPECT_EQ(Screen::currentResolution().width, 1280);
    press("resolutionPrev");
    EXPECT_EQ(GameSettings::currentResolution, 1);
    EXPECT_EQ(text("resolutionValue"), "1920x1080 (60)");
    EXPECT_EQ(Screen::currentResolution().width, 1920);
    struct Toggle {
        const char* button;
        const char* value;
        bool* setting;
    };
    // Each row points at the setting itself, so the loop can read it before and after the press.
    // With two states either arrow flips the value, which is why efx can use Prev.
    const Toggle toggles[] = {{"musicNext", "musicValue", &GameSettings::musicEnabled},
                              {"efxPrev", "efxValue", &GameSettings::efxEnabled},
                              {"hintsNext", "hintsValue", &GameSettings::hintsEnabled}};
    for (const Toggle& t : toggles) {
        // A switch that started off would be turned on by the press, so the row stops here if that
        // is not so.
        ASSERT_TRUE(*t.setting);
        press(t.button);
        EXPECT_FALSE(*t.setting) << t.button;
        EXPECT_EQ(text(t.value), "Off") << t.button;
    }
    // Back stores them.
    press("BackButton");
    frames(1);
    EXPECT_EQ(sceneName(), "Base");
    // Booleans are stored as the ints 0 and 1.
    EXPECT_EQ(prefs().getInt("postProcessEnabled"), 1);
    EXPECT_EQ(prefs().getInt("currentResolution"), 1);
    EXPECT_EQ(prefs().getInt("musicEnabled"), 0);
    EXPECT_EQ(prefs().getInt("efxEnabled"), 0);
    EXPECT_EQ(prefs().getInt("hintsEnabled"), 0);
}

// A press moves one step within 0 to 34, wraps at the ends, and takes one more step if it lands on
// the other ability's key. From A 4 and B 5, next meets 5 and goes on to 6; from B 2 with A at 3,
// prev reaches 1 directly.
TEST_F(Settings, TheTwoAbilityKeysNeverShareAKey) {
    struct Case {
        int a, b;
        const char* button;
        int wantA, wantB;
    };
    const Case cases[] = {
        {34, 0, "abilityANext", 1, 0},    // past the end, then past B's key
        {0, 34, "abilityAPrev", 33, 34},  // before the start, then past B's key
        {4, 5, "abilityANext", 6, 5},    {3, 2, "abilityBPrev", 3, 1},
        {7, 34, "abilityBNext", 7, 0},  // Z (35) is never offered
    };
    for (const Case& c : cases) {
        GameSettings::abilityAActivation = c.a;
        GameSettings::abilityBActivation = c.b;
        open("Settings");
        press(c.button);
        EXPECT_EQ(GameSettings::abilityAActivation, c.wantA) << c.button << " from " << c.a << "," << c.b;
        EXPECT_EQ(GameSettings::abilityBActivation, c.wantB) << c.button << " from " << c.a << "," << c.b;
        EXPECT_EQ(text("abilityAValue"), GameSettings::getAbilityText(c.wantA));
    }
    // Keys taken in play follow the setting.
    EXPECT_EQ(GameSettings::getActivationKeyCode(GameSettings::abilityBActivation), '1');
}

TEST_F(Settings, ALanguageChangeReloadsTheScreenAndIsStored) {
    // Italian is 4 and English 0, the same numbers expectedText takes, so next wraps from the last
    // language to the first.
    TavoLocalize::languageSelected = TavoLocalize::Italian;
    open("Settings");
    EXPECT_EQ(text("SettingsTitle"), expectedText(4, 54));
    press("langNext");
    // The scene keeps its name through the reload, so sceneName cannot show that it happened. The
    // frames must be run before the new title is read.
    frames(2);
    EXPECT_EQ(sceneName(), "Settings");
    EXPECT_EQ(TavoLocalize::languageSelected, TavoLocalize::English);
    EXPECT_EQ(text("SettingsTitle"), expectedText(0, 54));
    EXPECT_EQ(text("langValue"), "English");
    // Emblem and ability texts live in static collections outside the scene, so a reload of the
    // screen alone would leave them in the old language.
    EXPECT_EQ(EmblemsCollection::get(60)->description, expectedText(0, 171));
    EXPECT_EQ(AbilityCollection::get(0)->name, expectedText(0, 93));
    EXPECT_EQ(prefs().getInt("currentLanguage"), 0);
    press("langPrev");
    frames(2);
    EXPECT_EQ(TavoLocalize::languageSelected, TavoLocalize::Italian);
    EXPECT_EQ(text("SettingsTitle"), expectedText(4, 54));
    EXPECT_EQ(AbilityCollection::get(0)->name, expectedText(4, 93));
    EXPECT_EQ(prefs().getInt("currentLanguage"), 4);
}

TEST_F(Settings, CreditsKeepAChangeInMemoryWithoutStoringIt) {
    // Saving first puts a 1 in the store, so the last check shows an old value left alone, not a
    // missing one.
    GameSettings::saveSettings();
    open("Settings");
    press("musicNext");
    press("CreditsButton");
    frames(1);
    EXPECT_EQ(sceneName(), "Credits");
    EXPECT_FALSE(GameSettings::musicEnabled);
    EXPECT_EQ(prefs().getInt("musicEnabled"), 1);
}

TEST_F(Settings, OnAPhoneOnlyThePhoneOptionsShow) {
    InputFeed::setTouchDevice(true);
    open("Settings");
    for (const char* hidden :
         {"postProcessValue", "resolutionValue", "abilityAValue", "abilityBValue", "qualityValue"})
        EXPECT_FALSE(find(hidden)) << hidden;
    EXPECT_EQ(text("qualityValueM"), "High");
    press("musicNextM");
    EXPECT_EQ(text("musicValueM"), "Off");
    // The counter runs on the phone canvas, four times a second.
    run(1.1);
    // atoi gives 0 for a label without digits, so the first check also catches an empty counter. A
    // count over a quarter of a second is multiplied by 4: 15 frames would show as 60.
    const int fps = std::atoi(text("FPSValueM").c_str());
    EXPECT_GT(fps, 0);
    EXPECT_EQ(fps % 4, 0);
}

class Flow : public MenuTest {};

TEST_F(Flow, BackLeadsIntoTheLevelTheScreenWasOpenedFrom) {
    for (const char* screen : {"MarbleSelection", "Abilities", "Emblems", "Settings"}) {
        GameGlobals::calledFromLevel = true;
        // Level numbers count from 0 and track scenes from 1, with three digits: 6 leads to "Track
        // 007".
        GameGlobals::calledFromLevelNumber = 6;
        open(screen);
        key(Key::Escape);
        EXPECT_EQ(sceneName(), "Track 007") << screen;
        EXPECT_FALSE(GameGlobals::calledFromLevel) << screen;
        // The flag was cleared by the first way back and is not set again, so this second opening
        // must lead to the hub.
        open(screen);
        press("BackButton");
        frames(1);
        EXPECT_EQ(sceneName(), "Base") << screen;
    }
}

TEST_F(Flow, BackFromAScreenOpenedInTheChallengeGoesBackIntoIt) {
    SceneManager::registerScene("Challenge", [](Scene& s) { s.createObject("Level"); });
    GameGlobals::calledFromLevel = true;
    // -1 stands for the challenge, which has no track number.
    GameGlobals::calledFromLevelNumber = -1;
    open("Settings");
    press("BackButton");
    frames(1);
    EXPECT_EQ(sceneName(), "Challenge");
    EXPECT_FALSE(GameGlobals::calledFromLevel);
}

TEST_F(Flow, TheHubShowsTheEquipmentAndAsksForAnAccount) {
    GameGlobals::playerCash = 1234567;
    open("Base");
    EXPECT_EQ(text("playerCash"), "1.234.567");
    auto* base = controller<BaseCamera>();
    // Materials 0 to 8 belong to the nine abilities, and 9 is the one for an empty slot.
    EXPECT_EQ(base->abilityA->sharedMaterial(), base->abilityMaterials[9]);
    EXPECT_EQ(base->abilityB->sharedMaterial(), base->abilityMaterials[9]);
    GameGlobals::abilityA = 7;
    open("Base");
    // Opening the hub again builds a new scene, so the controller has to be fetched again.
    base = controller<BaseCamera>();
    EXPECT_EQ(base->abilityA->sharedMaterial(), base->abilityMaterials[7]);

    GameGlobals::loggedIn = false;
    for (const char* b : {"MarblesButton", "AbilitiesButton", "EmblemsButton"}) {
        open("Base");
        press(b);
        frames(1);
        EXPECT_EQ(sceneName(), "AccountCreation") << b;
    }
    // The trailing underscore keeps this table from hiding the fixture's open, which the loop
    // calls.
    const std::pair<const char*, const char*> open_[] = {{"SettingsButton", "Settings"},
                                                         {"CreditsButton", "Credits"}};
    for (auto [b, to] : open_) {
        open("Base");
        press(b);
        frames(1);
        EXPECT_EQ(sceneName(), to) << b;
    }
}

TEST_F(Flow, WithoutTheBootTheHubGoesToTheTitleAndTheShopsToTheBoot) {
    SceneManager::registerScene("Intro", [](Scene& s) { s.createObject("Boot"); });
    // The flag stays false for the whole test: the Intro registered here only creates an object
    // and does not set it.
    TavoLocalize::initialized = false;
    SceneManager::loadScene("Base");
    frames(3);
    EXPECT_EQ(sceneName(), "Title");
    for (const char* screen : {"MarbleSelection", "Abilities", "Emblems", "Settings", "LevelSelection"}) {
        SceneManager::loadScene(screen);
        frames(3);
        EXPECT_EQ(sceneName(), "Intro") << screen;
    }
}

TEST_F(Flow, TabEnterAndTheArrowsWorkTheButtons) {
    open("Base");
    key(Key::Tab);
    key(Key::Tab);  // the second button
    key(Key::Return);
    frames(1);
    EXPECT_EQ(sceneName(), "Abilities");
    // Owned abilities are equipped by Enter without a question. Ability 1 is only passed on the
    // way: the grid has three columns, so Right goes from 0 to 1 and Down from 1 to 4.
    for (int k : {0, 1, 4}) AbilityCollection::get(k)->purchased = true;
    key(Key::Tab);  // the first of the grid
    key(Key::Right);
    key(Key::Down);
    key(Key::Return);  // Ability22: ability 4
    EXPECT_EQ(GameGlobals::abilityA, 4);
    key(Key::Up);
    key(Key::Left);
    key(Key::Return);  // Ability11: ability 0
    EXPECT_EQ(GameGlobals::abilityB, 0);
    key(Key::Escape);
    EXPECT_EQ(sceneName(), "Base");
}
