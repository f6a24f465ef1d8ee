/*
 * Builds levels from comma-separated text into a scene and checks the objects that result, then
 * goes the other way and exports the scene as text. The tests share one short level and a fixture
 * that refills the templates and empties the field bindings before each test. Text goes in through
 * a plain build, a challenge build or a preview build, which differ in what they do with the
 * artifact line. The exporter reads the live scene, so several tests compare its output with the
 * text that was built.
 */
#include <filesystem>
#include <fstream>

#include "level/LevelBuilder.h"
#include "level/PieceFields.h"
#include "level/PieceTemplates.h"
#include "level/TavoLevels.h"
#include "platform/EngineFixture.h"
#include "platform/core/ObjectTemplates.h"
#include "platform/render/MeshRenderer.h"

namespace {

// Eight lines that give six pieces in a plain build: the camera line matches no kind and is
// skipped, and the artifact line gives a position. A preview counts the artifact as well and gets
// seven. The tests rely on the line count and on the coordinates, so a line added or moved here
// changes their expected numbers.
const char* kSmall =
    "Main Camera,0,10,-10,30,0,0,1,1,1\n"
    "Start (1),0,0,0,0,0,0,1,1,1\n"
    "Tile0W (2),0,0,4,0,0,0,1,1,1\n"
    "TileInstable (3),0,0,8,0,0,0,1,1,1\n"
    "Shard (4),0,0.6,8,0,0,0,1,1,1,50\n"
    "Tile2W (5),0,0,12,0,90,0,1,1,1\n"
    "End (6),0,0,16,0,0,0,1,1,1\n"
    "Artefatto,2,1,12,0,0,0,1,1,1\n";

// Templates and bindings are registered through static calls and are not held by the fixture, so
// it resets them itself rather than rely on what the previous test left behind.
class LevelBuilderTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ObjectTemplates::clear();
        PieceTemplates::registerAll();
        PieceFieldBindings::clear();
    }
    // Bindings are dropped here as well as in SetUp because tests bind lambdas that capture their
    // locals by reference. Once the test body has returned, calling such a lambda would touch dead
    // variables.
    void TearDown() override {
        PieceFieldBindings::clear();
        EngineTest::TearDown();
    }
    // The scene name matters: the export test expects it inside the name of the saved file. The
    // empty callback adds no objects, so root counts and exported text show what the test itself
    // created.
    Scene& empty() {
        return open("LevelBuilderTest", [](Scene&) {});
    }
};

TEST_F(LevelBuilderTest, PiecesAreNamedAsTheirTemplatesTaggedAndPlaced) {
    Scene& s = empty();
    std::vector<LevelFault> faults;
    const BuiltLevel built = LevelBuilder::build(s, kSmall, BuildOptions{}, &faults);
    ASSERT_TRUE(faults.empty());
    ASSERT_EQ(built.pieces.size(), 6u);
    EXPECT_TRUE(built.hasStart);
    EXPECT_EQ(built.pieces[0]->name(), "Start");
    EXPECT_EQ(built.pieces[0]->tag(), "Start");
    EXPECT_EQ(built.pieces[2]->name(), "Tile0W");  // the unstable tile
    // The loop starts at 1 because piece 0 is the start, which carries its own tag. The end piece
    // gets the same tag as the tiles.
    for (size_t i = 1; i < built.pieces.size(); ++i) EXPECT_EQ(built.pieces[i]->tag(), "HideObject");
    EXPECT_EQ(built.pieces[4]->name(), "Tile2W");
    EXPECT_NEAR(built.pieces[4]->eulerAngles().y, 90, 1e-3);
    EXPECT_EQ(built.pieces[4]->position(), Vec3(0, 0, 12));
    ASSERT_TRUE(built.artifactPosition);
    EXPECT_EQ(*built.artifactPosition, Vec3(2, 1, 12));
    // The box spans the positions of the pieces, not their meshes. The shard at height 0.6 sets
    // the top and the end at z 16 sets the far side. The artifact at x 2 and the camera at z -10
    // are not pieces, so neither widens it.
    EXPECT_EQ(built.boxMin, Vec3(0, 0, 0));
    EXPECT_EQ(built.boxMax, Vec3(0, 0.6f, 16));
    // The shard keeps its value for its behaviour and for the exporter.
    auto* fields = s.find("Shard")->getComponent<PieceFields>();
    ASSERT_TRUE(fields);
    EXPECT_EQ(std::get<ShardFields>(fields->extras).shardValue, 50);
    // Each piece looks like something, and a piece with a collider draws on the same object.
    for (GameObject* p : built.pieces) {
        EXPECT_TRUE(p->getComponentInChildren<MeshRenderer>()) << p->name();
        if (p->getComponent<MeshCollider>()) {
            EXPECT_TRUE(p->getComponent<MeshRenderer>()) << p->name();
        }
    }
}

