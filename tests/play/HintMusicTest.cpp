// The hint panel, the music and its fade, and the camera's final zoom-out.
#include "PlayFixture.h"
#include "platform/assets/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/system/Screen.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "play/HintScript.h"
#include "progress/GameSettings.h"
#include "progress/Notification.h"

using namespace playtest;

namespace {

// The samples are one constant value, since the tests need a clip of a known length and not a
// sound.
std::shared_ptr<AudioClip> tone(float seconds) {
    return AudioClip::fromSamples("Tone", std::vector<int16_t>(size_t(22050 * seconds), 1000), 22050, 1);
}

}  // namespace

// Both helpers look the panel up by name at each call, so they stay valid when a test opens
// another level.
class HintMusic : public PlayTest {
protected:
    HintScript* hint() { return scene().find("Hint")->getComponent<HintScript>(); }
    float hintX() { return scene().find("Hint")->localPosition().x; }
};

// The states run in a ring: 0 idle, 1 waiting, 2 sliding in, 3 in place, 4 sliding out, then 0
// again. Each loop has a step limit, so a stuck state fails the next check instead of hanging.
TEST_F(HintMusic, TheHintWaitsSlidesInStaysAndSlidesOut) {
    GameGlobals::gameHintTitle[0] = "Aim";
    GameGlobals::gameHintDesc[0] = "Drag from the marble.";
    openLevel();
    HintScript* h = hint();
    EXPECT_EQ(h->state, 0);
    const double t0 = now();
    for (int i = 0; i < 200 && h->state == 0; ++i) steps(1);
    EXPECT_EQ(h->state, 1);
    EXPECT_NEAR(now() - t0, 1.0, 0.05);  // showHint one second after the start
    EXPECT_EQ(h->title->text(), "Aim");
    for (int i = 0; i < 500 && h->state == 1; ++i) steps(1);
    // Still counted from t0: one second until showHint and about six more of waiting in state 1
    // before the slide begins.
    EXPECT_NEAR(now() - t0, 7.0, 0.05);
    for (int i = 0; i < 2000 && h->state == 2; ++i) steps(1);
    // The comparison is exact, so the slide has to end on the stored position itself and not
    // merely near it.
    EXPECT_EQ(hintX(), h->onRealPositionX);
    const double shown = now();
    for (int i = 0; i < 1000 && h->state == 3; ++i) steps(1);
    EXPECT_NEAR(now() - shown, 10.0, 0.05);
    for (int i = 0; i < 2000 && h->state == 4; ++i) steps(1);
    EXPECT_EQ(h->state, 0);
    EXPECT_EQ(hintX(), h->offRealPositionX);
}

TEST_F(HintMusic, AHintStillShownWhenTheLevelEndsSlidesOutOfTheResultsWay) {
    GameGlobals::gameHintTitle[0] = "Aim";
    openLevel();
    HintScript* h = hint();
    for (int i = 0; i < 3000 && h->state != 3; ++i) steps(1);
    ASSERT_EQ(h->state, 3);
    ASSERT_TRUE(waitReady());
    marble()->setPosition(Vec3(0, 0.6f, 24));  // into the end piece's pit
    body()->setVelocity(Vec3(0));
    ASSERT_TRUE(runToEndState(2, 200));
    steps(1);
    // The arrival in the end piece sends the panel from 3 to 4 at once, without waiting for the
    // end of its ten-second stay.
    EXPECT_EQ(h->state, 4);
    for (int i = 0; i < 2000 && h->state == 4; ++i) steps(1);
    EXPECT_EQ(h->state, 0);
    EXPECT_EQ(hintX(), h->offRealPositionX);
}

// What slides into view ends up wholly on the screen, on a wide and a narrow one.
TEST_F(HintMusic, PanelsInPlaceAreWhollyOnTheScreen) {
    for (Vec2 size : {Vec2(1280, 720), Vec2(1024, 768)}) {
        SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
        // The size is set before the level opens, so that the panels are laid out for this screen
        // from the start.
        Screen::setSize(int(size.x), int(size.y));
        GameGlobals::gameHintTitle[0] = "Aim";
        openLevel();
        auto onScreen = [&](const char* name) {
            const Rect r = scene().find(name)->getComponent<RectTransform>()->screenRect();
            EXPECT_GE(r.x, 0) << name;
            EXPECT_GE(r.y, 0) << name;
            EXPECT_LE(r.x + r.width, size.x + 0.01f) << name;
            EXPECT_LE(r.y + r.height, size.y + 0.01f) << name;
        };
        auto* note = scene().find("Notification")->getComponent<Notification>();
        note->showNotification("Achievement", "Finish a track", -1);
        HintScript* h = hint();
        // Both panels must be in place at the same moment, as each leaves again by itself; the
        // loop therefore waits for the two states together.
        for (int i = 0; i < 3000 && (h->state != 3 || note->state != NotificationSlide::Shown); ++i) steps(1);
        ASSERT_EQ(h->state, 3);
        ASSERT_EQ(note->state, NotificationSlide::Shown);
        onScreen("Hint");
        onScreen("Notification");
        for (int i = 0; i < 1000 && cc()->cpState != 0; ++i) steps(1);
        ASSERT_EQ(cc()->cpState, 0);
        for (const char* b :
             {"ControlPanel", "MenuButton", "RestartButton", "ExitButton", "AbilityA", "AbilityB"})
            onScreen(b);
    }
}

