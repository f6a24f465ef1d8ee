/*
 * Runs the scene made by buildShowcase in two ways. The headless test uses a NullRenderer and
 * checks the log, a raycast and the password mask; the other reads drawn frames back and counts
 * pixels against loose thresholds, so small changes in drawing do not fail it.
 */
#include "RenderFixture.h"
#include "platform/render/NullRenderer.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "samples/Showcase.h"

namespace {
class ShowcaseHeadless : public SceneTest {};
}  // namespace

TEST_F(ShowcaseHeadless, RunsWithoutWarningsAndItsWidgetsAnswer) {
    Engine::addSubsystem(std::make_shared<NullRenderer>());
    Scene& s = open("Showcase", buildShowcase);
    Engine::runFrames(180);
    EXPECT_EQ(Log::countAtLeast(LogLevel::Warning), 0u);
    // The restart button sits at the bottom middle of the screen.
    const auto hits = EventSystem::current()->raycastAll(Vec2(640 - 190, 16 + 43));
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().name(), "RestartButton");
    auto* pass = s.find("PasswordField")->getComponent<InputField>();
    EXPECT_EQ(pass->displayText(), std::string(pass->text().size(), '*'));
}

TEST_F(ScreenshotTest, ShowcaseDrawsTheTrackAndTheInterface) {
    // This first frame is replaced below by one read after 90 steps of 1/60 s, when the scene has
    // run for another 1.5 s.
    auto frame = shoot(buildShowcase);
    Engine::runFrames(90, 1.0 / 60.0);
    frame = renderer_->readFrame();
    // Something bright in the middle (the track) and the top bar's white title.
    int lit = 0;
    for (int y = kHeight / 3; y < 2 * kHeight / 3; ++y)
        for (int x = kWidth / 3; x < 2 * kWidth / 3; ++x) lit += frame->getPixel(x, y).b > 0.5f;
    EXPECT_GT(lit, 200);
    int title = 0;
    // Rows count from the bottom, so the top bar lies at the highest y values.
    for (int y = kHeight - 30; y < kHeight - 5; ++y)
        for (int x = 5; x < 80; ++x) {
            const Color c = frame->getPixel(x, y);
            title += c.r > 0.7f && c.g > 0.7f && c.b > 0.7f;
        }
    EXPECT_GT(title, 8);
}