TEST_F(LevelBuilderTest, AMalformedTextBuildsNothing) {
    Scene& s = empty();
    // Counting the roots before and after shows that the eight good lines were not built either:
    // one bad line refuses the whole text.
    const size_t before = s.rootObjects().size();
    std::vector<LevelFault> faults;
    const std::string text = std::string(kSmall) + "Tile0W,1,2\n";
    const BuiltLevel built = LevelBuilder::build(s, text, BuildOptions{}, &faults);
    EXPECT_TRUE(built.pieces.empty());
    EXPECT_EQ(s.rootObjects().size(), before);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].line, 9);
}

TEST_F(LevelBuilderTest, AMissingTemplateIsLoggedAndTheOtherPiecesAreBuilt) {
    Scene& s = empty();
    // Emptying the registry and adding back a single template leaves Tile1W a valid kind that has
    // no template. The text therefore parses, and the failure comes while the pieces are being
    // created.
    ObjectTemplates::clear();
    ObjectTemplates::add("Tile0W", [](GameObject&) {});
    const BuiltLevel built = LevelBuilder::build(s, "Tile1W,0,0,0,0,0,0,1,1,1\nTile0W,0,0,4,0,0,0,1,1,1\n",
                                                 BuildOptions{}, nullptr);
    EXPECT_EQ(built.pieces.size(), 1u);
    EXPECT_EQ(built.missingTemplates, 1);
    EXPECT_TRUE(Log::contains("Error Instantiating Tile1W"));
}

TEST_F(LevelBuilderTest, TwoEntrancesToOneExitBothLeadToTheFirstActiveObjectOfThatName) {
    Scene& s = empty();
    // The inactive object is created before the other two of the same name, so a search that
    // ignored the active state would pick it and the test would fail.
    GameObject* hidden = s.createObject("Gate");
    hidden->setActive(false);
    const std::string text =
        "TileTeleportIn (1),0,0,0,0,0,0,1,1,1,Gate\n"
        "TileTeleportIn (2),4,0,0,0,0,0,1,1,1,Gate\n"
        "TileTeleportIn (3),8,0,0,0,0,0,1,1,1,Nowhere\n";
    GameObject* first = s.createObject("Gate");
    s.createObject("Gate");
    std::vector<std::pair<GameObject*, GameObject*>> links;
    // The third callback receives an entrance and its exit. The first two, which apply and read
    // fields in the shard test below, are left null here.
    PieceFieldBindings::bind(PieceKinds::Extras::Teleport,
                             {nullptr, nullptr, [&](GameObject& in, GameObject* out) {
                                  links.push_back({&in, out});
                              }});
    const BuiltLevel built = LevelBuilder::build(s, text, BuildOptions{}, nullptr);
    ASSERT_EQ(built.pieces.size(), 3u);
    EXPECT_EQ(built.pieces[0]->getComponent<PieceFields>()->teleportExit.get(), first);
    EXPECT_EQ(built.pieces[1]->getComponent<PieceFields>()->teleportExit.get(), first);
    EXPECT_EQ(built.pieces[2]->getComponent<PieceFields>()->teleportExit.get(), nullptr);
    // The callback runs for the third entrance too, although no object is called Nowhere and its
    // exit stays null. A binding must therefore be ready for a null exit.
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[1].second, first);
    // The exporter writes the current exit.
    EXPECT_NE(LevelBuilder::writeSDF(s).find("TileTeleportIn,0,0,0,0,0,0,1,1,1,Gate\n"), std::string::npos);
}

