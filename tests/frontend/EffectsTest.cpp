// The effects' rules: fade curves, fade-outs, the zooming state machines, the
// splash timing, the credits' scroll and tap, the scrolling text's cut.
#include <cmath>

#include "FrontendFixture.h"
#include "frontend/CreditsCamera.h"
#include "frontend/Effects.h"
#include "frontend/KeyCurve.h"
#include "frontend/PreludeCamera.h"
#include "frontend/SceneFlow.h"
#include "frontend/TextScrollBox.h"
#include "level/LevelDescription.h"
#include "level/TavoLevels.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Texture.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

// Runs the screens' timed effects on a headless engine and checks them at chosen moments. Most
// tests build a scene through open, keep pointers to its components, advance it by physics steps
// or frames, then read the state, alpha, scale or active scene. A scene that an effect is to open
// is registered beforehand with an empty builder, so the change shows in the active scene's name.
// Step counts assume fifty physics steps a second. The curve, text cut and colour picker rules are
// called directly, without an engine.
TEST(FadeCurves, FromBlackAndToBlackThroughTheMiddleKey) {
    const KeyCurve in = FadeCameraScript::defaultFadeIn();
    const KeyCurve out = FadeCameraScript::defaultFadeOut();
    const struct { float t, in, out; } keys[] = {{0, 1, 0}, {2.5f, 0.5f, 0.5f}, {5, 0, 1}, {7, 0, 1}};
    for (const auto& k : keys) {
        EXPECT_NEAR(in.evaluate(k.t), k.in, 1e-5f) << k.t;
        EXPECT_NEAR(out.evaluate(k.t), k.out, 1e-5f) << k.t;
    }
    // The middle key's slope: -0.8 alpha per second there.
    EXPECT_NEAR((in.evaluate(2.51f) - in.evaluate(2.49f)) / 0.02f, -0.8f, 0.01f);
    // A straight line over the five seconds would rise by 0.2 a second; the middle is four times
    // as steep.
    EXPECT_NEAR((out.evaluate(2.51f) - out.evaluate(2.49f)) / 0.02f, 0.8f, 0.01f);
}

TEST_F(FrontendTest, AFadeOutHoldsTheScreenBlack) {
    FadeCameraScript* f = nullptr;
    open("S", [&](Scene& s) { f = s.createObject("Fade")->addComponent<FadeCameraScript>(); });
    // Six seconds of frames, a second more than the curve lasts.
    Engine::runFrames(60 * 6);
    EXPECT_TRUE(f->_done);  // the fade-in ended
    f->startFadeOut();
    Engine::runFrames(60 * 8);
    // Eight seconds outlast the curve too, but a fade-out does not report itself done: it stays at
    // full alpha until told otherwise.
    EXPECT_FALSE(f->_done);
    EXPECT_FLOAT_EQ(f->_alpha, 1.0f);
    f->RedoFadeIn();
    // No frame has run since the call, so this is what the call itself leaves: still black, and
    // set to fade in.
    EXPECT_FLOAT_EQ(f->_alpha, 1.0f);
    EXPECT_TRUE(f->fadeIn);
}

TEST_F(FrontendTest, AFadeoutImageWaitsThenFadesInAHundredSteps) {
    FadeoutImage* f = nullptr;
    Image* img = nullptr;
    open("S", [&](Scene& s) {
        GameObject* o = s.createObject("F");
        img = o->addComponent<Image>();
        f = o->addComponent<FadeoutImage>();
        f->me = img;
        f->initialWait = 1;
    });
    // The wait of one second is 50 steps, so after 40 the picture is untouched.
    steps(40);
    EXPECT_FLOAT_EQ(img->color().a, 1.0f);
    EXPECT_TRUE(img->enabled());
    // At step 100 about half of the hundred fade steps are done, which puts alpha near 0.5; the
    // bound of 0.8 leaves room for a step more or less.
    steps(60);
    EXPECT_LT(img->color().a, 0.8f);
    f->doFadeout(false);  // hidden, but the countdown goes on and ends disabled
    EXPECT_FALSE(img->enabled());
    // 220 steps in all, well past the 50 of waiting and the 100 of fading.
    steps(120);
    EXPECT_EQ(f->state, 3);
    EXPECT_FALSE(img->enabled());
    EXPECT_FLOAT_EQ(img->color().a, 1.0f);  // ready for a later start
}

