/*
 * Draws small scenes with the real OpenGL renderer and checks single pixels of the resulting
 * frames. A test builds its scene inside shoot(), which returns a frame, then often changes an
 * object and calls again() to compare. Unlit materials and flat backgrounds are used where an
 * exact colour is expected; lit scenes are checked by ratios and wide limits. Rows count from the
 * bottom, so a larger y is higher on the screen. Without a usable OpenGL context the fixture skips
 * these tests.
 */
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "RenderFixture.h"
#include "platform/assets/Material.h"
#include "platform/assets/Primitives.h"
#include "platform/render/Backdrop.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PostProcess.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {

// The camera is not turned, so it looks along +z; tests place it at a negative z to see objects
// near the origin.
Camera* addCamera(Scene& s, Vec3 pos, Camera::ClearFlags clear = Camera::ClearFlags::SolidColor,
                  Color bg = Color::black()) {
    GameObject* o = s.createObject("Main Camera");
    o->setTag("MainCamera");
    o->setPosition(pos);
    Camera* c = o->addComponent<Camera>();
    c->setClearFlags(clear);
    c->setBackgroundColor(bg);
    return c;
}

GameObject* addMesh(Scene& s, const std::string& name, std::shared_ptr<Mesh> mesh,
                    std::shared_ptr<Material> m, Vec3 pos, Vec3 scale = Vec3(1)) {
    GameObject* o = s.createObject(name);
    o->setPosition(pos);
    o->setLocalScale(scale);
    o->addComponent<MeshRenderer>(std::move(mesh), std::move(m));
    return o;
}

// Without lighting, the material's colour reaches the frame as given and can be compared directly.
std::shared_ptr<Material> unlit(Color c, Material::Blend b = Material::Blend::Opaque) {
    auto m = Material::create("Unlit", c, b);
    m->setUnlit(true);
    return m;
}

Color at(const Texture& t, int x, int y) { return t.getPixel(x, y); }
constexpr int cx = ScreenshotTest::kWidth / 2, cy = ScreenshotTest::kHeight / 2;

}  // namespace

TEST_F(ScreenshotTest, LitBoxStandsInFrontOfTheBackdrop) {
    Light* sun = nullptr;
    auto frame = shoot([&](Scene& s) {
        addCamera(s, Vec3(0, 0, -4), Camera::ClearFlags::Backdrop);
        s.createObject("Backdrop")->addComponent<Backdrop>();
        GameObject* box = addMesh(s, "Box", Primitives::box(),
                                  Material::create("Red", Color(0.9f, 0.1f, 0.1f, 1)), Vec3(0), Vec3(1.4f));
        box->setEulerAngles(Vec3(20, 30, 0));
        GameObject* l = s.createObject("Sun");
        l->setPosition(Vec3(-2, 3, -4));
        // A directional light has no use for its position except here, where it sets the direction
        // towards the origin.
        l->lookAt(Vec3(0));
        sun = l->addComponent<Light>(Light::Type::Directional);
    });
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->width(), kWidth);
    const Color box = at(*frame, cx, cy);
    EXPECT_GT(box.r, 0.35f);
    // Shading changes the brightness but hardly the hue, so the red box is known by its ratio to
    // the other channels.
    EXPECT_GT(box.r, 2.5f * box.g);
    EXPECT_GT(box.r, 2.5f * box.b);
    // The corners show space: dark and not red.
    for (auto [x, y] : {std::pair{4, 4}, {kWidth - 5, kHeight - 5}}) {
        const Color c = at(*frame, x, y);
        EXPECT_LT(c.r, 0.3f) << x << "," << y;
        EXPECT_LT(c.r, c.b + 0.1f) << x << "," << y;
    }
    // The light lights it: without it only the ambient light is left.
    sun->setIntensity(0);
    const Color dark = at(*again(), cx, cy);
    EXPECT_LT(dark.r, box.r - 0.15f);
}

TEST_F(ScreenshotTest, AmbientLightStaysWithItsScene) {
    // A white box lit by nothing but the ambient light, in two scenes one after the other.
    auto build = [&](Scene& s, bool green) {
        addCamera(s, Vec3(0, 0, -4));
        addMesh(s, "Box", Primitives::box(), Material::create("White", Color::white()), Vec3(0), Vec3(1.4f));
        // The ambient colour is set on the scene passed in, and the second build leaves it alone
        // on purpose.
        if (green) Light::setAmbient(s, Color(0.1f, 0.8f, 0.1f, 1));
    };
    const Color first = at(*shoot([&](Scene& s) { build(s, true); }), cx, cy);
    EXPECT_GT(first.g, 3 * first.r);
    // The same scene name is registered and loaded again, so this is a new scene that must not
    // inherit the green light.
    const Color next = at(*shoot([&](Scene& s) { build(s, false); }), cx, cy);
    EXPECT_LT(next.g, 1.5f * next.r) << "the next scene starts with the default ambient light";
    EXPECT_EQ(Light::ambient(SceneManager::activeScene()), Color(0.18f, 0.19f, 0.24f, 1));
}