TEST_F(HintMusic, ARestartShowsTheHintAgainAndAPanelInPlaceStaysLonger) {
    GameGlobals::gameHintTitle[0] = "Aim";
    openLevel();
    HintScript* h = hint();
    for (int i = 0; i < 3000 && h->state != 3; ++i) steps(1);
    ASSERT_EQ(h->state, 3);
    ASSERT_TRUE(waitReady());
    cc()->doRestart();
    // The restart schedules showHint anew, and 51 steps are just enough for its one-second delay
    // to pass. The state goes from 3 back to 1 while the panel keeps its shown position, so it
    // does not slide in a second time.
    steps(51);
    EXPECT_EQ(h->state, 1);
    EXPECT_EQ(hintX(), h->onRealPositionX);  // it waits where it is
}

TEST_F(HintMusic, NoHintWhenDisabledEmptyOrOnTheChallenge) {
    struct Case {
        const char* scene;
        bool enabled;
        const char* title;
        bool challenge;
    } cases[] = {
        {"Track 001", false, "Aim", false}, {"Track 001", true, "", false}, {"Challenge", true, "Aim", true}};
    for (const Case& c : cases) {
        GameSettings::hintsEnabled = c.enabled;
        GameGlobals::gameHintTitle[0] = c.title;
        openLevel(
            c.scene, [](Scene& s) { straightTrack(s); }, c.challenge);
        // The wait has to outlast the one-second delay of showHint, otherwise state 0 would only
        // mean that the hint was not due yet.
        steps(100);
        EXPECT_EQ(hint()->state, 0) << c.scene << " " << c.title;
        EXPECT_FALSE(Log::contains("SHOWHINT"));
        SceneManager::clearRegistry();
    }
}

TEST_F(HintMusic, MusicStartsAtThePistonsTopAndFadesOverAThousandSteps) {
    openLevel();
    // The clip is put in before the piston reaches the top, where the music starts. At 60 s it is
    // long enough that its own end does not get mixed up with the fade.
    cc()->musicTrack->setClip(tone(60));
    EXPECT_FALSE(cc()->musicTrack->isPlaying());
    for (int i = 0; i < 200 && !cc()->musicTrack->isPlaying(); ++i) steps(1);
    EXPECT_TRUE(cc()->musicTrack->isPlaying());
    EXPECT_NEAR(cc()->musicTrack->volume(), 0.4f, 1e-6);
    EXPECT_TRUE(cc()->musicTrack->loop());
    cc()->stopMusic();
    EXPECT_TRUE(cc()->fadeOutMusic);
    int fadeSteps = 0;
    while (cc()->fadeOutMusic && fadeSteps < 2000) steps(1), ++fadeSteps;
    // From a volume of 0.4, a thousand steps come to 0.0004 a step on average. The source must
    // also have stopped by then, not just fallen silent.
    EXPECT_NEAR(fadeSteps, 1000, 2);
    EXPECT_FALSE(cc()->musicTrack->isPlaying());
}

TEST_F(HintMusic, MusicDisabledStartsNothing) {
    GameSettings::musicEnabled = false;
    openLevel();
    cc()->musicTrack->setClip(tone(60));
    ASSERT_TRUE(waitReady());
    steps(20);
    EXPECT_FALSE(cc()->musicTrack->isPlaying());
    // Stopping music that never started must not raise the fade flag, as there is nothing to fade.
    cc()->stopMusic();
    EXPECT_FALSE(cc()->fadeOutMusic);
}

// The pieces reach from x = 0 to x = 40, which puts the centre at 20. The longer side, 40 against
// 10, decides how far the camera goes.
TEST_F(HintMusic, TheZoomOutFramesThePiecesAroundTheCentre) {
    openLevel("Track 001", [](Scene& s) {
        straightTrack(s, 1);
        tile(s, "Tile0W", Vec3(40, 0, 0));
        tile(s, "Tile0W", Vec3(0, 0, 10));
    });
    cc()->startZoomOut();
    GameObject* center = scene().find("Center");
    EXPECT_EQ(cc()->target, center);
    EXPECT_NEAR(center->position().x, 20, 1e-4);
    EXPECT_NEAR(cc()->maxZoomDistance, 60, 1e-4);  // 40 by 10: 1.5 x 40
    EXPECT_NEAR(cc()->heightAboveGround, 15, 1e-4);
    steps(10);
    // The distance grows slowly, to 0.2 after ten steps on its way to 60, while the camera already
    // stands at its full height of 15 above the centre.
    EXPECT_NEAR(cc()->zoomDistance, 0.2f, 1e-4);
    EXPECT_NEAR(cc()->gameObject().position().y - center->position().y, 15, 1e-3);
}