TEST_F(FrontendTest, AZoomingIconStartedAgainStaysFullSizeForAFreshDelay) {
    ZoomingIcon* z = nullptr;
    Image* img = nullptr;
    open("S", [&](Scene& s) {
        GameObject* o = s.createObject("Icon");
        img = o->addComponent<Image>();
        z = o->addComponent<ZoomingIcon>();
        z->me = img;
        z->alphaStep = 0.1f;
        z->delay = 1;
    });
    // Nothing shows before startZoom: the image is off and its scale is zero.
    EXPECT_FALSE(img->enabled());
    EXPECT_FLOAT_EQ(img->gameObject().localScale().x, 0.0f);
    z->startZoom();
    steps(17);  // 1.57 / 0.1 steps to full size
    EXPECT_EQ(z->state, 2);
    // The full size is kept as measured because it is not exactly 1: the scale is 1 - cos(phase),
    // and at 1.5 that is about 0.93.
    const float full = img->gameObject().localScale().x;
    EXPECT_NEAR(full, 1 - std::cos(1.5f), 0.01f);  // the last phase below 1.57
    // 40 steps stay within the delay of one second, which is 50 steps.
    steps(40);
    z->startZoom();  // again while shown: the phase is not reset
    steps(1);
    EXPECT_GE(img->gameObject().localScale().x, full - 0.01f);
    // That makes 86 steps since full size. The first delay would have run out at 50, so an icon
    // still shown proves that the restart renewed it.
    steps(45);
    EXPECT_TRUE(img->enabled());  // a fresh delay from the restart
    // 76 steps after the restart cover the renewed delay of 50 and the way back to hidden.
    steps(30);
    EXPECT_EQ(z->state, 0);
    EXPECT_FALSE(img->enabled());
}

TEST_F(FrontendTest, AZoomingTextGrowsStaysThreeSecondsAndFades) {
    ZoomingText* z = nullptr;
    Text* t = nullptr;
    open("S", [&](Scene& s) {
        GameObject* o = s.createObject("Title");
        t = o->addComponent<Text>("Track 001");
        z = o->addComponent<ZoomingText>();
        z->me = t;
        z->speed = 0.05f;
    });
    // Unlike the icon, the text needs no call to start: it is already growing after the one frame
    // that open runs.
    EXPECT_EQ(z->state, 1);
    steps(33);
    EXPECT_EQ(z->state, 3);
    EXPECT_NEAR(t->gameObject().localScale().x, 1.0f, 0.01f);
    // Three seconds are 150 steps; one more carries it into the fade.
    steps(151);
    EXPECT_EQ(z->state, 4);
    steps(110);
    EXPECT_EQ(z->state, 5);
    EXPECT_FALSE(t->enabled());
}

TEST_F(FrontendTest, TheSplashHoldsEachPictureItsDelayThenOpensTheTitle) {
    SceneManager::registerScene("Title", [](Scene&) {});
    PreludeCamera* p = nullptr;
    open("Intro", [&](Scene& s) {
        p = s.createObject("Main Camera")->addComponent<PreludeCamera>();
        for (int i = 0; i < 2; ++i)
            p->images.push_back(s.createObject("Splash" + std::to_string(i))->addComponent<Image>());
        p->delays = {1, 3};
        p->englishFileObject = "STR001 Play\n";
        p->englishFile = s.createObject("EnglishFile")->addComponent<Text>();
    });
    // The language table is ready after the first frame, long before the title is opened.
    EXPECT_TRUE(TavoLocalize::initialized);
    // 2 + 1 + 1 for the first picture, 2 + 3 + 1 for the second: ten seconds.
    Engine::runFrames(60 * 9 + 30);
    // Half a second before the ten are up the splash is still there; the next 60 frames cross that
    // mark.
    EXPECT_EQ(SceneManager::activeScene().name(), "Intro");
    Engine::runFrames(60);
    EXPECT_EQ(SceneManager::activeScene().name(), "Title");
}