TEST_F(LevelBuilderTest, BindingsReceiveTheFieldsAndGiveTheExporterTheLiveValues) {
    Scene& s = empty();
    int applied = 0;
    // The first callback receives the parsed value, 40, and the second reports 75 as the live one.
    // The different numbers show that the export asks the binding and does not repeat what was
    // read from the text.
    PieceFieldBindings::bind(
        PieceKinds::Extras::Shard,
        {[&](GameObject&, const PieceExtras& e) { applied = std::get<ShardFields>(e).shardValue; },
         [](const GameObject&) -> std::optional<PieceExtras> { return ShardFields{75}; }, nullptr});
    LevelBuilder::build(s, "Shard (9),0,1,0,0,0,0,1,1,1,40\n", BuildOptions{}, nullptr);
    EXPECT_EQ(applied, 40);
    EXPECT_NE(LevelBuilder::writeSDF(s).find("Shard,0,1,0,0,0,0,1,1,1,75\n"), std::string::npos);
}

TEST_F(LevelBuilderTest, ABuiltLevelExportsUnderTemplateNamesAndReadsBackTheSame) {
    Scene& s = empty();
    // The teleport entrance refers to its exit as TeleportOut, without the copy number, because
    // built pieces are named after their templates. Angles, scales and extra fields vary so that a
    // value lost on the way shows up.
    const std::string text =
        "Start (1),0,0,0,0,0,0,1,1,1\n"
        "Tile1W (2),0,0,4,0,180,0,1,1,1\n"
        "Ramp30 (3),0,0,8,0,0,0,1,1.5,1\n"
        "Platform0W (4),4,2,12,0,0,0,1,1,1,4,2,12,4,2,20,False,True,2,1,0,0,0\n"
        "TileOnOff (5),8,0,0,0,0,0,1,1,1,True,2,1,0,1,0.5,0.25\n"
        "Pipe_Accelerated (6),0,0,-4,0,0,0,1,1,1,True,30\n"
        "Shard (7),0,0.6,4,0,0,0,1,1,1,20\n"
        "TileTeleportIn (8),12,0,0,0,0,0,1,1,1,TeleportOut\n"
        "TeleportOut (9),20,0,0,0,0,0,1,1,1\n"
        "End (10),0,2,12,0,0,0,1,1,1\n";
    const BuiltLevel built = LevelBuilder::build(s, text, BuildOptions{}, nullptr);
    // Pieces keep the order of the text, in the build and in the export. The loop below pairs them
    // by index, and the later checks use fixed indices, such as 3 for the platform and 7 for the
    // teleport entrance.
    ASSERT_EQ(built.pieces.size(), 10u);
    const std::string exported = LevelBuilder::writeSDF(s);
    const LevelDescription original = LevelText::parse(text);
    const LevelDescription back = LevelText::parse(exported);
    ASSERT_TRUE(back.ok()) << back.faultText();
    ASSERT_EQ(back.pieces.size(), original.pieces.size());
    for (size_t i = 0; i < back.pieces.size(); ++i) {
        const PieceLine& a = original.pieces[i];
        const PieceLine& b = back.pieces[i];
        EXPECT_EQ(b.name, a.kind);  // no copy numbers
        EXPECT_EQ(b.kind, a.kind);
        EXPECT_LT(glm::length(b.position - a.position), 1e-5f);
        // Different Euler angles can describe one rotation, for example (0, 180, 0) and (180, 0,
        // 180). Comparing what each rotation does to a vector accepts both, where comparing the
        // angles would not.
        EXPECT_LT(glm::length(quatFromEuler(b.eulerAngles) * Vec3(1, 2, 3) -
                              quatFromEuler(a.eulerAngles) * Vec3(1, 2, 3)),
                  1e-4f);
        EXPECT_EQ(b.scale, a.scale);
        // This compares which type of extra fields the piece holds, not their values. Some of the
        // values are checked after the loop.
        EXPECT_EQ(b.extras.index(), a.extras.index()) << a.name;
    }
    EXPECT_EQ(std::get<PlatformFields>(back.pieces[3].extras).endPosition, Vec3(4, 2, 20));
    EXPECT_FLOAT_EQ(std::get<TileOnOffFields>(back.pieces[4].extras).timeFlashing, 0.25f);
    EXPECT_FLOAT_EQ(std::get<ImpulseFields>(back.pieces[5].extras).intensity, 30);
    EXPECT_EQ(std::get<TeleportFields>(back.pieces[7].extras).teleportTo, "TeleportOut");
    // Every line ends with a line feed and none has a carriage return.
    EXPECT_EQ(exported.back(), '\n');
    EXPECT_EQ(exported.find('\r'), std::string::npos);

    // A second pass gives the same text.
    Scene& again = open("Again", [](Scene&) {});
    LevelBuilder::build(again, exported, BuildOptions{}, nullptr);
    // The comparison is with the first export and not with the input, since the input still has
    // copy numbers such as (2), which the export drops.
    EXPECT_EQ(LevelBuilder::writeSDF(again), exported);
}

