// Screens built from widget definitions, driven by the real event system.
#include <string>
#include <vector>

#include "RenderFixture.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Widgets.h"

namespace {

// Drives widgets by feeding input and then running whole frames, so that the event system sees
// each change by itself. A press and its release get separate frames; a click therefore takes
// three frames, the first for moving the pointer, and leaves the pointer where it clicked.
class WidgetDefTest : public SceneTest {
protected:
    static void pointerTo(Vec2 p) {
        InputFeed::mouseMove(p);
        Engine::runFrames(1);
    }
    static void click(Vec2 p) {
        pointerTo(p);
        InputFeed::mouseButton(0, true);
        Engine::runFrames(1);
        InputFeed::mouseButton(0, false);
        Engine::runFrames(1);
    }
    static void tap(int key) {
        InputFeed::key(key, true);
        Engine::runFrames(1);
        InputFeed::key(key, false);
        Engine::runFrames(1);
    }
    static ui::CanvasDef pixelCanvas() {
        ui::CanvasDef c = ui::defaultCanvasDef();
        c.scaleMode = Canvas::ScaleMode::ConstantPixelSize;  // canvas units are screen pixels
        return c;
    }
};

::testing::AssertionResult rectIs(const RectTransform* rt, Rect want) {
    if (!rt) return ::testing::AssertionFailure() << "no element";
    return rectNear(rt->screenRect(), want);
}

}  // namespace