// The boot stores every level text, split into lines, in level order; what a
// store held before it is gone, and a missing text leaves its level empty.
TEST_F(FrontendTest, TheBootStoresTheLevelTexts) {
    SceneManager::registerScene("Title", [](Scene&) {});
    // Puts a text in the store before the boot, so that the test can tell replacing the store from
    // adding to it.
    TavoLevels::initialize();
    TavoLevels::setLevel(7, "Start,0,0\n");
    open("Intro", [&](Scene& s) {
        auto* p = s.createObject("Main Camera")->addComponent<PreludeCamera>();
        // One slot per level, all empty; the two filled below are the first and the last.
        p->levelData.assign(TavoLevels::maxLevels, "");
        p->levelData[0] = "Start,0,0\n\nEnd,0,5\n";
        p->levelData[99] = "Start,1,1\n";
    });
    ASSERT_EQ(TavoLevels::SDF.size(), 100u);
    // The blank line in the middle is kept, and the newline at the end gives one more empty entry:
    // three newlines, four lines.
    EXPECT_EQ(TavoLevels::lines(0), (std::vector<std::string>{"Start,0,0", "", "End,0,5", ""}));
    // text takes a level number counted from 1, so 100 reads slot 99, while lines(0) above reads
    // slot 0.
    EXPECT_EQ(TavoLevels::text(100), "Start,1,1\n");
    EXPECT_TRUE(TavoLevels::lines(7).empty());

    // The game's own boot scene reads the texts of the assets.
    const std::string root = Resources::root();
    // The root is shared by the whole process, so the old value is kept and put back at the end of
    // the test.
    Resources::setRoot(std::string(MARBLE_BINARY_DIR) + "/assets");
    // Emptied so that what is read below can come from the second boot alone.
    TavoLevels::SDF.clear();
    open("Intro2", buildIntroScene);
    const auto first = Resources::loadText(TavoLevels::resourcePath(0));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(TavoLevels::lines(0), LevelText::splitLines(*first));
    // Without this, the comparison above would also pass with two empty lists.
    EXPECT_FALSE(TavoLevels::lines(0).empty());
    Resources::setRoot(root);
    TavoLevels::SDF.clear();
}

TEST_F(FrontendTest, ATapDuringTheSplashOpensTheTitleAtOnce) {
    SceneManager::registerScene("Title", [](Scene&) {});
    open("Intro", [&](Scene& s) {
        auto* p = s.createObject("Main Camera")->addComponent<PreludeCamera>();
        p->images.push_back(s.createObject("Splash")->addComponent<Image>());
        p->delays = {5};
    });
    // 20 frames are a third of a second, far inside the five seconds of the picture, so the tap
    // must be what ends it.
    Engine::runFrames(20);
    InputFeed::touch(0, TouchPhase::Began, Vec2(10, 10));
    Engine::runFrames(1);
    EXPECT_EQ(SceneManager::activeScene().name(), "Title");
}

TEST_F(FrontendTest, TheCreditsRiseAUnitAStepAndATapReturnsToSettings) {
    SceneManager::registerScene("Settings", [](Scene&) {});
    CreditsCamera* c = nullptr;
    GameObject* column = nullptr;
    open("Credits", [&](Scene& s) {
        c = s.createObject("Main Camera")->addComponent<CreditsCamera>();
        column = s.createObject("Credits");
        c->credits = column;
    });
    EXPECT_FLOAT_EQ(c->endPosY, 720 + 4200);
    steps(100);
    // The tolerance admits 98 to 100, so it does not matter whether the very first step already
    // moves the column.
    EXPECT_NEAR(column->localPosition().y, 99, 1.01f);
    // On a device without touch the mouse button counts as the tap.
    InputFeed::mouseButton(0, true);
    Engine::runFrames(1);
    EXPECT_EQ(SceneManager::activeScene().name(), "Settings");
}

TEST_F(FrontendTest, TheTextScrollerClimbsThenOpensTheTitle) {
    SceneManager::registerScene("Title", [](Scene&) {});
    TextScroller* t = nullptr;
    open("S", [&](Scene& s) {
        t = s.createObject("Scroll")->addComponent<TextScroller>();
        t->startY = 0, t->endY = 10, t->stepY = 1;
    });
    steps(5);
    EXPECT_FLOAT_EQ(t->gameObject().localPosition().y, 5);
    // Eleven steps in all: at one unit a step the climb has reached its end at 10.
    steps(6);
    EXPECT_EQ(SceneManager::activeScene().name(), "Title");
}

TEST(TextScrollBoxCut, AMessageOver64KiBEndsWithAnEllipsisOnALetterBoundary) {
    EXPECT_EQ(TextScrollBox::capped("short"), "short");
    // A text of exactly the limit comes back whole; the cut begins one byte later.
    const std::string exact(TextScrollBox::kMaxBytes, 'a');
    EXPECT_EQ(TextScrollBox::capped(exact), exact);
    // The ellipsis takes 3 of the 65536 bytes and leaves 65533, an odd number. A plain cut there
    // would split a two-byte letter, so the text has to end a byte earlier.
    std::string accents;
    while (accents.size() < 70000) accents += "\xC3\xA9";  // é, two bytes each
    const std::string cut = TextScrollBox::capped(accents);
    EXPECT_LE(cut.size(), TextScrollBox::kMaxBytes);
    EXPECT_EQ(cut.substr(cut.size() - 3), "\xE2\x80\xA6");
    EXPECT_EQ((cut.size() - 3) % 2, 0u);  // no half letter before the ellipsis
}

