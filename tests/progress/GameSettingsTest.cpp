/*
 * Checks the parts of GameSettings that need neither a scene nor a preference file: the texts
 * shown for each setting, the table of activation keys, the default resolution and the camera
 * plan. The tests write the static fields directly and then call the getters, which compute their
 * answer from these fields, from GameGlobals::resolutions and from the touch flag of InputFeed.
 * Values outside a table or list are tried as well, because a stored index may not fit the present
 * display.
 */
#include <map>

#include "ProgressFixture.h"

namespace {

using GameSettingsTest = ProgressTest;

TEST_F(GameSettingsTest, ValueTexts) {
    // The position in this list is the stored quality level, from 0 to 5.
    const char* quality[] = {"Very low", "Low", "Medium", "High", "Very High", "Ultra"};
    for (int q = 0; q < 6; ++q) {
        GameSettings::qualityLevel = q;
        EXPECT_EQ(GameSettings::getGameQualityText(), quality[q]);
    }
    struct Case {
        bool on;
        const char *postProcess, *onOff;
    } cases[] = {{true, "Enabled", "On"}, {false, "Disabled", "Off"}};
    for (const Case& c : cases) {
        // The four switches are set together, so each case covers them all. Post-processing reads
        // as Enabled or Disabled, the other three as On or Off.
        GameSettings::postProcessEnabled = GameSettings::musicEnabled = GameSettings::efxEnabled =
            GameSettings::hintsEnabled = c.on;
        EXPECT_EQ(GameSettings::getPostProcessText(), c.postProcess);
        EXPECT_EQ(GameSettings::getMusicText(), c.onOff);
        EXPECT_EQ(GameSettings::getEfxText(), c.onOff);
        EXPECT_EQ(GameSettings::getHintsText(), c.onOff);
    }
}

TEST_F(GameSettingsTest, KeyTable) {
    // The digits follow the keyboard row, 1 to 9 and then 0. Index 9 is therefore the key 0, and
    // the letters start at index 10.
    const std::string keys = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string codes = "1234567890abcdefghijklmnopqrstuvwxyz";
    for (int v = 0; v < 36; ++v) {
        EXPECT_EQ(GameSettings::getAbilityText(v), std::string(1, keys[v])) << v;
        // A key code is the character value of the lower-case key, so index 10 gives 97, the ASCII
        // code of a.
        EXPECT_EQ(GameSettings::getActivationKeyCode(v), codes[v]) << v;
    }
    EXPECT_EQ(GameSettings::getAbilityText(0), "1");
    EXPECT_EQ(GameSettings::getAbilityText(10), "A");
    EXPECT_EQ(GameSettings::getAbilityText(35), "Z");
    EXPECT_EQ(GameSettings::getActivationKeyCode(10), 97);
    // An index outside 0 to 35 gives the text 1 and the key code 32, the ASCII space, and never
    // reads past the table.
    for (int v : {-1, 36, 1000}) {
        EXPECT_EQ(GameSettings::getAbilityText(v), "1") << v;
        EXPECT_EQ(GameSettings::getActivationKeyCode(v), 32) << v;
    }
    GameSettings::abilityAActivation = 9;
    GameSettings::abilityBActivation = 34;
    EXPECT_EQ(GameSettings::getAbilityAText(), "0");
    // Index 34 is letter number 24 counted from zero, which is Y.
    EXPECT_EQ(GameSettings::getAbilityBText(), "Y");
}

TEST_F(GameSettingsTest, ResolutionTextAndFirstChoice) {
    const std::vector<Resolution> three = {{1280, 720, 60}, {1920, 1080, 60}, {2560, 1440, 144}};
    // A desktop starts with the last mode in the list and a phone with the first. An empty list
    // gives -1, so callers have to expect an index that names no mode.
    EXPECT_EQ(GameSettings::defaultResolution(three, false), 2);
    EXPECT_EQ(GameSettings::defaultResolution({three[0], three[1]}, false), 1);
    EXPECT_EQ(GameSettings::defaultResolution(three, true), 0);
    EXPECT_EQ(GameSettings::defaultResolution({}, false), -1);

    GameGlobals::resolutions = three;
    GameSettings::currentResolution = 1;
    EXPECT_EQ(GameSettings::getResolutionText(), "1920x1080 (60)");
    GameSettings::currentResolution = 7;  // stored on a bigger display
    // Asking for the text also corrects the setting: 7 is brought down to the last index, 2, and
    // written back to currentResolution. The getter therefore changes state, and the check below
    // relies on it having run.
    EXPECT_EQ(GameSettings::getResolutionText(), "2560x1440 (144)");
    EXPECT_EQ(GameSettings::currentResolution, 2);
    GameGlobals::resolutions.clear();
    // With no modes there is no last index to fall back to, so the text is empty.
    EXPECT_EQ(GameSettings::getResolutionText(), "");
}

TEST_F(GameSettingsTest, CameraPlanOnDesktopAndPhone) {
    GameGlobals::resolutions = {{1280, 720, 60}, {1920, 1080, 60}};
    GameSettings::postProcessEnabled = true;
    GameSettings::flareLayerEnabled = false;
    GameSettings::qualityLevel = 5;
    GameSettings::currentResolution = 1;
    GameSettings::resolutionChosen = true;  // picked on the settings screen
    GameSettings::CameraPlan desk = GameSettings::planCameraSettings();
    EXPECT_TRUE(desk.postProcess);
    EXPECT_FALSE(desk.lensFlares);
    EXPECT_EQ(desk.qualityLevel, 5);
    // screen is optional, and the next line reads through it, so its presence has to be asserted
    // first.
    ASSERT_TRUE(desk.screen);
    EXPECT_EQ(desk.screen->width, 1920);

    // Two modes make 1 the last valid index. Unlike getResolutionText, the plan does not bring the
    // index into range but leaves the screen out.
    GameSettings::currentResolution = 2;  // beyond this display's list: screen left alone
    EXPECT_FALSE(GameSettings::planCameraSettings().screen);

    InputFeed::setTouchDevice(true);
    GameSettings::CameraPlan phone = GameSettings::planCameraSettings();
    // A phone turns both stored effect settings around, while the quality level is passed on
    // unchanged.
    EXPECT_FALSE(phone.postProcess);
    EXPECT_TRUE(phone.lensFlares);
    EXPECT_EQ(phone.qualityLevel, 5);
}

}  // namespace