TEST_F(ScreenshotTest, TextureGoneFromTheSceneLeavesTheGpuToo) {
    Image* image = nullptr;
    shoot([&](Scene& s) {
        GameObject* c = s.createObject("Canvas");
        c->addComponent<Canvas>();
        GameObject* o = s.createObject("Picture", c);
        o->addComponent<RectTransform>()->place(Vec2(0), Vec2(0), Vec2(10, 10), Vec2(50, 50));
        // The image holds the one reference to this texture, so destroying its object frees the
        // picture as well.
        image = o->addComponent<Image>(Texture::solid(Color::red(), 4, 4));
    });
    // The renderer is shared by the whole suite and may hold other textures, so the change is
    // compared and not the total.
    const int held = renderer_->stats().texturesOnGpu;
    SceneManager::activeScene().destroy(&image->gameObject());  // with the last reference to the picture
    again();                                                    // the object goes at the end of this frame
    again();
    EXPECT_EQ(renderer_->stats().texturesOnGpu, held - 1);
}

TEST_F(ScreenshotTest, BackFacesAreCulledAndFrontFacesDrawn) {
    GameObject* quad = nullptr;
    auto frame = shoot([&](Scene& s) {
        addCamera(s, Vec3(0, 0, -3));
        quad = addMesh(s, "Quad", Primitives::quad(Vec2(2)), unlit(Color::white()), Vec3(0));
    });
    // The quad's front faces -z, towards the camera. This first check matters: without it, the
    // black expected after the turn could also mean that nothing was ever drawn.
    EXPECT_TRUE(colorNear(at(*frame, cx, cy), Color::white(), 0.02f));
    quad->setEulerAngles(Vec3(0, 180, 0));  // now seen from behind
    EXPECT_TRUE(colorNear(at(*again(), cx, cy), Color::black(), 0.02f));
}

TEST_F(ScreenshotTest, TextShowsTheAccentsOfTheFiveLanguages) {
    // Each accented letter must reach higher (or lower, for ç) than its bare letter.
    struct Case {
        const char* accented;
        const char* bare;
        bool above;
    };
    const Case cases[] = {{"É", "E", true}, {"Ñ", "N", true},  {"Ü", "U", true}, {"à", "a", true},
                          {"ô", "o", true}, {"ç", "c", false}, {"ß", "ss", true}};
    Text* text = nullptr;
    shoot([&](Scene& s) {
        addCamera(s, Vec3(0, 0, -5));
        GameObject* c = s.createObject("Canvas");
        // One unit per pixel keeps the 96 pixel text at full size in a frame 240 high, large
        // enough for accents to be measured.
        c->addComponent<Canvas>()->setScaleMode(Canvas::ScaleMode::ConstantPixelSize);
        GameObject* t = s.createObject("Label", c);
        t->addComponent<RectTransform>()->place(Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(300, 200));
        text = t->addComponent<Text>("", 96);
        text->setAlignment(TextAnchor::MiddleCenter);
    });
    // Draws the string and returns its highest row, its lowest row and the number of bright
    // pixels. Text is bright on black, so red above 0.5 counts as ink.
    auto inkRows = [&](const char* str) {
        text->setText(str);
        auto f = again();
        // Start values outside the frame, so that any inked row replaces them; with no ink they
        // stay at -1 and kHeight.
        int top = -1, bottom = kHeight, ink = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (f->getPixel(x, y).r > 0.5f) {
                    top = std::max(top, y), bottom = std::min(bottom, y), ++ink;
                }
        return std::tuple{top, bottom, ink};
    };
    for (const Case& c : cases) {
        auto [aTop, aBottom, aInk] = inkRows(c.accented);
        auto [bTop, bBottom, bInk] = inkRows(c.bare);
        // The bare letter is the measure for the next checks, so a blank one ends the test here.
        ASSERT_GT(bInk, 50) << c.bare;
        EXPECT_GT(aInk, 50) << c.accented;
        if (std::string(c.accented) == "ß") {
            EXPECT_NE(aInk, bInk);  // its own glyph, not the replacement box nor "ss"
        } else if (c.above) {
            // The four rows of margin keep small differences at the edges of the glyphs from
            // passing as an accent.
            EXPECT_GE(aTop, bTop + 4) << c.accented << " has no accent above";
        } else {
            EXPECT_LE(aBottom, bBottom - 4) << c.accented << " has no cedilla";
        }
    }
}