TEST_F(WidgetDefTest, DefinitionsPlaceElementsByAnchorPivotAndSize) {
    struct Case {
        const char* name;
        std::function<void(ui::ElementDef&)> set;
        Rect want;  // screen pixels, bottom-left origin, on a 1280 x 720 screen
    };
    // The default is 100 x 100 around the centre: 640 - 50 = 590 and 360 - 50 = 310. The stretched
    // case takes its insets as left, bottom, right, top, so its width is 1280 - 10 - 30 = 1240 and
    // its height 720 - 20 - 40 = 660.
    const Case cases[] = {
        {"default", [](ui::ElementDef&) {}, {590, 310, 100, 100}},
        {"top left corner",
         [](ui::ElementDef& d) {
             // Pinning sets the anchor and the pivot together. Since y grows upwards, -10 moves
             // the element down: its top is at 710 and its bottom at 710 - 80 = 630.
             d.pin(ui::kTopLeft);
             d.position = {20, -10};
             d.size = {300, 80};
         },
         {20, 630, 300, 80}},
        {"bottom right corner",
         [](ui::ElementDef& d) {
             // The right edge is at 1280 - 16 = 1264, so the left one is at 1264 - 64 = 1200.
             d.pin(ui::kBottomRight);
             d.position = {-16, 16};
             d.size = {64, 32};
         },
         {1200, 16, 64, 32}},
        {"stretched with insets", [](ui::ElementDef& d) { d.stretch(10, 20, 30, 40); }, {10, 20, 1240, 660}},
        {"scaled about its pivot",
         [](ui::ElementDef& d) {
             // The pivot is the middle of the bottom edge, which stays put while the size doubles
             // to 400 x 100. The left edge is at 640 - 200 = 440 and the bottom remains 0.
             d.pin(ui::kBottom);
             d.size = {200, 50};
             d.scale = {2, 2};
         },
         {440, 0, 400, 100}},
        {"turned a quarter",
         [](ui::ElementDef& d) {
             // Turned about its centre, the element swaps its sides and covers 50 x 200: 640 - 25
             // = 615 and 360 - 100 = 260.
             d.size = {200, 50};
             d.rotation = 90;
         },
         {615, 260, 50, 200}},
    };
    // Filled in the order of cases, so that the same index finds an element and its expected
    // rectangle.
    std::vector<RectTransform*> made;
    open("Layout", [&](Scene& s) {
        Canvas* canvas = ui::createCanvas(s, pixelCanvas());
        for (const Case& c : cases) {
            ui::ElementDef d = ui::defaultElementDef();
            d.name = c.name;
            c.set(d);
            made.push_back(ui::createElement(canvas, d));
        }
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_TRUE(rectIs(made[i], cases[i].want)) << cases[i].name;
        EXPECT_EQ(made[i]->gameObject().name(), cases[i].name);
    }
}

TEST_F(WidgetDefTest, ATextAndAPanelTakeWhatTheirDefinitionSays) {
    Image* panel = nullptr;
    Text* label = nullptr;
    Image* hidden = nullptr;
    Scene& s = open("Card", [&](Scene& sc) {
        Canvas* canvas = ui::createCanvas(sc, pixelCanvas());
        ui::PanelDef p = ui::defaultPanelDef();
        p.name = "Card";
        panel = ui::createPanel(canvas, p);

        ui::TextDef t = ui::defaultTextDef();
        t.name = "Title";
        t.text = "Perfil · Profil";
        t.fontSize = 30;
        t.color = Color(1, 0.9f, 0.6f, 1);
        t.alignment = TextAnchor::MiddleCenter;
        t.shadowOffset = 2;
        label = ui::createText(panel, t);

        ui::ImageDef i = ui::defaultImageDef();
        i.name = "Icon";
        i.active = false;
        i.preserveAspect = true;
        hidden = ui::createImage(panel, i);
    });
    EXPECT_TRUE(rectIs(&panel->rectTransform(), Rect(0, 0, 1280, 720)));  // a panel fills its parent
    EXPECT_TRUE(panel->raycastTarget());
    EXPECT_EQ(&label->gameObject(), s.find("Title"));
    EXPECT_EQ(label->text(), "Perfil · Profil");
    EXPECT_EQ(label->fontSize(), 30);
    EXPECT_EQ(label->alignment(), TextAnchor::MiddleCenter);
    EXPECT_FLOAT_EQ(label->color().g, 0.9f);
    EXPECT_FLOAT_EQ(label->shadowOffset(), 2);
    EXPECT_FALSE(label->raycastTarget());  // a label lets the pointer through
    EXPECT_FALSE(hidden->gameObject().activeSelf());
    EXPECT_FALSE(hidden->isActiveAndEnabled());
    EXPECT_TRUE(hidden->preserveAspect());

    // Only one event system per scene, however many canvases.
    ui::createCanvas(s, ui::defaultCanvasDef());
    // createCanvas supplies the event system itself, which is why no test here makes one; a second
    // canvas has to reuse the first one's.
    EXPECT_EQ(s.findObjectsOfType<EventSystem>(true).size(), 1u);

    ui::TextDef orphan = ui::defaultTextDef();
    // The cast chooses the overload that takes a GameObject. Without a parent nothing is made: the
    // result is null and one error is logged, the only one of the whole test.
    EXPECT_EQ(ui::createText(static_cast<GameObject*>(nullptr), orphan), nullptr);
    EXPECT_EQ(Log::countAtLeast(LogLevel::Error), 1u);
}

TEST_F(WidgetDefTest, AButtonClicksTintsAndGrowsUnderThePointer) {
    // The buttons keep callbacks that refer to these counters, so they are declared outside the
    // builder, which has long returned when the callbacks run.
    int clicks = 0, entered = 0, left = 0;
    Button* play = nullptr;
    Button* locked = nullptr;
    open("Menu", [&](Scene& s) {
        Canvas* canvas = ui::createCanvas(s, pixelCanvas());
        ui::ButtonDef b = ui::defaultButtonDef();
        b.name = "Play";
        b.text = "Play";
        b.pin(ui::kBottomLeft);
        b.position = {100, 100};
        b.size = {200, 60};
        b.colors.normal = Color(0, 0, 1, 1);
        b.colors.highlighted = Color(0, 1, 0, 1);
        b.colors.pressed = Color(1, 0, 0, 1);
        b.colors.disabled = Color(0.5f, 0.5f, 0.5f, 0.5f);
        b.hoverScale = 1.1f;
        b.onClick = [&] { ++clicks; };
        b.onPointerEntered = [&] { ++entered; };
        b.onPointerLeft = [&] { ++left; };
        play = ui::createButton(canvas, b);

        // The definition is reused, so this button has the same colours, hover scale and callbacks
        // as the first. Its clicks and pointer events go to the same counters, which the checks at
        // the end depend on.
        b.name = "Locked";
        b.position = {400, 100};
        b.interactable = false;
        locked = ui::createButton(canvas, b);
    });
    Image* img = play->getComponent<Image>();
    ASSERT_NE(play->gameObject().findChild("Text"), nullptr);
    EXPECT_EQ(play->gameObject().findChild("Text")->getComponent<Text>()->text(), "Play");
    EXPECT_EQ(img->color(), Color(0, 0, 1, 1));

    // The middle of the first button, which spans 100 to 300 by 100 to 160.
    pointerTo({200, 130});
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(img->color(), Color(0, 1, 0, 1));
    Engine::runFrames(12);  // 0.2 s: the growth takes 0.1
    EXPECT_NEAR(play->gameObject().localScale().x, 1.1f, 1e-5);
    InputFeed::mouseButton(0, true);
    Engine::runFrames(1);
    EXPECT_EQ(img->color(), Color(1, 0, 0, 1));
    EXPECT_EQ(clicks, 0);  // a click is a release over the button
    InputFeed::mouseButton(0, false);
    Engine::runFrames(1);
    EXPECT_EQ(clicks, 1);
    // The click also selected the button, and the Return check below needs that focus.
    EXPECT_TRUE(play->isSelected());

    // With the focus on it, Return clicks it too; Space, which may fire an
    // ability in play, does not.
    tap(Key::Return);
    EXPECT_EQ(clicks, 2);
    tap(Key::Space);
    EXPECT_EQ(clicks, 2);

    pointerTo({700, 400});
    EXPECT_EQ(left, 1);
    Engine::runFrames(12);
    EXPECT_NEAR(play->gameObject().localScale().x, 1.0f, 1e-5);
    EXPECT_EQ(img->color(), Color(0, 0, 1, 1));

    // Hidden while under the pointer, it comes back at rest.
    pointerTo({200, 130});
    Engine::runFrames(12);
    play->gameObject().setActive(false);
    // The pointer moves away while the button is hidden. Only one frame follows its return, less
    // than the 0.1 s that the scaling takes, so the normal size has to be there at once and not be
    // reached by shrinking.
    pointerTo({700, 400});
    play->gameObject().setActive(true);
    Engine::runFrames(1);
    EXPECT_EQ(img->color(), Color(0, 0, 1, 1));
    EXPECT_NEAR(play->gameObject().localScale().x, 1.0f, 1e-5);
    // Cleared so that the next checks count only what the locked button reports.
    entered = left = 0;

    // A button that is not interactable shows it, and ignores the pointer.
    EXPECT_EQ(locked->getComponent<Image>()->color(), Color(0.5f, 0.5f, 0.5f, 0.5f));
    // The middle of the locked button, which spans 400 to 600. The pointer stays there for the
    // checks that follow.
    click({500, 130});
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(entered, 0);
    EXPECT_NEAR(locked->gameObject().localScale().x, 1.0f, 1e-5);
    // Made interactable later, it shows it at once (the pointer is still over
    // it) and works.
    locked->setInteractable(true);
    Engine::runFrames(1);
    EXPECT_EQ(locked->getComponent<Image>()->color(), Color(0, 1, 0, 1));
    pointerTo({700, 400});
    EXPECT_EQ(locked->getComponent<Image>()->color(), Color(0, 0, 1, 1));
    click({500, 130});
    // Two clicks came from the first button, by mouse and by Return; the third is the unlocked
    // one's, through the shared callback.
    EXPECT_EQ(clicks, 3);
}

TEST_F(WidgetDefTest, AButtonWithoutTransitionLeavesItsLookToTheScreen) {
    Button* b = nullptr;
    int clicks = 0;
    open("Menu", [&](Scene& s) {
        Canvas* canvas = ui::createCanvas(s, pixelCanvas());
        ui::ButtonDef d = ui::defaultButtonDef();
        d.transition = Button::Transition::None;
        d.colors.normal = Color(0.2f, 0.3f, 0.4f, 1);
        // Set to a value that would be noticed, because a transition of None has to switch off the
        // growth as well as the tint while clicks go on working.
        d.hoverScale = 1.5f;
        d.onClick = [&] { ++clicks; };
        b = ui::createButton(canvas, d);
    });
    EXPECT_EQ(b->gameObject().findChild("Text"), nullptr);  // no caption without text
    b->getComponent<Image>()->setColor(Color(1, 0, 1, 1));  // the screen's own look
    // A button with the default placement sits at the centre of the 1280 x 720 screen.
    click({640, 360});
    // Ten frames are longer than the 0.1 s that growing takes, so any growth would show by now.
    Engine::runFrames(10);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b->getComponent<Image>()->color(), Color(1, 0, 1, 1));
    EXPECT_NEAR(b->gameObject().localScale().x, 1.0f, 1e-6);
}

