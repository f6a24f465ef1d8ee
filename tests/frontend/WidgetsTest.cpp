// The shared widgets' rules: shard amounts, the button's colours, scale and
// callbacks by state and type, the swipe threshold, the dialogs.
#include "FrontendFixture.h"
#include "frontend/AlertDialog.h"
#include "frontend/Currency.h"
#include "frontend/GUIButton.h"
#include "frontend/KeyFocus.h"
#include "frontend/SceneFlow.h"
#include "frontend/SmallWidgets.h"
#include "frontend/SwipeHandler.h"
#include "frontend/UiKit.h"
#include "platform/assets/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "progress/AbilityCollection.h"

// Checks the shared widgets by playing the pointer, touch and keys at them. Pure rules, such as
// the shard amounts and the swipe directions, are tables of inputs and results. The others build a
// scene through open, feed input or call the handlers, let frames or physics steps pass, and read
// colours, scale, focus and callback counts. Input needs a frame to be seen, so a key or button
// goes down in one frame and up in the next.
TEST(Currency, DotsBeforeThousandsAndMillions) {
    const struct {
        long long v;
        const char* text;
    } cases[] = {{0, "0"},
                 {999, "999"},
                 {1000, "1.000"},
                 {131500, "131.500"},
                 {999999, "999.999"},
                 {1000000, "1.000.000"},
                 {1234567, "1.234.567"},
                 {1000000000, "1000.000.000"}};
    for (const auto& c : cases) EXPECT_EQ(formatCurrency(c.v), c.text) << c.v;
}

namespace {
// Sums of the parameters handed to the callbacks. The buttons pass 1, so each sum is also the
// number of calls.
struct Calls {
    int enter = 0, exit = 0, select = 0;
};

// Builds buttons with four clearly different colours, so that a comparison tells which state
// painted the image. img points to the image of the button made last; a test that opens several
// scenes has to take it anew each time.
class ButtonTest : public FrontendTest {
protected:
    GUIButton* make(Scene& s, const std::string& name = "B") {
        GameObject* o = s.createObject(name);
        img = o->addComponent<Image>();
        GUIButton* b = o->addComponent<GUIButton>();
        b->normalCol = Color(0.1f, 0.1f, 0.1f, 1);
        b->hilightCol = Color(0.9f, 0.9f, 0.9f, 1);
        b->selectCol = Color(0.5f, 0.5f, 0.5f, 1);
        b->disabledCol = Color(0.2f, 0.2f, 0.2f, 0.4f);
        b->playHiSound = false;
        b->callBackEnter = [this](int p) { calls.enter += p; };
        b->callBackExit = [this](int p) { calls.exit += p; };
        b->callBackSelect = [this](int p) { calls.select += p; };
        // Must not be 0, or the sums would stay at 0 however often a callback ran.
        b->callBackParam = 1;
        return b;
    }
    Image* img = nullptr;
    Calls calls;
};
}  // namespace

TEST_F(ButtonTest, ColoursAndCallbacksFollowThePointer) {
    GUIButton* b = nullptr;
    open("S", [&](Scene& s) { b = make(s); });
    b->MyMouseEnter();
    EXPECT_EQ(calls.enter, 1);
    EXPECT_EQ(img->color(), b->hilightCol);
    EXPECT_EQ(b->state, 1);
    b->MyMouseDown();
    EXPECT_EQ(img->color(), b->selectCol);
    // The select callback comes with the press, not with the release.
    EXPECT_EQ(calls.select, 1);
    b->MyMouseUp();
    EXPECT_EQ(img->color(), b->hilightCol);  // released inside
    // Pressed inside, dragged out, released outside: the release must go by where the pointer is
    // now and not light the button up again.
    b->MyMouseDown();
    b->MyMouseExit();
    b->MyMouseUp();
    EXPECT_EQ(img->color(), b->normalCol);  // released outside
    EXPECT_EQ(calls.exit, 1);
}