TEST_F(LevelBuilderTest, ExportSkipsInactiveAndChildObjectsAndWritesTheFile) {
    Scene& s = empty();
    // The camera matches no piece kind, yet the exporter writes it: it writes active root objects,
    // and it is the reader that skips the names it doesn't know.
    s.createObject("Main Camera")->setPosition(Vec3(1, 2, 3));
    s.createObject("Off")->setActive(false);
    LevelBuilder::build(s, "Tile0W,0,0,0,0,0,0,1,1,1\n", BuildOptions{}, nullptr);
    const std::string text = LevelBuilder::writeSDF(s);
    EXPECT_EQ(text, "Main Camera,1,2,3,0,0,0,1,1,1\nTile0W,0,0,0,0,0,0,1,1,1\n");
    // The process id in the directory name keeps test runs at the same time from writing to, or
    // removing, each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("marble-sdf-" + std::to_string(::getpid()));
    const std::string file = LevelBuilder::saveSDF(s, dir.string());
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(std::filesystem::path(file).filename(), "SDF LevelBuilderTest.txt");
    // Binary mode stops the stream from translating line endings, so the comparison covers the
    // exact bytes on disk.
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    std::filesystem::remove_all(dir);
}

// ---- the challenge ----------------------------------------------------------------

std::string challenge(const std::string& text, const std::string& type = "0", const std::string& value = "5",
                      const std::string& prize = "500", const std::string& id = "42") {
    const std::string b = "\xE2\x80\xA2";
    // Five fields joined by four separators: level text, type, value, prize and id. The defaults
    // are valid, so a test can spoil one field and leave the rest good.
    return text + b + type + b + value + b + prize + b + id;
}

TEST_F(LevelBuilderTest, TheChallengeBuildsItsPiecesAndMovesTheScenesArtifact) {
    Scene& s = empty();
    // The artifact has to be in the scene beforehand. The build moves this object and doesn't
    // count it, so kSmall still gives six pieces.
    GameObject* artifact = s.createObject("Artefatto");
    const ChallengeBuild c = LevelBuilder::buildChallengeLevel(s, challenge(kSmall, "1", "45.5", "750", "9"));
    ASSERT_TRUE(c.built);
    EXPECT_TRUE(c.faults.empty());
    EXPECT_EQ(c.data.challengeType, 1);
    EXPECT_FLOAT_EQ(c.data.challengeValue, 45.5f);
    EXPECT_EQ(c.data.challengePrize, 750);
    EXPECT_EQ(c.data.challengeID, 9);
    EXPECT_EQ(c.level.pieces.size(), 6u);
    EXPECT_EQ(artifact->position(), Vec3(2, 1, 12));
    EXPECT_EQ(s.findAllWithTag("Start").size(), 1u);
}

TEST_F(LevelBuilderTest, AChallengeWithoutAnArtifactLinePutsTheArtifactAtTheOrigin) {
    Scene& s = empty();
    GameObject* artifact = s.createObject("Artefatto");
    // Starting away from the origin proves that the build moves the artifact there, rather than
    // leaving it where it was.
    artifact->setPosition(Vec3(7, 7, 7));
    const ChallengeBuild c = LevelBuilder::buildChallengeLevel(s, challenge("Tile0W,0,0,0,0,0,0,1,1,1\n"));
    ASSERT_TRUE(c.built);
    EXPECT_EQ(artifact->position(), Vec3(0));
}

