// adjustSettings on a real camera of a headless scene.
#include "ProgressFixture.h"
#include "platform/render/Camera.h"
#include "platform/runtime/Engine.h"
#include "platform/render/FlareLayer.h"
#include "platform/core/GameObject.h"
#include "platform/render/PostProcess.h"
#include "platform/render/Quality.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"

namespace {

// A started engine holds one loaded scene whose single camera carries both effect components, and
// each test sets the static GameSettings fields and then lets adjustSettings act on that camera.
// The three pointers do not own anything: the scene builder fills them in, and the scene goes away
// with the engine.
class AdjustSettingsTest : public ProgressTest {
protected:
    void SetUp() override {
        ProgressTest::SetUp();
        Engine::init(EngineConfig{});
        // The display list has to be in place before GameGlobals::init, because init takes it over
        // once and ignores later changes. Index 1 is therefore 1920x1080 and index 2 is 2560x1440
        // in the tests below.
        Screen::setHeadlessResolutions({{1280, 720, 60}, {1920, 1080, 60}, {2560, 1440, 144}});
        GameGlobals::init();
        SceneManager::registerScene("Title", [this](Scene& s) {
            GameObject* cam = s.createObject("Main Camera");
            cam->setTag("MainCamera");
            camera = cam->addComponent<Camera>();
            post = cam->addComponent<PostProcess>();
            flares = cam->addComponent<FlareLayer>();
        });
        SceneManager::loadScene("Title");
        Engine::runFrames(1, 0.0);
    }
    void TearDown() override {
        Engine::shutdown();
        // The registered builder captures this fixture by its this pointer, so it must not outlive
        // the test.
        SceneManager::clearRegistry();
        // The quality level is global and adjustSettings changes it. Putting back a fixed level
        // keeps one test from starting with another's.
        Quality::setLevel(3);
        ProgressTest::TearDown();
    }
    Camera* camera = nullptr;
    PostProcess* post = nullptr;
    FlareLayer* flares = nullptr;
};

TEST_F(AdjustSettingsTest, DesktopFollowsTheSettings) {
    GameSettings::postProcessEnabled = false;
    GameSettings::flareLayerEnabled = false;
    GameSettings::qualityLevel = 1;
    GameSettings::currentResolution = 1;
    GameSettings::resolutionChosen = true;
    GameSettings::adjustSettings(camera);
    EXPECT_FALSE(post->enabled());
    EXPECT_FALSE(flares->enabled());
    EXPECT_EQ(Quality::level(), 1);
    EXPECT_EQ(Screen::currentResolution(), (Resolution{1920, 1080, 60}));
    EXPECT_TRUE(Screen::fullScreen());

    GameSettings::postProcessEnabled = true;
    GameSettings::flareLayerEnabled = true;
    GameSettings::qualityLevel = 5;
    GameSettings::currentResolution = 7;  // beyond this display's list: the screen stays
    // Index 7 lies past the three modes, so only the screen part is skipped: the effects and the
    // quality level still follow the settings, and the mode from the first call remains.
    GameSettings::adjustSettings(camera);
    EXPECT_TRUE(post->enabled());
    EXPECT_TRUE(flares->enabled());
    EXPECT_EQ(Quality::level(), 5);
    EXPECT_EQ(Screen::currentResolution(), (Resolution{1920, 1080, 60}));
}

// The mode a first start picked (the widest) is stored, but a desktop stays in
// its window until the player picks a mode; a phone takes the stored one.
TEST_F(AdjustSettingsTest, ADesktopKeepsItsWindowUntilThePlayerPicksAMode) {
    Screen::setResolution(1280, 720, false);  // the window the game opened
    const Resolution before = Screen::currentResolution();
    GameSettings::currentResolution = 2;
    // With this flag off, the valid index 2 alone is not enough to change a desktop's screen.
    GameSettings::resolutionChosen = false;
    GameSettings::adjustSettings(camera);
    EXPECT_EQ(Screen::currentResolution(), before);
    EXPECT_FALSE(Screen::fullScreen());
    // The plan's screen is optional, and an empty one means that the current mode is left alone.
    EXPECT_FALSE(GameSettings::planCameraSettings().screen);

    InputFeed::setTouchDevice(true);
    // resolutionChosen is still false here, so the phone gets index 2 from the list without asking
    // for a choice by the player.
    EXPECT_EQ(GameSettings::planCameraSettings().screen, (Resolution{2560, 1440, 144}));
    InputFeed::setTouchDevice(false);

    GameSettings::resolutionChosen = true;
    GameSettings::adjustSettings(camera);
    EXPECT_EQ(Screen::currentResolution().width, 2560);
    EXPECT_EQ(Screen::currentResolution().height, 1440);
    EXPECT_TRUE(Screen::fullScreen());
}

TEST_F(AdjustSettingsTest, PhoneKeepsPostProcessingOffAndFlaresOn) {
    InputFeed::setTouchDevice(true);
    // Both effect settings are stored as the opposite of what a phone shall do, so the checks can
    // pass only if the device overrides them. Quality and resolution still follow the settings.
    GameSettings::postProcessEnabled = true;
    GameSettings::flareLayerEnabled = false;
    GameSettings::qualityLevel = 0;
    GameSettings::currentResolution = 0;
    GameSettings::adjustSettings(camera);
    EXPECT_FALSE(post->enabled());
    EXPECT_TRUE(flares->enabled());
    EXPECT_EQ(Quality::level(), 0);
    EXPECT_EQ(Screen::currentResolution(), (Resolution{1280, 720, 60}));
}

TEST_F(AdjustSettingsTest, CameraWithoutEffectsOrNoCameraAtAll) {
    post->gameObject().scene().destroy(post);
    flares->gameObject().scene().destroy(flares);
    // A frame runs between the destroy calls and adjustSettings, which gives the engine its turn
    // to finish the removal. Neither post nor flares may be used from here on.
    Engine::runFrames(1, 0.0);
    GameSettings::qualityLevel = 2;
    GameSettings::adjustSettings(camera);
    // A null camera must be accepted without a crash, just like a camera that lacks both effect
    // components.
    GameSettings::adjustSettings(nullptr);
    EXPECT_EQ(Quality::level(), 2);
}

}  // namespace