TEST_F(ButtonTest, GrowsInATenthOfASecondAndShrinksBackToIdle) {
    GUIButton* b = nullptr;
    open("S", [&](Scene& s) { b = make(s); });
    b->MyMouseEnter();
    // Two steps are 0.04 of the 0.1 seconds, so the scale is caught on its way between 1 and 1.05.
    steps(2);
    const float mid = b->gameObject().localScale().x;
    EXPECT_GT(mid, 1.0f);
    EXPECT_LT(mid, 1.05f);
    // Seven steps are 0.14 seconds; the scale has to stop exactly at 1.05, not run past it.
    steps(5);
    EXPECT_FLOAT_EQ(b->gameObject().localScale().x, 1.05f);
    EXPECT_EQ(b->state, 1);  // stays enlarged while inside
    b->MyMouseExit();
    steps(8);
    EXPECT_FLOAT_EQ(b->gameObject().localScale().x, 1.0f);
    EXPECT_EQ(b->state, 0);
}

TEST_F(ButtonTest, AnInactiveButtonOnlyTracksThePointer) {
    GUIButton* b = nullptr;
    open("S", [&](Scene& s) { b = make(s); });
    // The second argument asks for the dimmed look. With false, further down, the button is just
    // as inactive but keeps its normal colour.
    b->makeActive(false, true);
    EXPECT_EQ(img->color(), b->disabledCol);
    b->MyMouseEnter();
    // The pointer is followed even now, so inside is right if the button is made active again
    // under it.
    EXPECT_TRUE(b->inside);
    b->MyMouseDown();
    b->MyMouseUp();
    b->MyMouseExit();
    EXPECT_FALSE(b->inside);
    // No callback can subtract, so a sum of 0 means that none of the three ran.
    EXPECT_EQ(calls.enter + calls.exit + calls.select, 0);
    EXPECT_EQ(img->color(), b->disabledCol);
    b->makeActive(false, false);
    EXPECT_EQ(img->color(), b->normalCol);  // inactive but not dimmed
}

TEST_F(ButtonTest, OnAPhoneEnteringCallsBackWithoutGrowingOrRecolouring) {
    // Set before the scene opens, so the button starts on a touch device; TearDown switches it off
    // again.
    InputFeed::setTouchDevice(true);
    GUIButton* b = nullptr;
    open("S", [&](Scene& s) { b = make(s); });
    const Color before = img->color();
    b->MyMouseEnter();
    steps(10);
    EXPECT_EQ(calls.enter, 1);
    EXPECT_EQ(img->color(), before);
    EXPECT_FLOAT_EQ(b->gameObject().localScale().x, 1.0f);
}

TEST_F(ButtonTest, LevelButtonsColourByTheLevelsStatus) {
    GameGlobals::levelStatus = std::string(100, '0');
    GameGlobals::goldLevelStatus = std::string(100, '0');
    // Button S<n> reads character n - 1. S1 reads index 0, '0' in both strings, and turns red; S2
    // reads '1' in levelStatus alone and turns green; S3 reads '1' in both and turns yellow.
    GameGlobals::levelStatus[1] = GameGlobals::levelStatus[2] = '1';
    GameGlobals::goldLevelStatus[2] = '1';
    const struct {
        int type;
        const char* name;
        Color want;
    } cases[] = {
        {3, "S1", {1, 0, 0, 0.5f}}, {3, "S2", {0, 0.5f, 0, 0.5f}}, {3, "S3", {0.8f, 0.8f, 0, 0.5f}},
        {2, "S1", {1, 0, 0, 0.7f}}, {2, "S2", {0, 0.7f, 0, 0.7f}}, {2, "S3", {1, 1, 0, 0.8f}},
    };
    for (const auto& c : cases) {
        GUIButton* b = nullptr;
        Image* image = nullptr;
        // The scene's name includes the type, since the same three button names are used for both
        // types.
        open(std::string("S") + c.name + std::to_string(c.type), [&](Scene& s) {
            b = make(s, c.name);
            image = img;
            b->buttonType = c.type;
            // A grey that no case expects, so a button that kept its own colour would fail.
            b->normalCol = Color(0.3f, 0.3f, 0.3f, 0.5f);
        });
        EXPECT_EQ(image->color(), c.want) << c.name << " type " << c.type;
    }
    // The number must lie within the 100 levels; 101, or a name without a number, gives 0.
    EXPECT_EQ(GUIButton::levelNumberFromName("S100"), 100);
    EXPECT_EQ(GUIButton::levelNumberFromName("S101"), 0);
    EXPECT_EQ(GUIButton::levelNumberFromName("Sx"), 0);
}