TEST_F(LevelBuilderTest, NoChallengeAndBadChallengeDataBuildNothing) {
    Scene& s = empty();
    const size_t before = s.rootObjects().size();
    struct Case {
        std::string data;
        bool fault;
    };
    // The first two entries mean that there is no challenge: nothing is built and no fault is
    // reported. Each of the others has one thing wrong, such as missing separators, a bad number,
    // an empty id, a sixth field or a malformed level line, and must report a fault.
    const Case cases[] = {
        {"Err1", false},
        {"", false},
        {"Tile0W,0,0,0,0,0,0,1,1,1", true},
        {challenge(kSmall, "x"), true},
        {challenge(kSmall, "0", "nan"), true},
        {challenge(kSmall, "0", "-1"), true},
        {challenge(kSmall, "0", "5", "99999999"), true},
        {challenge(kSmall, "0", "5", "500", ""), true},
        {challenge(kSmall) + "\xE2\x80\xA2"
                             "extra",
         true},
        {challenge("Tile0W,0,0\n"), true},
    };
    for (const Case& c : cases) {
        const ChallengeBuild b = LevelBuilder::buildChallengeLevel(s, c.data);
        EXPECT_FALSE(b.built) << c.data;
        EXPECT_EQ(!b.faults.empty(), c.fault) << c.data;
        EXPECT_EQ(s.rootObjects().size(), before) << c.data;
    }
}

// ---- the previews ------------------------------------------------------------------

TEST_F(LevelBuilderTest, APreviewReplacesTheLastOneAndFramesTheLevel) {
    Scene& s = open("Preview", [](Scene& sc) {
        sc.createObject("Main Camera");
        sc.createObject("Center")->setTag("Static");
        sc.createObject("Canvas")->setTag("Static");
    });
    TavoLevels::initialize();
    // Levels are stored from index 0 but previewed by number from 1, so the text stored at 0 is
    // the one built by preview 1.
    TavoLevels::setLevel(0, kSmall);
    TavoLevels::setLevel(1, "Tile0W,0,0,0,0,0,0,1,1,1\nTile0W,10,0,0,0,0,0,1,1,1\n");
    PreviewFrame f = LevelBuilder::buildPreview(s, 1, PreviewKind::LevelSelection);
    EXPECT_EQ(f.pieces, 7);  // the artifact is a piece here
    // With the artifact included the positions run from (0, 0, 0) to (2, 1, 16), so the middle is
    // (1, 0.5, 8). The largest side, 16, gives the distance, 0.8 * 16 = 12.8, and the height, 16 /
    // 3.
    EXPECT_EQ(f.center, Vec3(1, 0.5f, 8));
    EXPECT_FLOAT_EQ(f.distanceFromTarget, 0.8f * 16);
    EXPECT_FLOAT_EQ(f.heightAboveGround, 16.0f / 3);
    EXPECT_EQ(s.find("Center")->position(), f.center);
    EXPECT_EQ(s.find("Artefatto")->position(), Vec3(2, 1, 12));
    // Nothing of a preview collides.
    for (GameObject* o : s.allObjects()) EXPECT_FALSE(o->getComponent<Collider>()) << o->name();
    Engine::runFrames(1, 0.0);

    f = LevelBuilder::buildPreview(s, 2, PreviewKind::Leaderboard);
    Engine::runFrames(1, 0.0);
    EXPECT_EQ(f.pieces, 2);
    EXPECT_EQ(f.center, Vec3(5, 0, 0));
    std::vector<std::string> roots;
    for (GameObject* o : s.rootObjects()) roots.push_back(o->name());
    // The seven pieces of the first preview are gone, while the camera and the two objects tagged
    // Static remain. The two tiles have the same name and are both kept.
    EXPECT_EQ(roots, (std::vector<std::string>{"Main Camera", "Center", "Canvas", "Tile0W", "Tile0W"}));

    // Behaviours joined to a piece stay out of its preview (a kind no other test builds).
    PieceTemplates::extend("TeleportExitOnly",
                           [](GameObject& root) { root.addComponent<SphereCollider>()->setTrigger(true); });
    TavoLevels::setLevel(2, "TeleportExitOnly,0,0,0,0,0,0,1,1,1\n");
    f = LevelBuilder::buildPreview(s, 3, PreviewKind::Leaderboard);
    EXPECT_EQ(f.pieces, 1);
    for (GameObject* o : s.allObjects()) EXPECT_FALSE(o->getComponent<Collider>()) << o->name();

    // A level with no text builds nothing and leaves the camera's framing alone.
    f = LevelBuilder::buildPreview(s, 50, PreviewKind::LevelSelection);
    EXPECT_EQ(f.pieces, 0);
    EXPECT_EQ(f.distanceFromTarget, 0);
}

}  // namespace
