/*
 * Tests the catalog of resource paths through its static functions. The index-based builders must
 * give exact path strings, and the same builders are then used to look paths up in the full list,
 * so names and list cannot drift apart. Other tests bound the numbers in the marble looks, try
 * `resolve` on names that must not be found, and compare emblem motifs with the English text file.
 * The tests share no state and may run in any order. The last one reads the source tree and is
 * skipped when the text file is missing or empty.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <set>

#include "progress/ResourceCatalog.h"

TEST(ResourceCatalog, BuildsTheNamesTheScreensAskFor) {
    struct Case {
        std::string got, want;
    };
    // The cases sit on both sides of each limit: emblem 119 still gets its own picture, while -1
    // and 120 both give the EmblemNone path. Padding differs by family: three digits for emblems,
    // two for abilities, marbles and music, none for jump sounds.
    const Case cases[] = {
        {ResourceCatalog::emblem(0), "Emblems/Emblem-000"},
        {ResourceCatalog::emblem(7), "Emblems/Emblem-007"},
        {ResourceCatalog::emblem(119), "Emblems/Emblem-119"},
        {ResourceCatalog::emblem(-1), "Emblems/EmblemNone"},
        {ResourceCatalog::emblem(120), "Emblems/EmblemNone"},
        {ResourceCatalog::ability(0), "Abilities/Ability00"},
        {ResourceCatalog::ability(8), "Abilities/Ability08"},
        {ResourceCatalog::ability(-1), TextureNames::abilityEmpty},
        {ResourceCatalog::ability(9), TextureNames::abilityEmpty},
        {ResourceCatalog::marbleScreenshot(0), "MarbleScreenshots/Marble00"},
        {ResourceCatalog::marbleScreenshot(19), "MarbleScreenshots/Marble19"},
        {ResourceCatalog::marbleTexture(12), "Marbles/Marble12"},
        {ResourceCatalog::musicTrack(1), "Music/Tavo01"},
        {ResourceCatalog::musicTrack(10), "Music/Tavo10"},
        {ResourceCatalog::jumpSound(5), "Sounds/Jump5"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ResourceCatalog, ListsEveryNamedResourceOnceWithItsKind) {
    std::set<std::string> seen;
    for (const auto& e : ResourceCatalog::all()) {
        // `insert` reports false in `second` when the path was already in the set, which is how a
        // duplicate shows up.
        EXPECT_TRUE(seen.insert(e.path).second) << "listed twice: " << e.path;
        EXPECT_FALSE(e.path.empty());
        EXPECT_EQ(e.path.find('.'), std::string::npos) << "paths carry no extension: " << e.path;
    }
    // Kinds are compared as ints so that -1 can mean "not listed"; a missing path then fails the
    // comparison like a wrong kind does.
    auto kindOf = [](const std::string& p) {
        for (const auto& e : ResourceCatalog::all())
            if (e.path == p) return static_cast<int>(e.kind);
        return -1;
    };
    const int texture = static_cast<int>(ResourceKind::Texture),
              sound = static_cast<int>(ResourceKind::Sound), music = static_cast<int>(ResourceKind::Music);
    for (const char* p : {"moves_gold", "moves_silver", "moves_bronze", "trophy_gold", "trophy_silver",
                          "trophy_bronze", "Emblems/EmblemNone", "OnOffLit"})
        EXPECT_EQ(kindOf(p), texture) << p;
    for (const char* p : {"gold_medal_rev", "silver_medal_rev", "bronze_medal_rev", "hover_sound"})
        EXPECT_EQ(kindOf(p), sound) << p;
    for (int i = 0; i < ResourceCatalog::emblemCount; ++i)
        EXPECT_EQ(kindOf(ResourceCatalog::emblem(i)), texture);
    // The bound is inclusive, so the index equal to the count is asked for too, and the name given
    // for it must also be a listed texture.
    for (int i = 0; i <= ResourceCatalog::abilityCount; ++i)
        EXPECT_EQ(kindOf(ResourceCatalog::ability(i)), texture);
    for (int i = 0; i < ResourceCatalog::marbleCount; ++i) {
        EXPECT_EQ(kindOf(ResourceCatalog::marbleScreenshot(i)), texture);
        EXPECT_EQ(kindOf(ResourceCatalog::marbleLook(i).texture), texture);
    }
    // Track numbers start at 1, unlike the other indices here, so the loop includes the count
    // itself.
    for (int n = 1; n <= ResourceCatalog::musicTrackCount; ++n)
        EXPECT_EQ(kindOf(ResourceCatalog::musicTrack(n)), music);
    EXPECT_EQ(kindOf(ResourceCatalog::onOffLitLook().texture), texture);
    EXPECT_TRUE(ResourceCatalog::contains("Sounds/Jump3"));
    EXPECT_FALSE(ResourceCatalog::contains("Sounds/Jump6"));
}

TEST(ResourceCatalog, MarbleLooksAreUsableMaterials) {
    std::set<std::string> textures;
    for (int t = 0; t < ResourceCatalog::marbleCount; ++t) {
        const MaterialLook& m = ResourceCatalog::marbleLook(t);
        textures.insert(m.texture);
        // Zero is refused for a colour channel but allowed for glossiness below.
        for (float c : {m.baseColor.r, m.baseColor.g, m.baseColor.b}) {
            EXPECT_GT(c, 0.0f) << "look " << t;
            EXPECT_LE(c, 1.0f) << "look " << t;
        }
        EXPECT_GE(m.glossiness, 0.0f);
        EXPECT_LE(m.glossiness, 1.0f);
        EXPECT_GE(m.textureScale, 1.0f);
    }
    // A set drops repeats, so this size is reached only if no two looks share a texture.
    EXPECT_EQ(textures.size(), size_t(ResourceCatalog::marbleCount));
    // Addresses are compared, not contents: an index out of range must return the very entry at
    // the nearer end, so -3 gives look 0 and 25 gives look 19.
    EXPECT_EQ(&ResourceCatalog::marbleLook(-3), &ResourceCatalog::marbleLook(0));
    EXPECT_EQ(&ResourceCatalog::marbleLook(25), &ResourceCatalog::marbleLook(19));
}

TEST(ResourceCatalog, ResolveFindsOnlyExistingFilesInsideTheFolder) {
    // "Not found" is reported as an empty string, whether the folder is missing, the name climbs
    // out of it with "..", or the name is empty.
    EXPECT_EQ(ResourceCatalog::resolve("/nonexistent-folder", "moves_gold", ResourceKind::Texture), "");
    EXPECT_EQ(ResourceCatalog::resolve(MARBLE_BINARY_DIR "/assets", "../CMakeCache", ResourceKind::Texture),
              "");
    EXPECT_EQ(ResourceCatalog::resolve(MARBLE_BINARY_DIR "/assets", "", ResourceKind::Sound), "");
    EXPECT_EQ(ResourceCatalog::extensions(ResourceKind::Music).front(), ".ogg");
    EXPECT_EQ(ResourceCatalog::extensions(ResourceKind::Sound).front(), ".wav");
}

TEST(ResourceCatalog, BoughtEmblemsShowWhatTheirEnglishNamesSay) {
    // Texts 171 to 230 name emblems 60 to 119 ("Golden Comet emblem"); the picture's
    // motif is that name in lower case.
    const std::string text = [] {
        std::ifstream in(MARBLE_SOURCE_DIR "/assets/Languages/English.txt", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    // A file that cannot be opened also reads as empty text, so a checkout without it skips the
    // test instead of failing it.
    if (text.empty()) GTEST_SKIP() << "no English texts in this checkout";
    for (int i = 60; i < ResourceCatalog::emblemCount; ++i) {
        // Emblem 60 looks for "STR171 ". The trailing space keeps the tag from matching the start
        // of a longer number, and the newline put before it in the search ties it to the start of
        // a line.
        const std::string tag = "STR" + std::to_string(111 + i) + " ";
        const size_t at = text.find("\n" + tag);
        ASSERT_NE(at, std::string::npos) << tag;
        // `at` is the newline before the tag. If it is 100 and the line is "STR171 Golden Comet
        // emblem" with a CR, the 7-character tag puts the name at 108; the next newline is at 128,
        // so 20 characters are taken. On a last line without a newline `find` gives npos, and
        // `substr` cuts the huge count at the end of the text.
        std::string name = text.substr(at + 1 + tag.size(), text.find('\n', at + 1) - at - 1 - tag.size());
        // The file is read in binary, so a CR before the newline is still there and would spoil
        // the suffix test below.
        if (!name.empty() && name.back() == '\r') name.pop_back();
        const std::string suffix = " emblem";
        // In the example 19 characters lose the 7 of the suffix and leave "Golden Comet". A name
        // no longer than the suffix is kept whole.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            name.resize(name.size() - suffix.size());
        // `tolower` is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes, hence the cast to unsigned char.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(ResourceCatalog::emblemMotif(i), name) << "emblem " << i;
    }
}