TEST_F(ButtonTest, AnAbilityButtonShowsItsPriceUntilOwned) {
    AbilityCollection::initCollection();
    AbilityCollection::abilities[2].purchased = true;
    // One scene for each ability, as the button is set up when its scene starts.
    for (int ability : {1, 2}) {
        Text* price = nullptr;
        open("A" + std::to_string(ability), [&](Scene& s) {
            GUIButton* b = make(s);
            b->buttonType = 1;
            b->abilityNum = ability;
            price = s.createObject("Price")->addComponent<Text>();
            b->price = price;
        });
        EXPECT_EQ(price->text(), formatCurrency(AbilityCollection::abilities[ability].price));
        // The price of an owned ability is still written but fully transparent, so a test for an
        // empty text would miss the difference.
        EXPECT_EQ(price->color().a, ability == 2 ? 0.0f : 1.0f);
    }
}

// A drag counts once it is longer than the distance on at least one axis: (108, 108) is still a
// tap, (109, 108) a swipe. The longer axis then gives the direction, and a tie such as (200, 200)
// goes to the vertical one.
TEST(SwipeRule, ThresholdAndAxis) {
    const int d = 108;  // 15 % of 720
    const struct {
        Vec2 to;
        Swipe want;
    } cases[] = {
        {{108, 108}, Swipe::Tap}, {{109, 108}, Swipe::Right},  {{-109, 108}, Swipe::Left},
        {{200, 200}, Swipe::Up},  {{-200, -200}, Swipe::Down}, {{0, 109}, Swipe::Up},
        {{0, -109}, Swipe::Down}, {{-5, 2}, Swipe::Tap},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classifySwipe(Vec2(500, 300), Vec2(500, 300) + c.to, d), c.want) << c.to.x << "," << c.to.y;
}

TEST_F(FrontendTest, SwipeHandlerTakesItsDistanceFromTheScreenAndReadsOneFinger) {
    // An odd height that shows the rounding: 721 * 15 / 100 is 108.15, and the fraction is
    // dropped.
    Screen::setSize(1280, 721);
    SwipeHandler* h = nullptr;
    open("S", [&](Scene& s) { h = s.createObject("Swipe")->addComponent<SwipeHandler>(); });
    EXPECT_EQ(h->dragDistance, 108.0f);  // 721 * 15 / 100 in whole pixels
    // The finger goes from (100, 100) to (320, 130). 220 to the right is beyond 108 and more than
    // the 30 upwards, so the whole drag is a swipe to the right. Each phase gets a frame of its
    // own.
    InputFeed::touch(0, TouchPhase::Began, Vec2(100, 100));
    Engine::runFrames(1);
    InputFeed::touch(0, TouchPhase::Moved, Vec2(300, 120));
    Engine::runFrames(1);
    InputFeed::touch(0, TouchPhase::Ended, Vec2(320, 130));
    Engine::runFrames(1);
    EXPECT_TRUE(Log::contains("Right Swipe"));
}

TEST_F(FrontendTest, AnAlertShownWithoutAPictureKeepsItHidden) {
    AlertDialog* d = nullptr;
    Image* picture = nullptr;
    GameObject* shade = nullptr;
    // Neither of the two answers: OK gives 1 and Cancel 0, so a callback that did not run would be
    // noticed.
    int answer = -1;
    open("S", [&](Scene& s) {
        GameObject* root = s.createObject("Dialog");
        d = root->addComponent<AlertDialog>();
        shade = s.createObject("Shade", root);
        d->AlertObject = shade;
        picture = s.createObject("Picture", root)->addComponent<Image>();
        d->AlertImage = picture;
        d->AlertTitleText = s.createObject("T", root)->addComponent<Text>();
        d->alertCallback = [&](int a) { answer = a; };
    });
    EXPECT_FALSE(d->alertOn);
    EXPECT_FALSE(shade->activeSelf());  // hidden when it starts
    // A null texture asks for an alert without a picture, and the image is switched off.
    d->showAlert("Title", "Body", nullptr);
    EXPECT_TRUE(d->alertOn);
    EXPECT_TRUE(shade->activeSelf());
    EXPECT_FALSE(picture->enabled());
    d->doAlertOK();
    EXPECT_EQ(answer, 1);
    d->showAlert("Title", "Body", Texture::white());
    EXPECT_FALSE(picture->enabled());  // a picture is set, its enabled state left as it was
    EXPECT_EQ(picture->texture(), Texture::white());
    d->doAlertCancel();
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(d->alertOn);
}