TEST_F(ScreenshotTest, ImagesBlendByTheirAlpha) {
    struct Case {
        Color under, over, want;
    };
    const Case cases[] = {
        {Color::black(), Color(1, 0, 0, 0.5f), Color(0.5f, 0, 0, 1)},
        {Color::white(), Color(0, 0, 1, 0.25f), Color(0.75f, 0.75f, 1, 1)},
        {Color(0, 1, 0, 1), Color(1, 1, 1, 0), Color(0, 1, 0, 1)},
    };
    Image *under = nullptr, *over = nullptr;
    shoot([&](Scene& s) {
        addCamera(s, Vec3(0, 0, -5));
        GameObject* c = s.createObject("Canvas");
        c->addComponent<Canvas>();
        GameObject* u = s.createObject("Under", c);
        u->addComponent<RectTransform>()->fill();
        under = u->addComponent<Image>();
        // Made after its sibling, so it is drawn on top of it.
        GameObject* o = s.createObject("Over", c);
        o->addComponent<RectTransform>()->place(Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(400, 300));
        over = o->addComponent<Image>();
    });
    for (const Case& c : cases) {
        under->setColor(c.under);
        over->setColor(c.over);
        auto f = again();
        // The result is over * a + under * (1 - a). For blue at 0.25 on white, red is 0 + 0.75 and
        // blue is 0.25 + 0.75 = 1.
        EXPECT_TRUE(colorNear(at(*f, cx, cy), c.want, 0.02f));
        // The corner must show the lower image alone. Taken as plain pixels, 400 by 300 would
        // cover the 320 by 240 frame, so the canvas's default scaling has to shrink it.
        EXPECT_TRUE(colorNear(at(*f, 3, 3), c.under, 0.02f));
    }
}

TEST_F(ScreenshotTest, LineOnTopIsDrawnOverTheScene) {
    LineRenderer* line = nullptr;
    auto frame = shoot([&](Scene& s) {
        addCamera(s, Vec3(0, 0, -5));
        // The wall at z = -2 is 3 units from the camera and the line is 5, so by depth alone the
        // wall would hide it.
        addMesh(s, "Wall", Primitives::quad(Vec2(1.5f)), unlit(Color::white()), Vec3(0, 0, -2));
        GameObject* l = s.createObject("Line");
        line = l->addComponent<LineRenderer>();
        line->setPositions({Vec3(-3, 0, 0), Vec3(3, 0, 0)});
        line->setWidth(0.3f, 0.3f);
        line->setColors(Color::green(), Color::green());
        line->setSortingLayerName("OnTop");
    });
    EXPECT_TRUE(colorNear(at(*frame, cx, cy), Color::green(), 0.05f));
    EXPECT_TRUE(colorNear(at(*frame, cx - 120, cy), Color::green(), 0.05f));  // beside the wall too
    EXPECT_TRUE(colorNear(at(*frame, cx, cy + 40), Color::white(), 0.02f));   // the wall above the line
    EXPECT_TRUE(colorNear(at(*frame, cx - 120, cy + 40), Color::black(), 0.02f));
    // On the default layer the wall in front hides it.
    line->setSortingLayerName("Default");
    EXPECT_TRUE(colorNear(at(*again(), cx, cy), Color::white(), 0.02f));
}

TEST_F(ScreenshotTest, TransparentMaterialBlendsOverAnOpaqueOne) {
    auto frame = shoot([&](Scene& s) {
        addCamera(s, Vec3(0, 0, -3));
        // Made first, drawn last: transparent surfaces wait for the opaque ones.
        addMesh(s, "Glass", Primitives::quad(Vec2(1)),
                unlit(Color(1, 0, 0, 0.5f), Material::Blend::Transparent), Vec3(0));
        // The glass is nearer than this wall. Drawn first, it would blend with the black
        // background or hide the wall by its depth, and the centre would not be purple.
        addMesh(s, "Wall", Primitives::quad(Vec2(4)), unlit(Color(0, 0, 1, 1)), Vec3(0, 0, 1));
    });
    EXPECT_TRUE(colorNear(at(*frame, cx, cy), Color(0.5f, 0, 0.5f, 1), 0.03f));
    // To the side of the glass the wall keeps its own colour.
    EXPECT_TRUE(colorNear(at(*frame, cx + 100, cy), Color(0, 0, 1, 1), 0.02f));
}

TEST_F(ScreenshotTest, VignetteDarkensTheCornersOnlyWhileOn) {
    PostProcess* post = nullptr;
    auto frame = shoot([&](Scene& s) {
        Camera* cam = addCamera(s, Vec3(0, 0, -1));
        post = cam->gameObject().addComponent<PostProcess>();
        // Bloom is switched off so that the vignette is the one effect that can change the
        // brightness.
        post->setBloom(false);
        addMesh(s, "Wall", Primitives::quad(Vec2(10)), unlit(Color(0.6f, 0.6f, 0.6f, 1)), Vec3(0, 0, 1));
    });
    EXPECT_LT(at(*frame, 1, 1).r, at(*frame, cx, cy).r - 0.1f);
    post->setEnabled(false);
    auto plain = again();
    // With the effect off, corner and centre are equal, which also shows that the wall fills the
    // frame and that the darker corner came from the vignette.
    EXPECT_TRUE(colorNear(at(*plain, 1, 1), at(*plain, cx, cy), 0.01f));
}

