// Where the interface lands, read from the draw list the null renderer keeps:
// no GPU needed.
#include <memory>
#include <string>

#include "RenderFixture.h"
#include "platform/render/NullRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDrawList.h"

namespace {

// Gives each test a scene and a NullRenderer that keeps its draw list. The pointer is shared with
// the engine, so a test can run a frame and then read what that frame would have drawn.
class UiDrawListTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        null_ = std::make_shared<NullRenderer>();
        null_->setKeepDrawList(true);
        Engine::addSubsystem(null_);
    }

    // A 300 x 50 field centred on the 1280 x 720 screen (canvas scale 1).
    InputField* openField(TextAnchor alignment, const std::string& text) {
        // The builder passed to open fills this in, and it has run by the time open returns; the
        // text is set only then, once the label is attached.
        InputField* field = nullptr;
        open("Form", [&](Scene& s) {
            GameObject* c = s.createObject("Canvas");
            c->addComponent<Canvas>();
            s.createObject("EventSystem")->addComponent<EventSystem>();
            GameObject* o = s.createObject("Field", c);
            // Anchor and pivot are both the centre, so the field spans 640 ± 150 by 360 ± 25: x
            // from 490 to 790, y from 335 to 385. The caret tests rely on these edges.
            o->addComponent<RectTransform>()->place(Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(300, 50));
            o->addComponent<Image>();
            field = o->addComponent<InputField>();
            GameObject* t = s.createObject("Text", o);
            // The label fills the field with no padding, so text edges and field edges are the
            // same.
            t->addComponent<RectTransform>()->fill();
            Text* label = t->addComponent<Text>();
            label->setAlignment(alignment);
            field->setTextComponent(label);
        });
        field->setText(text);
        return field;
    }

    std::shared_ptr<NullRenderer> null_;
};

}  // namespace