TEST_F(FrontendTest, TheStartupAlertNamesTheNickname) {
    // The nickname stands between two entries of the language table, with a full stop after it.
    EXPECT_EQ(StartupAlert::message("Player42"), "L0:346 Player42. L0:347");
}

TEST_F(FrontendTest, ThePulsingButtonSwingsBetweenPointEightAndOnePointTwo) {
    ZoomingGUIButton* z = nullptr;
    open("S", [&](Scene& s) { z = s.createObject("Z")->addComponent<ZoomingGUIButton>(); });
    // Start values outside the swing on both sides, so the first step replaces each of them.
    float lo = 10, hi = 0;
    // 70 steps are enough to meet both ends of the swing. A step need not land exactly on an end,
    // hence the tolerance of 0.002.
    for (int i = 0; i < 70; ++i) {
        steps(1);
        lo = std::min(lo, z->currentZoom);
        hi = std::max(hi, z->currentZoom);
    }
    EXPECT_NEAR(lo, 0.8f, 0.002f);
    EXPECT_NEAR(hi, 1.2f, 0.002f);
    // The zoom has to reach the object itself, not just the number.
    EXPECT_FLOAT_EQ(z->gameObject().localScale().y, z->currentZoom);
}

TEST_F(FrontendTest, TabStepsTheFocusAndPanelsAndExitButtonsFollowTheirRules) {
    InputField* first = nullptr;
    InputField* second = nullptr;
    Panel* panel = nullptr;
    ExitButton* exit = nullptr;
    // Two different textures, so the panel's choice can be told by comparing pointers.
    auto desktop = Texture::solid(Color(1, 0, 0, 1)), phone = Texture::solid(Color(0, 1, 0, 1));
    // Set before the scene opens, because the panel is expected to have chosen its phone picture
    // by the end of the first frame.
    InputFeed::setTouchDevice(true);
    open("S", [&](Scene& s) {
        s.createObject("EventSystem")->addComponent<EventSystem>();
        GameObject* canvas = s.createObject("Canvas");
        canvas->addComponent<Canvas>();
        for (int i = 0; i < 2; ++i) {
            GameObject* o = s.createObject("Field" + std::to_string(i), canvas);
            o->addComponent<RectTransform>()->place(Vec2(0.5f), Vec2(0.5f), Vec2(0, 100 - 100 * i),
                                                    Vec2(200, 40));
            o->addComponent<Image>();
            (i == 0 ? first : second) = o->addComponent<InputField>();
        }
        canvas->addComponent<TabNavigation>();
        GameObject* p = s.createObject("Panel", canvas);
        panel = p->addComponent<Panel>();
        panel->panelImage = p->addComponent<Image>();
        panel->desktopGUI = desktop;
        panel->mobileGUI = phone;
        GameObject* e = s.createObject("Exit", canvas);
        exit = e->addComponent<ExitButton>();
        exit->mButton = e->addComponent<Image>();
    });
    EXPECT_EQ(panel->panelImage->texture(), phone);
    InputFeed::key(Key::Tab, true);  // nothing focused: the first field
    Engine::runFrames(1);
    InputFeed::key(Key::Tab, false);
    Engine::runFrames(1);
    EXPECT_TRUE(first->isFocused() || second->isFocused());
    // The field in focus is remembered, so the rest of the test holds whichever of the two came
    // first.
    InputField* was = first->isFocused() ? first : second;
    InputFeed::key(Key::Tab, true);
    Engine::runFrames(1);
    InputFeed::key(Key::Tab, false);
    Engine::runFrames(1);
    // With two fields a double step would come back to the same one, so a lost focus shows that a
    // press moves it once.
    EXPECT_FALSE(was->isFocused());  // one step, not two
    exit->Hide();
    EXPECT_FALSE(exit->mButton->enabled());
    exit->Show();
    EXPECT_TRUE(exit->mButton->enabled());
}

