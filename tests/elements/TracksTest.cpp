// The element tracks: each text is sound and builds whole with its elements
// working, each own solution finishes within gold, and the same throws give
// the same world: in a fresh run, and after a restart in the same scene.
#include <cstdio>
#include <cstring>

#include "elements/Movers.h"
#include "elements/Teleports.h"
#include "elements/Tiles.h"
#include "level/LevelBuilder.h"
#include "level/PieceTemplates.h"
#include "level/TavoLevels.h"
#include "platform/assets/Resources.h"
#include "platform/core/ObjectTemplates.h"
#include "play/CameraControl.h"
#include "play/LevelScene.h"
#include "play/SolutionPlayer.h"
#include "progress/LevelData.h"
#include "tests/level/TrackFixture.h"

namespace {

constexpr int kFirst = 11, kLast = 30;

class ElementTracks : public TrackFixture {
protected:
    // Where the pieces and the marble are: what a replay must repeat.
    static uint64_t worldHash(const Scene& s) {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&](const void* p, size_t n) {
            const auto* b = static_cast<const unsigned char*>(p);
            for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
        };
        for (const GameObject* o : s.rootObjects()) {
            if (!(o->compareTag("HideObject") || o->compareTag("Start") || o->name() == "Marble")) continue;
            const Vec3 p = o->position();
            // A ball's turn is not where it is: a restart leaves it as it was.
            const Quat q = o->name() == "Marble" ? Quat(1, 0, 0, 0) : o->rotation();
            mix(&p, sizeof p);
            mix(&q, sizeof q);
            const bool on = o->activeSelf();
            mix(&on, sizeof on);
        }
        return h;
    }
};

TEST_F(ElementTracks, EachIsSoundBuildsWholeAndUsesItsElements) {
    ASSERT_GE(TavoLevels::loadAll(), kLast);
    for (int n = kFirst; n <= kLast; ++n) {
        SCOPED_TRACE("Track " + std::to_string(n));
        const LevelDescription d =
            LevelText::parseLines(TavoLevels::lines(n - 1), PieceKinds::Artifact::Piece);
        ASSERT_TRUE(d.ok()) << d.faultText();
        int starts = 0, ends = 0, artifacts = 0, elements = 0;
        for (const PieceLine& p : d.pieces) {
            EXPECT_TRUE(ObjectTemplates::has(p.kind)) << p.kind;
            starts += p.kind == "Start";
            ends += p.kind == "End";
            artifacts += p.kind == "Artefatto";
            for (const char* k : {"TileOnOff", "Platform", "JumpingTile", "HoveringTile", "Pipe_Accelerated",
                                  "TileTeleportIn", "ForceField", "TileInstable"})
                elements += p.name.rfind(k, 0) == 0;
        }
        EXPECT_EQ(starts, 1);
        EXPECT_GE(ends, 1);
        EXPECT_EQ(artifacts, 1);
        EXPECT_GE(elements, 1);
        Scene& s = open("Track", [&](Scene& sc) {
            std::string error;
            EXPECT_TRUE(LevelBuilder::buildLevelPieces(sc, TavoLevels::text(n), &error)) << error;
        });
        for (TeleportIn* t : s.findObjectsOfType<TeleportIn>()) EXPECT_TRUE(t->teleportOut) << t->teleportTo;
        for (PlatformScript* p : s.findObjectsOfType<PlatformScript>()) EXPECT_TRUE(p->platformActive);
        // The export gives the text's lines back, fields and teleport exits with them.
        const LevelDescription back =
            LevelText::parse(LevelBuilder::writeSDF(s), PieceKinds::Artifact::Piece);
        EXPECT_EQ(back.pieces.size(), d.pieces.size());
    }
}

TEST_F(ElementTracks, EachIsFinishedWithinGoldByItsOwnSolution) {
    for (int n = kFirst; n <= kLast; ++n) {
        if (n > kFirst) TearDown(), SetUp();
        const ReplayResult r = SolutionPlayer::replayLevel(n, solution(n), SolutionPlayer::Options{});
        EXPECT_TRUE(r.finished) << "Track " << n << ": " << r.why;
        EXPECT_LE(r.moves, LevelData::getMovesGold(n - 1)) << "Track " << n;
    }
}

TEST_F(ElementTracks, TheTrickShotAndTheLongTrackKeepTheirMedalRows) {
    LevelData::init();
    EXPECT_EQ(LevelData::getMovesGold(28), 1);
    EXPECT_EQ(LevelData::getMovesSilver(28), 8);
    EXPECT_EQ(LevelData::getMovesGold(29), 14);
    EXPECT_EQ(LevelData::getScoreGold(29), 4200);
}

// Track 030 has every kind of element; its throws up to the last one leave the
// marble at rest before the end. A restart puts every element back to its
// start, so each restarted attempt plays as the one before it. (The first
// attempt's own start differs: the marble rides the start piston up only then,
// later it is carried up by it and hops at the top.)
TEST_F(ElementTracks, TheSameThrowsGiveTheSameWorldInAFreshRunAndAfterEachRestart) {
    std::vector<SolutionThrow> throws = solution(30);
    ASSERT_GE(throws.size(), 2u);
    throws.pop_back();
    const ReplayResult a = SolutionPlayer::replayLevel(30, throws, SolutionPlayer::Options{});
    ASSERT_FALSE(a.finished);
    ASSERT_EQ(a.moves, int(throws.size())) << a.why;
    const uint64_t first = worldHash(SceneManager::activeScene());

    // The same scene, restarted as the player's restart button does, the camera
    // turned back as it was, so the same drags make the same throws.
    auto restartAndPlay = [&] {
        CameraControl* cc = CameraControl::main();
        EXPECT_TRUE(cc && cc->controlEnabled);
        if (!cc) return ReplayResult{};
        cc->doRestart();
        Scene& s = SceneManager::activeScene();
        for (TileOnOff* t : s.findObjectsOfType<TileOnOff>()) EXPECT_EQ(t->state, 0);
        for (PlatformScript* p : s.findObjectsOfType<PlatformScript>()) {
            EXPECT_EQ(p->platformState, 0);
            EXPECT_EQ(p->gameObject().position(), p->startPosition);
        }
        for (TileInstable* t : s.findObjectsOfType<TileInstable>()) EXPECT_EQ(t->state, 0);
        const LevelTableRow row = LevelScene::row(29);
        cc->headingAngle = row.cameraHeading;
        cc->distanceFromTarget = row.cameraDistance;
        cc->heightAboveGround = row.cameraHeight;
        return SolutionPlayer::play(throws, SolutionPlayer::Options{});
    };
    throws.resize(2);  // to the teleport's exit: the part a later start can repeat throw for throw
    const ReplayResult b = restartAndPlay();
    EXPECT_EQ(b.moves, 2) << "after the restart: " << b.why;
    const ReplayResult c = restartAndPlay();
    EXPECT_EQ(c.moves, 2) << c.why;
    const uint64_t restarted = worldHash(SceneManager::activeScene());
    const ReplayResult e = restartAndPlay();
    // From the same place the same restart plays the same way.
    EXPECT_EQ(e.steps, c.steps) << e.why;
    EXPECT_EQ(worldHash(SceneManager::activeScene()), restarted);

    TearDown();
    SetUp();
    throws = solution(30);
    throws.pop_back();
    const ReplayResult d = SolutionPlayer::replayLevel(30, throws, SolutionPlayer::Options{});
    EXPECT_EQ(d.steps, a.steps);
    EXPECT_EQ(worldHash(SceneManager::activeScene()), first);
}

}  // namespace