TEST_F(UiDrawListTest, CaretSitsAfterTheLettersBeforeItForEveryAlignment) {
    auto font = Font::defaultFont();
    ASSERT_TRUE(font);
    // The size 24 used for measuring has to match the label's font size, which openField leaves at
    // its default. Measuring with the font itself keeps the expected positions free of fixed glyph
    // widths.
    const float lineH = font->lineHeight(24);
    const float zoe = font->measureWidth("Zoë", 24), z = font->measureWidth("Z", 24);
    const float left = 490, right = 790, top = 385, bottom = 335;
    // The caret index counts letters, not bytes: ë takes two bytes in UTF-8, yet 3 is the end of
    // "Zoë". The caret's top lies a tenth of a line below the line's top. With a line height of
    // 30, a middle-aligned line tops out at 375 and its caret at 372.
    struct Case {
        TextAnchor alignment;
        int caret;
        float x;       // caret's left edge
        float upperY;  // its top
    } cases[] = {
        {TextAnchor::UpperLeft, 0, left, top - lineH * 0.1f},
        {TextAnchor::UpperLeft, 1, left + z, top - lineH * 0.1f},
        {TextAnchor::UpperLeft, 3, left + zoe, top - lineH * 0.1f},
        {TextAnchor::MiddleCenter, 0, 640 - zoe / 2, 360 + lineH / 2 - lineH * 0.1f},
        {TextAnchor::MiddleCenter, 3, 640 + zoe / 2, 360 + lineH / 2 - lineH * 0.1f},
        {TextAnchor::LowerRight, 0, right - zoe, bottom + lineH - lineH * 0.1f},
        {TextAnchor::LowerRight, 3, right, bottom + lineH - lineH * 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("alignment " + std::to_string(static_cast<int>(c.alignment)) + ", caret " +
                     std::to_string(c.caret));
        InputField* field = openField(c.alignment, "Zoë");
        EXPECT_FALSE(UiDraw::caret(*field)) << "no caret before the field has the keyboard";
        field->select();
        field->setCaretPosition(c.caret);
        auto q = UiDraw::caret(*field);
        ASSERT_TRUE(q);
        // The quad's corners run bottom left, top left, then the right side, so corner 0 gives the
        // left edge and corner 1 the top.
        EXPECT_NEAR((*q)[0].x, c.x, 0.01f);
        EXPECT_NEAR((*q)[1].y, c.upperY, 0.01f);
        // At 0.8 of the line height, the caret leaves a tenth of a line free both above and below.
        EXPECT_NEAR((*q)[1].y - (*q)[0].y, lineH * 0.8f, 0.01f);
        EXPECT_GT((*q)[2].x, (*q)[1].x);
    }
}

TEST_F(UiDrawListTest, PasswordCaretFollowsTheMaskNotTheLetters) {
    InputField* field = openField(TextAnchor::UpperLeft, "iii");
    field->setContentType(InputField::ContentType::Password);
    field->select();
    field->setCaretPosition(3);
    auto q = UiDraw::caret(*field);
    ASSERT_TRUE(q);
    // The caret has to be placed by measuring the displayed stars. In a proportional font "iii"
    // and "***" usually differ in width, so measuring the real letters would put it elsewhere.
    EXPECT_NEAR((*q)[0].x, 490 + Font::defaultFont()->measureWidth("***", 24), 0.01f);
}

TEST_F(UiDrawListTest, FrameListsEachCanvasAsALayerWithItsCaretAndTheOverlayLast) {
    InputField* field = openField(TextAnchor::UpperLeft, "Zoë");
    Engine::runFrames(1);
    // This refers to the renderer's own list, which shows the new content after each frame;
    // anything to be compared across frames has to be copied out first, as the vertex count is
    // below.
    const UiDrawList& list = null_->drawList();
    ASSERT_EQ(list.layers().size(), 1u);
    EXPECT_EQ(list.widgets(), 2);  // the field's image and its text
    const size_t unfocused = list.vertices().size();

    field->select();
    Engine::runFrames(1);
    ASSERT_EQ(list.layers().size(), 1u);
    // A quad is two triangles of three vertices each, with no sharing, hence six.
    EXPECT_EQ(list.vertices().size(), unfocused + 6) << "the caret adds one quad";
    const UiDrawList::Run& last = list.runs().back();
    EXPECT_FALSE(last.texture) << "the caret is plain colour";
    const auto q = UiDraw::caret(*field);
    ASSERT_TRUE(q);
    // The caret is drawn after its canvas's widgets, so its run is the last one and that run's
    // first vertex is the caret's bottom-left corner.
    EXPECT_EQ(list.vertices()[last.first].position, (*q)[0]);

    // Draws through the overlay instead of a canvas, which has to give a second layer placed after
    // the canvas's own.
    struct Marker : Component {
        void onGUI() override { Overlay::drawTexture(Rect(10, 20, 30, 40), Texture::white()); }
    };
    SceneManager::activeScene().createObject("Marker")->addComponent<Marker>();
    Engine::runFrames(1);
    ASSERT_EQ(list.layers().size(), 2u);
    const UiDrawList::Layer& overlay = list.layers().back();
    ASSERT_EQ(overlay.runCount, 1u);
    // Top-left overlay pixels land bottom-left on the 720-pixel-high screen.
    const UiVertex& corner = list.vertices()[list.runs()[overlay.firstRun].first];
    // The rectangle starts 20 pixels from the top and is 40 high, so its lower edge is 60 pixels
    // down, at y = 660 when counted from the bottom.
    EXPECT_EQ(corner.position, Vec3(10, 720 - 60, 0));
}

TEST_F(UiDrawListTest, SlicedImageIsNineQuadsWhoseCornersKeepTheirSize) {
    open("Panel", [](Scene& s) {
        GameObject* c = s.createObject("Canvas");
        c->addComponent<Canvas>();
        GameObject* o = s.createObject("Panel", c);
        // Anchor and pivot are both the bottom-left corner, so the panel spans x 100 to 300 and y
        // 100 to 180.
        o->addComponent<RectTransform>()->place(Vec2(0), Vec2(0), Vec2(100, 100), Vec2(200, 80));
        auto* img = o->addComponent<Image>(std::make_shared<Texture>(32, 32));
        img->setSliceBorder(Vec4(8));
    });
    Engine::runFrames(1);
    const UiDrawList& list = null_->drawList();
    // The borders cut the panel into three columns and three rows. The columns are 8, 184 and 8
    // pixels wide and the rows 8, 64 and 8 high: only the middle parts stretch.
    ASSERT_EQ(list.vertices().size(), 9u * 6u);
    // The first quad is the bottom-left corner: 8 x 8 pixels from the panel's corner.
    EXPECT_EQ(list.vertices()[0].position, Vec3(100, 100, 0));
    // Vertex 2 is the corner diagonally opposite vertex 0, so the two together give the quad's
    // size.
    EXPECT_EQ(list.vertices()[2].position, Vec3(108, 108, 0));
}