namespace {
// Makes enterPressed callable from the tests, which are no cameras themselves.
struct ScreenKeys : MenuCamera {
    using MenuCamera::enterPressed;
};

// One frame with the key down, one with it up.
void tapKey(int key, bool shift = false) {
    // Shift goes down before the frame runs, so that the key and Shift are seen together.
    if (shift) InputFeed::key(Key::LeftShift, true);
    InputFeed::key(key, true);
    Engine::runFrames(1);
    InputFeed::key(key, false);
    if (shift) InputFeed::key(Key::LeftShift, false);
    Engine::runFrames(1);
}
}  // namespace

// Buttons take the keyboard focus in the screen's order after its field: the
// ring shows only when the keys brought the focus, an inactive button is
// passed over, and Enter presses the button reached instead of being the
// screen's.
TEST_F(FrontendTest, ButtonsTakeTheFocusInTabOrderAndEnterPressesTheOneReached) {
    InputField* field = nullptr;
    GUIButton* ok = nullptr;
    GUIButton* off = nullptr;
    GUIButton* back = nullptr;
    int pressedOk = 0, pressedBack = 0;
    open("S", [&](Scene& s) {
        UiKit::Root ui = UiKit::makeRoot(s);
        auto* tabs = ui.safe->addComponent<KeyFocus>();
        field =
            UiKit::field(ui.safe, "Field", UiKit::Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 120}, {400, 50}}, 1);
        ok = UiKit::button(ui.safe, "OK", UiKit::Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {-250, 0}, {200, 50}}, 1,
                           UiKit::Style::Primary, [&](int) { ++pressedOk; });
        off = UiKit::button(ui.safe, "Off", UiKit::Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 50}}, 1,
                            UiKit::Style::Normal, nullptr);
        back = UiKit::button(ui.safe, "Back", UiKit::Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {250, 0}, {200, 50}},
                             1, UiKit::Style::Quiet, [&](int) { ++pressedBack; });
        // The order of the add calls is the order in which Tab visits them: Field, OK, Off, Back.
        tabs->add(field);
        for (GUIButton* b : {ok, off, back}) tabs->add(b);
    });
    // Off stays in the list while inactive, so Tab has to step over it each time it comes round.
    off->makeActive(false, true);
    auto* es = EventSystem::current();
    ASSERT_TRUE(es);
    // Returns a word for an empty focus too, so that a failed comparison can be printed and no
    // null is followed.
    const auto focusName = [&] {
        GameObject* o = es->currentSelectedGameObject();
        return o ? o->name() : std::string("nothing");
    };
    // Asks for activeInHierarchy, since a ring that is switched on under a hidden parent is not
    // shown either.
    const auto ringOn = [](GUIButton* b) {
        GameObject* r = b->gameObject().findInHierarchy("FocusRing");
        return r && r->activeInHierarchy();
    };

    // Nothing is focused yet, so the first Tab goes to the first entry.
    tapKey(Key::Tab);
    EXPECT_EQ(focusName(), "Field");
    tapKey(Key::Tab);
    EXPECT_EQ(focusName(), "OK");
    EXPECT_TRUE(ringOn(ok));
    EXPECT_EQ(ok->state, 1);  // and the look under the pointer
    tapKey(Key::Tab);
    EXPECT_EQ(focusName(), "Back") << "the inactive button is passed over";
    EXPECT_FALSE(ringOn(ok));
    EXPECT_TRUE(ringOn(back));
    tapKey(Key::Tab);
    EXPECT_EQ(focusName(), "Field") << "round to the start";
    // Shift turns the direction round: backwards from the first entry leads to the last usable
    // one.
    tapKey(Key::Tab, true);
    EXPECT_EQ(focusName(), "Back");

    // Enter: the button reached, once; the screen's own Enter sees nothing.
    InputFeed::key(Key::Return, true);
    Engine::runFrames(1);
    // Asked while the key is still in the frame of its press, the moment in which a screen would
    // react to it.
    EXPECT_FALSE(ScreenKeys::enterPressed());
    InputFeed::key(Key::Return, false);
    Engine::runFrames(1);
    // Counted after the release as well, so neither a held key nor its release may press the
    // button a second time.
    EXPECT_EQ(pressedBack, 1);
    EXPECT_EQ(pressedOk, 0);

    // A click focuses quietly: no ring, and Enter is the screen's again.
    const Vec2 okCentre = ok->getComponent<RectTransform>()->screenRect().center();
    // The pointer is placed before the button goes down, so that the press falls on OK.
    InputFeed::mouseMove(okCentre);
    InputFeed::mouseButton(0, true);
    Engine::runFrames(1);
    InputFeed::mouseButton(0, false);
    Engine::runFrames(1);
    EXPECT_EQ(pressedOk, 1);
    EXPECT_EQ(focusName(), "OK");
    EXPECT_FALSE(ringOn(ok));
    // The selection and the key focus are two things: OK is selected after the click, but the keys
    // do not hold it.
    EXPECT_EQ(ButtonFocus::keyFocused(), nullptr);
    InputFeed::key(Key::Return, true);
    Engine::runFrames(1);
    // Still 1 from the click: Enter does not press a button that was focused by the mouse.
    EXPECT_EQ(pressedOk, 1);
    InputFeed::key(Key::Return, false);
    Engine::runFrames(1);
    // Tab goes on from the clicked button.
    tapKey(Key::Tab);
    EXPECT_EQ(focusName(), "Back");
}

