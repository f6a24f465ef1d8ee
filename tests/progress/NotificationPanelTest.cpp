// The notification panel in a headless level scene, fed by the queue the way
// the level controller feeds it.
#include "ProgressFixture.h"
#include "platform/ui/Canvas.h"
#include "platform/runtime/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/assets/Resources.h"
#include "platform/ui/SafeArea.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/ui/Text.h"
#include "platform/assets/Texture.h"
#include "platform/core/Time.h"
#include "progress/Notification.h"

namespace {

// Pops the next record into the panel once it is free, as the level controller does.
class Feeder : public Component {
public:
    Notification* panel = nullptr;
    // The count is checked before popping because popNot() gives -1 on an empty queue, which must
    // not index notArray. While the panel is busy the record stays queued until a later physics
    // step.
    void fixedUpdate() override {
        if (Notifications::notCount() >= 1 && panel && panel->isComplete()) {
            const notData& n = Notifications::notArray[Notifications::popNot()];
            panel->showNotification(n.title, n.description, n.achievementNum);
        }
    }
};

class NotificationPanelTest : public ProgressTest {
protected:
    void SetUp() override {
        ProgressTest::SetUp();
        Engine::init(EngineConfig{});
        titleStartFreshAccount();
    }
    // Undoes SetUp() in reverse: the engine stops, then the registry drops the scene builder that
    // captured this fixture, and the progress state is reset last.
    void TearDown() override {
        Engine::shutdown();
        SceneManager::clearRegistry();
        ProgressTest::TearDown();
    }
    // Builds the level afresh and points panel at the new instance, so pointers from an earlier
    // panel must not be kept. The one frame of zero length brings up the scene without popping the
    // record queued at the level start.
    void openLevel() {
        SceneManager::registerScene("Track 002", [this](Scene& s) {
            RectTransform* safe = ui::createSafeArea(ui::createCanvas(s, ui::defaultCanvasDef()));
            NotificationPanelDef def = defaultNotificationPanelDef();
            def.offPositionX = 300;
            def.onPositionX = -200;
            panel = createNotificationPanel(&safe->gameObject(), def);
            Notifications::postNotifications();  // the level start
            s.createObject("Controller")->addComponent<Feeder>()->panel = panel;
        });
        SceneManager::loadScene("Track 002");
        Engine::runFrames(1, 0.0);
    }
    // Runs physics steps until `done` or `seconds` of game time pass; returns the time taken.
    float runUntil(const std::function<bool()>& done, float seconds) {
        // The condition is tested before each step, so one that already holds takes no time.
        // Running out of time is not reported as a failure; callers must check the state
        // afterwards.
        const float t0 = Time::time();
        for (int i = 0; i < static_cast<int>(seconds / Time::kFixedDeltaTime) && !done(); ++i)
            Engine::runStepFrames(1);
        return Time::time() - t0;
    }
    std::string titleText() const { return panel->title ? panel->title->text() : "<no title>"; }
    std::string descriptionText() const { return panel->description ? panel->description->text() : "<none>"; }
    Notification* panel = nullptr;
};

TEST_F(NotificationPanelTest, AchievementSlidesInAndIsGrantedWhenOut) {
    auto emblem = Texture::solid(Color(0, 0, 1));
    Resources::registerTexture("Emblems/Emblem-000", emblem);
    GameGlobals::setLevelStatus(0);  // level 1 was completed
    openLevel();
    // The safe area spans the 1280 x 720 canvas: its right edge is at x = 640.
    EXPECT_EQ(panel->offRealPositionX, 940);
    EXPECT_EQ(panel->onRealPositionX, 440);
    EXPECT_EQ(panel->gameObject().localPosition().x, 940);

    Engine::runStepFrames(1);
    ASSERT_EQ(panel->state, NotificationSlide::Waiting);
    EXPECT_EQ(panel->achievementCode, 0);
    EXPECT_EQ(titleText(), expectedText(0, 338));
    EXPECT_EQ(descriptionText(), expectedText(0, 111));
    EXPECT_EQ(panel->icon->texture(), emblem);

    // The panel stays at its off position for about 2 seconds before it moves; the margin allows
    // for whole physics steps.
    const float waited = runUntil([&] { return panel->state == NotificationSlide::SlidingIn; }, 5);
    EXPECT_NEAR(waited, 2.0f, 0.05f);
    EXPECT_EQ(panel->gameObject().localPosition().x, 940);
    runUntil([&] { return panel->state == NotificationSlide::Shown; }, 60);
    EXPECT_EQ(panel->gameObject().localPosition().x, 440);
    // Reaching the on position grants nothing yet; the flag is set once the slide out has ended.
    EXPECT_FALSE(GameGlobals::achievementDone(0));

    const float shown = runUntil([&] { return panel->state == NotificationSlide::SlidingOut; }, 20);
    EXPECT_NEAR(shown, 8.0f, 0.05f);
    runUntil([&] { return panel->isComplete(); }, 60);
    EXPECT_EQ(panel->gameObject().localPosition().x, 940);
    EXPECT_TRUE(GameGlobals::achievementDone(0));
    // Achievement c is character c of the 60: code 0 turns the first into '1' and leaves 59 zeros.
    EXPECT_EQ(GameGlobals::achievementStatus, "1" + std::string(59, '0'));
}

TEST_F(NotificationPanelTest, LeavingEarlyGrantsNothingAndTheNextLevelQueuesAgain) {
    GameGlobals::setLevelStatus(0);
    openLevel();
    runUntil([&] { return panel->state == NotificationSlide::Shown; }, 60);
    openLevel();  // the player went on before the panel slid out
    EXPECT_FALSE(GameGlobals::achievementDone(0));
    // Code 0 was not granted, so the new level start queues it once more.
    EXPECT_EQ(Notifications::notCount(), 1);
    Engine::runStepFrames(1);
    EXPECT_EQ(panel->achievementCode, 0);
}

TEST_F(NotificationPanelTest, RecordsFollowOneAnotherAndMessagesGrantNothing) {
    openLevel();
    // No rule is met on a fresh account, so these two are the records the feeder takes, in this
    // order.
    Notifications::pushNot("Achievement Complete!", "Die for the first time!", 44);
    Notifications::pushNot("Note", "Just a message", -1);
    Engine::runStepFrames(1);
    EXPECT_EQ(panel->achievementCode, 44);
    panel->hideNotification();  // straight to the slide out
    runUntil([&] { return panel->isComplete(); }, 60);
    // Cutting the display short still grants code 44, because the grant hangs on the end of the
    // slide out.
    EXPECT_TRUE(GameGlobals::achievementDone(44));
    // runUntil() stops as soon as the panel is free, so one more step is needed for the feeder to
    // pop the message.
    Engine::runStepFrames(1);
    EXPECT_EQ(panel->achievementCode, -1);
    EXPECT_EQ(descriptionText(), "Just a message");
    // Code 44 is set by now, so the status is compared with its own earlier value and not with
    // zeros.
    const std::string before = GameGlobals::achievementStatus;
    runUntil([&] { return panel->isComplete(); }, 60);
    EXPECT_EQ(GameGlobals::achievementStatus, before);
}

}  // namespace