TEST_F(ScreenshotTest, OverlayDrawsATextureOverTheWholeScreen) {
    // Drawing happens in onGUI, which runs after the scene is rendered and so lands on top of it.
    class Fade : public Component {
    public:
        void onGUI() override {
            // The colour stays in force for the draw that follows. Black at half alpha over the
            // white background gives 0.5.
            Overlay::setColor(Color(1, 1, 1, 0.5f));
            Overlay::drawTexture(Overlay::fullScreen(), Texture::solid(Color::black()));
        }
    };
    auto frame = shoot([&](Scene& s) {
        addCamera(s, Vec3(0, 0, -5), Camera::ClearFlags::SolidColor, Color::white());
        s.createObject("Fader")->addComponent<Fade>();
    });
    EXPECT_TRUE(colorNear(at(*frame, 2, 2), Color(0.5f, 0.5f, 0.5f, 1), 0.02f));
    // Opposite corners are checked, so a texture that covers only a part of the screen fails.
    EXPECT_TRUE(colorNear(at(*frame, kWidth - 2, kHeight - 2), Color(0.5f, 0.5f, 0.5f, 1), 0.02f));
}

TEST_F(ScreenshotTest, ScreenshotIsAPngOfTheFrame) {
    auto frame = shoot([&](Scene& s) {
        addCamera(s, Vec3(0, 0, -3), Camera::ClearFlags::SolidColor, Color(0.2f, 0.4f, 0.6f, 1));
    });
    const std::string path =
        (std::filesystem::temp_directory_path() / ("marble-render-shot-" + std::to_string(getpid()) + ".png"))
            .string();
    ASSERT_TRUE(renderer_->saveScreenshot(path));
    std::ifstream in(path, std::ios::binary);
    // The extra brackets around the first iterator keep this from being read as a function
    // declaration.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    auto back = Texture::fromEncoded(bytes.data(), bytes.size(), "shot");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), kWidth);
    EXPECT_EQ(back->height(), kHeight);
    // The scene holds nothing but the camera, so any pixel has the background colour.
    EXPECT_TRUE(colorNear(back->getPixel(5, 7), Color(0.2f, 0.4f, 0.6f, 1), 0.01f));
    std::filesystem::remove(path);
}

TEST_F(ScreenshotTest, WindowListsTheDisplaysResolutions) {
    const auto list = Screen::resolutions();
    ASSERT_FALSE(list.empty());
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_GT(list[i].width, 0);
        EXPECT_GT(list[i].height, 0);
        EXPECT_GT(list[i].refreshRate, 0);
        if (i > 0) {
            EXPECT_FALSE(list[i] == list[i - 1]);
        }
    }
    EXPECT_EQ(Log::countAtLeast(LogLevel::Warning), 0u);
}

TEST_F(ScreenshotTest, EveryQualityLevelDrawsTheScene) {
    auto frame = shoot([&](Scene& s) {
        Camera* cam = addCamera(s, Vec3(0, 0, -4), Camera::ClearFlags::Backdrop);
        cam->gameObject().addComponent<PostProcess>();
        addMesh(s, "Box", Primitives::box(), Material::create("Red", Color(0.9f, 0.1f, 0.1f, 1)), Vec3(0),
                Vec3(1.4f));
        GameObject* l = s.createObject("Sun");
        l->setPosition(Vec3(-2, 3, -4));
        l->lookAt(Vec3(0));
        l->addComponent<Light>(Light::Type::Directional);
    });
    // The level is changed while the scene stays open, so the renderer has to adapt what it has
    // already set up.
    for (int level = 0; level < Quality::kLevels; ++level) {
        Quality::setLevel(level);
        const Color c = at(*again(), cx, cy);
        // The limits are loose because lighting and effects may differ between levels; the box
        // must only stay clearly red.
        EXPECT_GT(c.r, 0.3f) << Quality::levelName(level);
        EXPECT_GT(c.r, 2.5f * c.g) << Quality::levelName(level);
    }
    EXPECT_STREQ(Quality::levelName(0), "Very low");
    EXPECT_STREQ(Quality::levelName(5), "Ultra");
    // Covers the whole loop: a level that draws correctly but logs a warning fails as well.
    EXPECT_EQ(Log::countAtLeast(LogLevel::Warning), 0u);
}