// The arrows on a grid: to the nearest usable button that way (straight on
// before nearer but to the side), Left and Right within the row, an inactive
// one passed over; an arrow that finds nothing, or comes with nothing focused,
// goes to onEdge. Paging screens send every arrow there; while blocked the
// keys move nothing.
TEST_F(FrontendTest, TheArrowsMoveOnTheGridAndPastItsEdge) {
    KeyFocus* keys = nullptr;
    std::vector<GUIButton*> grid;
    GUIButton* back = nullptr;
    open("S", [&](Scene& s) {
        UiKit::Root ui = UiKit::makeRoot(s);
        keys = ui.safe->addComponent<KeyFocus>();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                // Row first, then column: B21 is in the third row and the second column.
                const std::string name = "B" + std::to_string(r) + std::to_string(c);
                GUIButton* b = UiKit::button(
                    ui.safe, name,
                    UiKit::Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {c * 120.0f, -r * 70.0f}, {100, 50}}, 1,
                    UiKit::Style::Normal, nullptr);
                // The row and column given here place the button on the grid for the arrows; the
                // order of the add calls serves Tab.
                keys->add(b, r, c);
                grid.push_back(b);
            }
        back =
            UiKit::button(ui.safe, "Back", UiKit::Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {240, -210}, {100, 50}},
                          1, UiKit::Style::Quiet, nullptr);
        // A fourth row with a single button below the last column, so Down from B22 leads to it
        // and Left from it finds nothing.
        keys->add(back, 3, 2);
    });
    // The list is filled row by row, so index 4 is 1 * 3 + 1: row 1, column 1, the middle of the
    // grid.
    grid[4]->makeActive(false, true);  // B11
    std::vector<std::pair<int, int>> edges;
    // Right and Up are reported as +1, Left and Down as -1.
    keys->onEdge = [&](int dx, int dy) { edges.push_back({dx, dy}); };
    auto* es = EventSystem::current();
    const auto focusName = [&] {
        GameObject* o = es->currentSelectedGameObject();
        return o ? o->name() : std::string("nothing");
    };

    // One key press and what must hold after it. edges is the whole list up to that point, so a
    // step without a new entry also proves that onEdge was not called.
    struct Step {
        int key;
        const char* focus;
        std::vector<std::pair<int, int>> edges;  // onEdge calls so far
    };
    // The steps build on each other, as each starts from the focus the one before left. The first
    // has nothing focused: Right is reported to onEdge and still focuses nothing.
    const std::vector<Step> steps = {
        {Key::Right, "nothing", {{1, 0}}},
        {Key::Tab, "B00", {{1, 0}}},
        {Key::Right, "B01", {{1, 0}}},
        {Key::Down, "B21", {{1, 0}}},  // B11 is inactive
        {Key::Right, "B22", {{1, 0}}},
        {Key::Right, "B22", {{1, 0}, {1, 0}}},
        {Key::Down, "Back", {{1, 0}, {1, 0}}},
        {Key::Left, "Back", {{1, 0}, {1, 0}, {-1, 0}}},  // alone in its row
        {Key::Up, "B22", {{1, 0}, {1, 0}, {-1, 0}}},
        {Key::Up, "B12", {{1, 0}, {1, 0}, {-1, 0}}},
        {Key::Left, "B10", {{1, 0}, {1, 0}, {-1, 0}}},  // over the inactive one
        {Key::Up, "B00", {{1, 0}, {1, 0}, {-1, 0}}},
        {Key::Up, "B00", {{1, 0}, {1, 0}, {-1, 0}, {0, 1}}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        tapKey(steps[i].key);
        EXPECT_EQ(focusName(), steps[i].focus) << "step " << i;
        EXPECT_EQ(edges, steps[i].edges) << "step " << i;
    }

    // From B00 Down would find B10, but now it goes to onEdge and the focus stays.
    keys->arrowsMove = false;
    tapKey(Key::Down);
    EXPECT_EQ(focusName(), "B00");
    EXPECT_EQ(edges.back(), std::make_pair(0, -1));

    bool dialog = true;
    // The function holds dialog by reference and is asked anew, so changing the variable is enough
    // to free the keys again.
    keys->blocked = [&] { return dialog; };
    const size_t edgeCount = edges.size();
    tapKey(Key::Tab);
    tapKey(Key::Right);
    EXPECT_EQ(focusName(), "B00");
    // While blocked, an arrow is not reported to onEdge either, or a paging screen would turn its
    // page behind a dialog.
    EXPECT_EQ(edges.size(), edgeCount);
    dialog = false;
    tapKey(Key::Tab);
    // One entry on from B00, so the Tab pressed while blocked was dropped, not saved up.
    EXPECT_EQ(focusName(), "B01");
}

