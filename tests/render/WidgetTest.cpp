/*
 * Builds small canvas scenes in code, feeds them mouse, touch, key and text input, and checks what
 * raycasts, layout, pointer events and text fields report. Input goes in through InputFeed and
 * takes effect over the engine frames run after it, while raycasts, layout and selection are also
 * read straight after a change. Recorder collects the events of its widgets in one static list,
 * which the fixture empties before each test. Expected coordinates are pixels from the bottom left
 * of a 1280x720 screen, until a test sets another size.
 */
#include <functional>
#include <string>
#include <vector>

#include "RenderFixture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SafeArea.h"
#include "platform/ui/Text.h"

namespace {

// Writes every pointer event it gets as "<object>:<event>".
class Recorder : public Component, public PointerHandler {
public:
    // Shared by all recorders, so the list also keeps the order between widgets, such as one
    // button's exit before the next one's enter.
    static inline std::vector<std::string> events;
    void onPointerEnter(const PointerEvent&) override { add("enter"); }
    void onPointerExit(const PointerEvent&) override { add("exit"); }
    void onPointerDown(const PointerEvent&) override { add("down"); }
    void onPointerUp(const PointerEvent&) override { add("up"); }
    void onPointerClick(const PointerEvent&) override { add("click"); }

private:
    void add(const char* what) { events.push_back(gameObject().name() + ":" + what); }
};

class WidgetTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The list is static and outlives the fixture, so without this a test would start with the
        // events of the one before.
        Recorder::events.clear();
    }

    // A 1280x720 canvas: a full-screen backdrop panel, a button with an icon and
    // a caption that ignores the pointer, and a panel to its right.
    void buildScreen(Scene& s) {
        GameObject* c = s.createObject("Canvas");
        c->addComponent<Canvas>();
        c->addComponent<GraphicRaycaster>();
        s.createObject("EventSystem")->addComponent<EventSystem>();
        // Centred with the size of the canvas, so any point on the screen hits at least this
        // panel. It has no Recorder: hovering it alone leaves the event list empty.
        GameObject* back = widget(s, "Back", c, Vec2(0.5f), Vec2(0), Vec2(1280, 720));
        back->addComponent<Image>();
        // Covers x 400 to 600 and y 300 to 400. Its centre, (500, 350), is what the icon and the
        // caption are offset from.
        GameObject* button = widget(s, "Button", back, Vec2(400, 300), Vec2(0), Vec2(200, 100), true);
        button->addComponent<Image>();
        button->addComponent<Recorder>();
        // Centre (500 - 50, 350) = (450, 350), so it covers x 430 to 470. It has an image but no
        // Recorder, which lets the tests see events pass up to the button.
        GameObject* icon = widget(s, "Icon", button, Vec2(0.5f), Vec2(-50, 0), Vec2(40, 40));
        icon->addComponent<Image>();
        GameObject* caption = widget(s, "Caption", button, Vec2(0.5f), Vec2(30, 0), Vec2(100, 40));
        caption->addComponent<Text>("Play")->setRaycastTarget(false);
        GameObject* side = widget(s, "Side", back, Vec2(700, 300), Vec2(0), Vec2(200, 100), true);
        side->addComponent<Image>();
        side->addComponent<Recorder>();
    }

    // anchor < 1: anchor point with the position as offset; else bottom-left placement in pixels.
    static GameObject* widget(Scene& s, const std::string& name, GameObject* parent, Vec2 anchorOrPos,
                              Vec2 pos, Vec2 size, bool absolute = false) {
        GameObject* o = s.createObject(name, parent);
        auto* rt = o->addComponent<RectTransform>();
        // With anchor and pivot both at zero, anchorOrPos is where the bottom-left corner goes and
        // pos is not used. Otherwise the pivot is the middle, so pos moves the centre away from
        // the anchor point.
        if (absolute)
            rt->place(Vec2(0), Vec2(0), anchorOrPos, size);
        else
            rt->place(anchorOrPos, Vec2(0.5f), pos, size);
        return o;
    }

    // Asks the event system directly, so it needs an open scene with an EventSystem but no frame,
    // and it shows a change made on the line before.
    static std::vector<std::string> namesAt(Vec2 p) {
        std::vector<std::string> out;
        for (const RaycastResult& r : EventSystem::current()->raycastAll(p)) out.push_back(r.name());
        return out;
    }

    // Each of these helpers runs a frame after its input, so a move, a press and a release made in
    // turn are handled in separate frames.
    static void pointerTo(Vec2 p) {
        InputFeed::mouseMove(p);
        Engine::runFrames(1);
    }
    static void press(bool down) {
        InputFeed::mouseButton(0, down);
        Engine::runFrames(1);
    }
    static void typeText(const std::string& t) {
        InputFeed::text(t);
        Engine::runFrames(1);
    }
    Scene& openForm(InputField*& a, InputField*& b, InputField*& c);
    // Press and release get a frame each. A modifier is not touched here: the caller holds it down
    // around the tap.
    static void tap(int key) {
        InputFeed::key(key, true);
        Engine::runFrames(1);
        InputFeed::key(key, false);
        Engine::runFrames(1);
    }
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(WidgetTest, RayCastListsTheWidgetsUnderAPointFrontToBack) {
    Scene& s = open("Screen", [&](Scene& sc) { buildScreen(sc); });
    struct Case {
        Vec2 point;
        Names want;
    };
    // The caption covers x 480 to 580, so (560, 350) lies on it and still lists only the button
    // and the backdrop. The last point is left of the screen and hits nothing.
    const Case cases[] = {
        {{450, 350}, {"Icon", "Button", "Back"}},
        {{560, 350}, {"Button", "Back"}},  // the caption ignores
                                           // the pointer
        {{750, 350}, {"Side", "Back"}},
        {{100, 100}, {"Back"}},
        {{-5, 100}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(namesAt(c.point), c.want) << c.point.x << "," << c.point.y;

    // Disabling the image takes out the icon alone, while deactivating the button takes its whole
    // subtree out of the raycast.
    s.find("Icon")->getComponent<Image>()->setEnabled(false);
    EXPECT_EQ(namesAt({450, 350}), (Names{"Button", "Back"}));
    s.find("Button")->setActive(false);
    EXPECT_EQ(namesAt({450, 350}), (Names{"Back"}));
}

TEST_F(WidgetTest, LayoutFollowsAnchorsPivotAndScale) {
    Scene& s = open("Screen", [&](Scene& sc) { buildScreen(sc); });
    RectTransform* button = s.find("Button")->getComponent<RectTransform>();
    EXPECT_TRUE(rectNear(button->screenRect(), Rect(400, 300, 200, 100)));
    // Scaled about its pivot (bottom-left here), as the hover zoom does.
    s.find("Button")->setLocalScale(Vec3(1.5f, 1.5f, 1));
    EXPECT_TRUE(rectNear(button->screenRect(), Rect(400, 300, 300, 150)));
    // This point is outside the unscaled button, which ends at (600, 400), but inside the scaled
    // one, which ends at (700, 450): the raycast has to follow the scale too.
    EXPECT_EQ(namesAt({650, 430}), (Names{"Button", "Back"}));
    // A canvas on a bigger screen scales from its reference resolution.
    Screen::setSize(1920, 1080);
    EXPECT_NEAR(s.find("Canvas")->getComponent<Canvas>()->scaleFactor(), 1.5f, 1e-5f);
    // The canvas factor multiplies position and size, the button's own scale only the size: x is
    // 400 * 1.5 = 600, the width 200 * 1.5 * 1.5 = 450.
    EXPECT_TRUE(rectNear(button->screenRect(), Rect(600, 450, 450, 225)));
    // Stretched anchors with insets.
    RectTransform* icon = s.find("Icon")->getComponent<RectTransform>();
    s.find("Button")->setLocalScale(Vec3(1));
    // The insets are left, bottom, right and top: the width loses 10 + 30 and the height 20 + 40,
    // which leaves 160x40 inside the 200x100 button.
    icon->fill(10, 20, 30, 40);
    EXPECT_EQ(icon->rect().size(), Vec2(200 - 40, 100 - 60));
    EXPECT_TRUE(
        rectNear(icon->screenRect(), Rect((400 + 10) * 1.5f, (300 + 20) * 1.5f, 160 * 1.5f, 40 * 1.5f)));
}

TEST_F(WidgetTest, ElementCanBePlacedOnAScreenPoint) {
    Scene& s = open("Screen", [&](Scene& sc) { buildScreen(sc); });
    Screen::setSize(1920, 1080);  // canvas scale 1.5
    RectTransform* icon = s.find("Icon")->getComponent<RectTransform>();
    // The target is in screen pixels, not canvas units: at scale 1.5 the x of 300 is 200 canvas
    // units. The icon's pivot is its middle, so its centre lands on the point and its size stays.
    icon->setScreenPosition(Vec2(300, 200));
    const Rect r = icon->screenRect();
    EXPECT_NEAR(r.center().x, 300, 0.01f);
    EXPECT_NEAR(r.center().y, 200, 0.01f);
    EXPECT_NEAR(r.width, 40 * 1.5f, 0.01f);
}

TEST_F(WidgetTest, PointerEventsReachTheComponentsUnderThePointer) {
    open("Screen", [&](Scene& sc) { buildScreen(sc); });
    pointerTo({100, 100});
    EXPECT_TRUE(Recorder::events.empty());
    pointerTo({450, 350});  // over the icon: the event bubbles to the button
    press(true);
    press(false);
    pointerTo({750, 350});
    // The press belongs to the side panel from here on: leaving it gives the exit at once, and the
    // later release is still sent to it, as an up without a click.
    press(true);
    pointerTo({100, 100});  // released away from the side panel: no click
    press(false);
    EXPECT_EQ(Recorder::events, (Names{"Button:enter", "Button:down", "Button:up", "Button:click",
                                       "Button:exit", "Side:enter", "Side:down", "Side:exit", "Side:up"}));
}

// The pointer stays put while the interface changes under it: every kind of
// change reaches the hover on the next frame.
TEST_F(WidgetTest, AStillPointerSeesWhatComesGoesAndMovesUnderIt) {
    Scene& s = open("Screen", [&](Scene& sc) { buildScreen(sc); });
    GameObject* side = s.find("Side");
    RectTransform* sideRect = side->getComponent<RectTransform>();
    // The table's lambdas capture this by reference, since it is still null when they are made and
    // is set only when the popup step runs.
    GameObject* popup = nullptr;
    auto top = [] {
        GameObject* o = EventSystem::current()->hoveredObject();
        return o ? o->name() : std::string("-");
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* want;
    };
    // The steps build on each other, so their order matters: each starts from the state the last
    // one left. The pointer stays at (750, 350). Moving the backdrop up by 300 puts the side panel
    // at y 600 to 700, while the backdrop, now from y 300, is still under the pointer. On the
    // larger screen the panel starts at x 700 * 1.5 = 1050.
    const Case cases[] = {
        {"nothing changes", [] {}, "Side"},
        {"it moves away", [&] { sideRect->setAnchoredPosition(Vec2(900, 300)); }, "Back"},
        {"it comes back", [&] { sideRect->setAnchoredPosition(Vec2(700, 300)); }, "Side"},
        {"it shrinks", [&] { sideRect->setSizeDelta(Vec2(20, 20)); }, "Back"},
        {"it grows again", [&] { sideRect->setSizeDelta(Vec2(200, 100)); }, "Side"},
        {"its parent moves", [&] { s.find("Back")->setLocalPosition(Vec3(0, 300, 0)); }, "Back"},
        {"its parent moves back", [&] { s.find("Back")->setLocalPosition(Vec3(0)); }, "Side"},
        {"a panel opens over it",
         [&] {
             // Created under the canvas after the backdrop, so it is in front of the backdrop and
             // all its children. It covers x 720 to 820 and y 320 to 420, which includes the
             // pointer.
             popup = widget(s, "Popup", s.find("Canvas"), Vec2(720, 320), Vec2(0), Vec2(100, 100), true);
             popup->addComponent<Image>();
         },
         "Popup"},
        {"the panel stops taking the pointer", [&] { popup->getComponent<Image>()->setRaycastTarget(false); },
         "Side"},
        {"it takes it again", [&] { popup->getComponent<Image>()->setRaycastTarget(true); }, "Popup"},
        {"the panel closes", [&] { popup->setActive(false); }, "Side"},
        {"its image is switched off", [&] { side->getComponent<Image>()->setEnabled(false); }, "Back"},
        {"and on", [&] { side->getComponent<Image>()->setEnabled(true); }, "Side"},
        {"the screen grows", [] { Screen::setSize(1920, 1080); }, "Back"},
        {"and shrinks", [] { Screen::setSize(1280, 720); }, "Side"},
        {"it is destroyed", [&] { s.destroy(side); }, "Back"},
    };
    pointerTo({750, 350});
    for (const Case& c : cases) {
        c.change();
        Engine::runFrames(1);
        EXPECT_EQ(top(), c.want) << c.what;
    }
}

TEST_F(WidgetTest, TouchesDriveTheSameEventsAndLeaveWhenLifted) {
    InputFeed::setTouchDevice(true);
    open("Screen", [&](Scene& sc) { buildScreen(sc); });
    InputFeed::mouseMove({450, 350});  // a phone has no hovering pointer
    Engine::runFrames(1);
    EXPECT_TRUE(Recorder::events.empty());
    InputFeed::touch(0, TouchPhase::Began, {450, 350});
    Engine::runFrames(1);
    // Lifted a few pixels from where it began, but over the same button, so it still counts as a
    // click.
    InputFeed::touch(0, TouchPhase::Ended, {452, 351});
    Engine::runFrames(2);
    EXPECT_EQ(Recorder::events,
              (Names{"Button:enter", "Button:down", "Button:up", "Button:click", "Button:exit"}));
}

namespace {
// Makes a 300x50 field whose centre is y units above the middle of the parent. The image gives the
// pointer something to hit, and the text child, stretched over the field, is what the field
// displays its content in.
InputField* addField(Scene& s, GameObject* parent, const std::string& name, float y) {
    GameObject* o = s.createObject(name, parent);
    o->addComponent<RectTransform>()->place(Vec2(0.5f), Vec2(0.5f), Vec2(0, y), Vec2(300, 50));
    o->addComponent<Image>();
    auto* f = o->addComponent<InputField>();
    GameObject* t = s.createObject("Text", o);
    t->addComponent<RectTransform>()->fill();
    f->setTextComponent(t->addComponent<Text>());
    return f;
}
}  // namespace

// Three fields stacked in the middle of a canvas: A above B above C.
Scene& WidgetTest::openForm(InputField*& a, InputField*& b, InputField*& c) {
    // The builder fills the caller's pointers while the scene is being made, so they can be used
    // as soon as open returns.
    return open("Form", [&](Scene& s) {
        GameObject* canvas = s.createObject("Canvas");
        canvas->addComponent<Canvas>();
        canvas->addComponent<GraphicRaycaster>();
        s.createObject("EventSystem")->addComponent<EventSystem>();
        a = addField(s, canvas, "A", 100);
        b = addField(s, canvas, "B", 0);
        c = addField(s, canvas, "C", -100);
    });
}

TEST_F(WidgetTest, InputFieldTakesTypedTextAndMasksAPassword) {
    InputField *name = nullptr, *pass = nullptr;
    open("Form", [&](Scene& s) {
        buildScreen(s);
        GameObject* c = s.find("Canvas");
        name = addField(s, c, "Nickname", 100);
        pass = addField(s, c, "Password", 0);
        pass->setContentType(InputField::ContentType::Password);
        pass->setCharacterLimit(8);
    });
    typeText("ignored");  // nothing has the keyboard yet
    EXPECT_EQ(name->text(), "");

    // The middle of the nickname field: x is 1280 / 2 and y is 720 / 2 + 100.
    pointerTo({640, 460});
    press(true);
    press(false);
    ASSERT_TRUE(name->isFocused());
    EXPECT_TRUE(Screen::textInputActive());
    typeText("Zoë");
    typeText(" Müller");
    // Backspace makes it "Zoë Mülle", Left steps back over the last "e", and the typed "e" goes in
    // before it.
    tap(Key::Backspace);
    tap(Key::Left);
    typeText("e");
    EXPECT_EQ(name->text(), "Zoë Müllee");
    EXPECT_EQ(name->textComponent()->text(), "Zoë Müllee");

    pass->select();
    EXPECT_FALSE(name->isFocused());
    typeText("señorita99");  // the limit keeps the first eight letters
    // The limit counts letters, not bytes: "ñ" is one of the eight although UTF-8 stores it in
    // two. The mask likewise shows one star for each letter, while text() returns the real
    // content.
    EXPECT_EQ(pass->text(), "señorita");
    EXPECT_EQ(pass->textComponent()->text(), "********");
    tap(Key::Return);
    EXPECT_FALSE(pass->isFocused());
    EXPECT_FALSE(Screen::textInputActive());
}

TEST_F(WidgetTest, TabMovesTheFocusAmongNeighbours) {
    InputField *a = nullptr, *b = nullptr, *c = nullptr;
    openForm(a, b, c);
    tap(Key::Tab);  // nothing selected: from the first selectable to the one below it
    EXPECT_TRUE(b->isFocused());
    tap(Key::Tab);
    EXPECT_TRUE(c->isFocused());
    tap(Key::Tab);  // nothing below or to the right: the one above
    EXPECT_TRUE(b->isFocused());
    // Shift stays down over both frames of the tap, which turns the step around: from B up to A.
    InputFeed::key(Key::LeftShift, true);
    tap(Key::Tab);
    EXPECT_TRUE(a->isFocused());
    InputFeed::key(Key::LeftShift, false);
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject()->name(), "A");
}

TEST_F(WidgetTest, SafeAreaCornersCoverTheScreen) {
    Scene& s = open("Safe", [&](Scene& sc) {
        GameObject* c = sc.createObject("Canvas");
        c->addComponent<Canvas>();
        GameObject* safe = sc.createObject("SafeArea", c);
        safe->addComponent<RectTransform>();
        safe->addComponent<SafeArea>();
    });
    // The corners run from the bottom left by way of the top left and top right to the bottom
    // right, so 0 and 2 span the rectangle. Local corners are measured from the centre, hence -640
    // and -360; world corners start at the screen's origin.
    const auto corners = s.find("SafeArea")->getComponent<SafeArea>()->localCorners();
    EXPECT_TRUE(rectNear(Rect::fromMinMax(Vec2(corners[0]), Vec2(corners[2])), Rect(-640, -360, 1280, 720)));
    EXPECT_EQ(corners[1].y, corners[2].y);
    EXPECT_EQ(corners[3].x, corners[2].x);
    const auto world = s.find("SafeArea")->getComponent<RectTransform>()->getWorldCorners();
    EXPECT_TRUE(rectNear(Rect::fromMinMax(Vec2(world[0]), Vec2(world[2])), Rect(0, 0, 1280, 720)));
}

TEST_F(WidgetTest, WidgetsDestroyedWhileHeldGetNoLaterEvents) {
    // A button pressed, then destroyed (a screen closing under the finger) and
    // replaced by new widgets in the same spot: the release must reach nobody.
    Scene& s = open("Screen", [&](Scene& sc) { buildScreen(sc); });
    pointerTo({450, 350});
    press(true);
    ASSERT_EQ(Recorder::events, (Names{"Button:enter", "Button:down"}));
    s.destroy(s.find("Button"));
    Engine::runFrames(1);
    for (int i = 0; i < 5; ++i) {
        GameObject* n = widget(s, "Button" + std::to_string(i), s.find("Back"), Vec2(400, 300), Vec2(0),
                               Vec2(200, 100), true);
        n->addComponent<Image>();
    }
    // Drops what the press and the destruction recorded, so that the check sees only the release
    // and the move after it. The side panel's enter shows that the pointer still works.
    Recorder::events.clear();
    press(false);
    pointerTo({750, 350});
    EXPECT_EQ(Recorder::events, (Names{"Side:enter"}));
}

// A field hidden while it holds the focus lets it go (and the text input with
// it); shown again it waits to be selected.
TEST_F(WidgetTest, AFieldHiddenWithTheFocusLetsItGo) {
    InputField *a = nullptr, *b = nullptr, *c = nullptr;
    openForm(a, b, c);
    EventSystem* es = EventSystem::current();
    b->select();
    ASSERT_EQ(es->currentSelected(), b);
    ASSERT_TRUE(b->isFocused());
    // The checks below run without a frame between: selection, focus and text input must all be
    // gone when setActive returns.
    b->gameObject().setActive(false);
    EXPECT_EQ(es->currentSelected(), nullptr);
    EXPECT_FALSE(b->isFocused());
    EXPECT_FALSE(Screen::textInputActive());
    b->gameObject().setActive(true);
    // A frame passes before the checks so that a selection restored during the update would show
    // up.
    Engine::runFrames(1);
    EXPECT_EQ(es->currentSelected(), nullptr);
    EXPECT_FALSE(b->isFocused());
}

TEST_F(WidgetTest, SelectionAndExplicitNeighboursForgetDestroyedFields) {
    InputField *a = nullptr, *b = nullptr, *c = nullptr;
    Scene& s = openForm(a, b, c);
    // The second argument is the neighbour below and the fourth the one to the right, so A has B
    // below it and C on its right.
    a->setExplicitNeighbours(nullptr, b, nullptr, c);
    EventSystem* es = EventSystem::current();
    es->setFirstSelectedGameObject(&b->gameObject());
    b->select();
    ASSERT_EQ(es->currentSelected(), b);

    // The pointer b must not be used after this. Only the links to B are cleared: A's link to C
    // has to survive.
    s.destroy(&b->gameObject());
    EXPECT_EQ(es->currentSelected(), nullptr);
    EXPECT_EQ(es->firstSelectedGameObject(), nullptr);
    EXPECT_EQ(a->findSelectableOnDown(), nullptr);
    EXPECT_EQ(a->findSelectableOnRight(), c);
    Engine::runFrames(1);
    // A field made afterwards is not mistaken for the destroyed one.
    InputField* d = addField(s, s.find("Canvas"), "D", 0);
    Engine::runFrames(1);
    // D stands where B stood and could even be given B's old address, so a link kept as a bare
    // pointer might seem to lead to it.
    EXPECT_EQ(a->findSelectableOnDown(), nullptr);
    EXPECT_EQ(es->firstSelectedGameObject(), nullptr);
    EXPECT_FALSE(d->isSelected());

    // The text widget of a field can go away too.
    s.destroy(&a->textComponent()->gameObject());
    EXPECT_EQ(a->textComponent(), nullptr);
    // The field holds its text itself, so it can be set and read back with no widget to show it.
    a->setText("still fine");
    EXPECT_EQ(a->text(), "still fine");
}