TEST_F(WidgetDefTest, AnInputFieldFromItsDefinitionTakesTextAndReports) {
    InputField* nick = nullptr;
    InputField* pass = nullptr;
    std::vector<std::string> changed, submitted;
    open("Account", [&](Scene& s) {
        Canvas* canvas = ui::createCanvas(s, pixelCanvas());
        ui::InputFieldDef f = ui::defaultInputFieldDef();
        f.name = "Nickname";
        f.placeholder = "Nickname";
        f.position = {0, 60};
        f.characterLimit = 12;
        f.onValueChanged = [&](const std::string& t) { changed.push_back(t); };
        nick = ui::createInputField(canvas, f);

        // Starts again from the defaults, so that the nickname's character limit and callback do
        // not carry over to the password.
        f = ui::defaultInputFieldDef();
        f.name = "Password";
        f.text = "abc";
        f.contentType = InputField::ContentType::Password;
        f.position = {0, -60};
        f.onSubmit = [&](const std::string& t) { submitted.push_back(t); };
        pass = ui::createInputField(canvas, f);
    });
    GameObject* hint = nick->placeholder();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->getComponent<Text>()->text(), "Nickname");
    EXPECT_TRUE(hint->activeSelf());
    EXPECT_FALSE(pass->placeholder()->activeSelf());  // it has text
    EXPECT_EQ(pass->textComponent()->text(), "***");
    // The text keeps the padding inside the box.
    EXPECT_TRUE(rectIs(nick->textComponent()->rectTransformIfAny(), Rect(500, 395, 280, 50)));

    click({640, 420});
    ASSERT_TRUE(nick->isFocused());
    InputFeed::text("Zoë Müller the Great");
    Engine::runFrames(1);
    // The limit of 12 counts characters, not bytes: "Zoë", a space, "Müller", a space and "t" make
    // 3 + 1 + 6 + 1 + 1 = 12, though they take 14 bytes in UTF-8.
    EXPECT_EQ(nick->text(), "Zoë Müller t");
    // The whole piece of fed text causes a single report, and it carries the text after cutting.
    EXPECT_EQ(changed, (std::vector<std::string>{"Zoë Müller t"}));
    EXPECT_FALSE(hint->activeSelf());

    // select gives the keyboard to the field without a click. The new letters then go after the
    // existing "abc", not in place of it.
    pass->select();
    InputFeed::text("de");
    Engine::runFrames(1);
    tap(Key::Return);
    EXPECT_EQ(submitted, (std::vector<std::string>{"abcde"}));
    // Only the label is masked, one star per letter; the callback above received the real text.
    EXPECT_EQ(pass->textComponent()->text(), "*****");
}