// A button hidden while the keys hold it gives up the focus and its look: shown
// again it rests, and Tab starts over. A key focus switched off takes its
// focus with it.
TEST_F(FrontendTest, AHiddenButtonGivesUpTheFocusAndItsLook) {
    GUIButton* first = nullptr;
    GUIButton* second = nullptr;
    KeyFocus* keys = nullptr;
    open("S", [&](Scene& s) {
        UiKit::Root ui = UiKit::makeRoot(s);
        keys = ui.safe->addComponent<KeyFocus>();
        first =
            UiKit::button(ui.safe, "First", UiKit::Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {-150, 0}, {200, 50}}, 1,
                          UiKit::Style::Normal, nullptr);
        second =
            UiKit::button(ui.safe, "Second", UiKit::Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {150, 0}, {200, 50}}, 1,
                          UiKit::Style::Normal, nullptr);
        keys->add(first);
        keys->add(second);
    });
    auto* es = EventSystem::current();
    ASSERT_TRUE(es);
    tapKey(Key::Tab);
    // The second Tab moves on to the second button, which is hidden while the keys hold it.
    tapKey(Key::Tab);
    ASSERT_EQ(es->currentSelectedGameObject(), &second->gameObject());
    EXPECT_EQ(second->state, 1);
    second->gameObject().setActive(false);
    Engine::runFrames(1);
    // One frame after hiding, nothing is selected at all; the focus is not passed on to the other
    // button.
    EXPECT_EQ(es->currentSelected(), nullptr);
    second->gameObject().setActive(true);
    Engine::runFrames(1);
    // Shown again, the button must look as if it had not been reached: idle state, normal colour,
    // no ring.
    EXPECT_EQ(second->state, 0);
    EXPECT_FALSE(second->inside);
    EXPECT_EQ(second->getComponent<Image>()->color(), second->normalCol);
    EXPECT_FALSE(second->gameObject().findInHierarchy("FocusRing")->activeInHierarchy());
    tapKey(Key::Tab);
    EXPECT_EQ(es->currentSelectedGameObject(), &first->gameObject());

    keys->setEnabled(false);
    // No frame runs in between, so switching off has to let go of the focus within the call
    // itself.
    EXPECT_EQ(es->currentSelected(), nullptr);
    // State 2 is the way back to rest; it reaches 0 after some steps, and none has run since the
    // switch.
    EXPECT_EQ(first->state, 2) << "left as the pointer leaves";
}