TEST_F(FrontendTest, ALongMessageScrollsThroughEveryLine) {
    TextScrollBox* box = nullptr;
    open("S", [&](Scene& s) {
        GameObject* o = s.createObject("Box");
        o->addComponent<RectTransform>()->place(Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(300, 120));
        box = o->addComponent<TextScrollBox>();
        GameObject* v = s.createObject("View", o);
        v->addComponent<RectTransform>()->place(Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(300, 120));
        Text* t = v->addComponent<Text>("", 18);
        box->view = t;
    });
    std::string msg;
    for (int i = 0; i < 40; ++i) msg += "Line " + std::to_string(i) + "\n";
    msg += "The end";
    box->setText(msg);
    // 40 numbered lines, each with its newline, and the last one without.
    EXPECT_EQ(box->lineCount(), 41);
    // A lower bound, since the exact count depends on the font's line height.
    EXPECT_GE(box->visibleLines(), 3);
    // Far past the end: the scroll stops where the last page is still full, not where the last
    // line stands alone. Below, -5 stops at 0 in the same way.
    box->scrollBy(1000);
    EXPECT_EQ(box->firstLine(), 41 - box->visibleLines());
    EXPECT_NE(box->view->text().find("The end"), std::string::npos);
    box->scrollTo(-5);
    EXPECT_EQ(box->firstLine(), 0);
    // rfind with position 0 looks at the very start and nowhere else, so this asks whether the
    // view begins with the first line.
    EXPECT_EQ(box->view->text().rfind("Line 0", 0), 0u);
}

TEST(ColorPickerRule, ReadsThePixelUnderThePointerWithItsOffset) {
    ColorPicker_Material picker;
    auto tex = std::make_shared<Texture>(256, 256, 4, "Picker");
    // Worked through for the pointer at (20, 50.5): column 20 - 10 + 8 = 18, and floor(50.5 - 20 +
    // 8) = 38 counted down from the height gives row 218.
    tex->setPixel(18, 256 - 38, Color(1, 0, 0, 1));
    picker.colorPickerTexture = tex;
    picker.guiTextureX = 10, picker.guiTextureY = 20;
    // Column x - 10 + 8, row height - floor(y - 20 + 8).
    EXPECT_EQ(picker.pick(20, 50.5f), Color(1, 0, 0, 1));
}

TEST_F(FrontendTest, TheBackdropCameraGlidesToItsTargetAndCircles) {
    // Calls orbitStep once in each physics step, so that steps(n) moves the camera exactly n
    // times.
    class Orbit : public MenuCamera {
    public:
        void fixedUpdate() override { orbitStep(); }
    };
    Orbit* c = nullptr;
    GameObject* target = nullptr;
    open("S", [&](Scene& s) {
        target = s.createObject("Target");
        target->setPosition(Vec3(10, 0, 0));
        c = s.createObject("Camera")->addComponent<Orbit>();
        c->target = target;
        c->oscillating = false;
        c->camMotionSpeed = 2;
        c->distanceFromTarget = 5;
        c->heightAboveGround = 1;
        // With no turning the heading stays 0, and the camera has one fixed place to settle at.
        c->orbitingAngleDelta = 0;
    });
    steps(1);
    // At a camMotionSpeed of 2 a step covers half of the way left, here 5 of 10. After 31 steps
    // the rest is far below the tolerance used next.
    EXPECT_NEAR(c->currentPosition.x, 5, 1e-4f);  // halfway from the origin
    steps(30);
    EXPECT_NEAR(c->gameObject().position().x, 15, 1e-3f);  // cos(0) * 5 beyond the target
    EXPECT_NEAR(c->gameObject().position().y, 1, 1e-3f);
    c->orbitingAngleDelta = 200;
    c->headingAngle = 100;
    steps(1);
    EXPECT_FLOAT_EQ(c->headingAngle, 300);
    // 300 + 200 would be 500; the heading goes back to 0 and does not keep the 140 left over.
    steps(1);
    EXPECT_FLOAT_EQ(c->headingAngle, 0);  // reaching 360 (radians, as tuned) starts again
}
