/*
 * Checks that resources are found by path below a root folder, remembered after the first load,
 * and reported as absent when missing or damaged. The loading tests write small files into a
 * folder of their own and read them back through Resources, without starting the engine. The
 * remaining tests cover what text and materials rest on: UTF-8 decoding, font layout with
 * wrapping, and material properties reached by name.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "RenderFixture.h"
#include "platform//assets/Font.h"
#include "platform/assets/Material.h"
#include "platform/assets/Resources.h"
#include "platform/common/Utf8.h"

namespace {
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ctest runs each test in its own process, side by side: one folder each.
        root_ = std::filesystem::temp_directory_path() / ("marble-resources-test-" + std::to_string(getpid()));
        // Process ids are reused, so a folder left by an earlier run could otherwise supply files
        // this test never wrote.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "Emblems");
        std::filesystem::create_directories(root_ / "Texts");
        Resources::setRoot(root_.string());
        // The test of missing resources counts log lines exactly and needs an empty log.
        Log::clearLines();
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::filesystem::path root_;
};
}  // namespace

TEST_F(ResourcesTest, TexturesLoadByPathWithoutExtension) {
    Texture t(4, 2);
    t.fill(Color(0, 0, 1, 1));
    t.setPixel(3, 1, Color(1, 0, 0, 1));  // top-right
    ASSERT_TRUE(t.savePng((root_ / "Emblems" / "Emblem-000.png").string()));
    auto back = Resources::loadTexture("Emblems/Emblem-000");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 4);
    EXPECT_EQ(back->height(), 2);
    // PNG stores the top row first, so saving and loading must both flip. If only one did, the red
    // pixel would come back at (3, 0).
    EXPECT_EQ(back->getPixel(3, 1), Color(1, 0, 0, 1));  // rows stay bottom-up
    EXPECT_EQ(back->getPixel(0, 0), Color(0, 0, 1, 1));
    // The second load must return the same object, not an equal copy.
    EXPECT_EQ(Resources::loadTexture("Emblems/Emblem-000"), back);
}

TEST_F(ResourcesTest, MissingOrBadResourcesGiveNothingAndOneLogLine) {
    std::ofstream(root_ / "Emblems" / "Emblem-001.png") << "not a picture";
    EXPECT_FALSE(Resources::loadTexture("Emblems/Emblem-001"));
    EXPECT_FALSE(Resources::loadTexture("Emblems/Emblem-119"));
    EXPECT_FALSE(Resources::loadTexture("Emblems/Emblem-119"));
    // Asked for twice but logged once, so a failed lookup has to be remembered too.
    EXPECT_EQ(Log::count("Missing texture resource: Emblems/Emblem-119"), 1u);
    // A path that climbs out of the root gives nothing.
    EXPECT_FALSE(Resources::loadText("../outside"));
    EXPECT_FALSE(Resources::loadFont("Fonts/None"));
    EXPECT_FALSE(Resources::findMaterial("NoSuchMaterial"));
}

TEST_F(ResourcesTest, TextsAndRegisteredMaterialsAndTextures) {
    std::ofstream(root_ / "Texts" / "English.txt") << "0|Play\n1|Señor";
    EXPECT_EQ(Resources::loadText("Texts/English"), std::optional<std::string>("0|Play\n1|Señor"));
    auto m = Material::create("Glass", Color(1, 1, 1, 0.3f), Material::Blend::Transparent);
    Resources::registerMaterial("Glass", m);
    EXPECT_EQ(Resources::findMaterial("Glass"), m);
    auto t = Texture::solid(Color::red());
    Resources::registerTexture("Generated/Red", t);
    // No such file exists: registered textures are found through the same call as those on disk.
    EXPECT_EQ(Resources::loadTexture("Generated/Red"), t);
}

TEST(FontTest, DecodesUtf8AndReplacesBadBytes) {
    EXPECT_EQ(utf8::decode("aé€😀"), (std::u32string{U'a', U'é', U'€', U'😀'}));
    // 0xC3 opens a two-byte sequence that never comes, and gives one replacement character.
    EXPECT_EQ(utf8::decode("a\xC3"), (std::u32string{U'a', 0xFFFD}));
    // Decoded naively these bytes would make a slash; instead each of the two bytes is replaced.
    EXPECT_EQ(utf8::decode("\xC0\xAF"), (std::u32string{0xFFFD, 0xFFFD}));  // overlong
    EXPECT_EQ(utf8::encode(U"Città"), "Città");
}

TEST(FontTest, DefaultFontLaysOutAccentedTextAndWraps) {
    auto font = Font::defaultFont();
    ASSERT_TRUE(font) << "neither assets/Fonts nor the system font";
    Font::LayoutOptions o;
    o.pixelSize = 20;
    auto one = font->layout("¡Año récord!", o);
    EXPECT_EQ(one.lines, 1);
    EXPECT_EQ(one.quads.size(), 11u);  // twelve letters; the space draws nothing
    o.wrap = true;
    // The box is measured from the one-line width, so the break is forced whatever size the font's
    // letters have.
    o.box = Vec2(one.size.x * 0.6f, 0);
    auto two = font->layout("¡Año récord!", o);
    EXPECT_EQ(two.lines, 2);
    EXPECT_LE(two.size.x, o.box.x);
}

TEST(MaterialTest, NamedPropertiesAndRenderingMode) {
    Material m("Gauge", Color::green());
    m.setColor("_Tint", Color(0.5f, 0.5f, 0.5f, 1));
    // The tint multiplies the base colour channel by channel: green's 1 times 0.5 is 0.5, and the
    // zeros stay zero.
    EXPECT_EQ(m.finalColor(), Color(0, 0.5f, 0, 1));
    // Setting this float is enough to switch the blending: 3 turns it on and 0 turns it off.
    m.setFloat("_Mode", 3);
    EXPECT_TRUE(m.transparent());
    m.setFloat("_Mode", 0);
    EXPECT_FALSE(m.transparent());
    EXPECT_EQ(m.getFloat("_Mode"), 0);
    auto tex = Texture::solid(Color::white());
    m.setTexture("_MainTex", tex);
    m.setTextureScale("_MainTex", Vec2(2, 3));
    // "_MainTex" is another way to the main texture, so both routes must reach the same value.
    EXPECT_EQ(m.mainTexture(), tex);
    EXPECT_EQ(m.mainTextureScale(), Vec2(2, 3));
}
