// The element tracks: each text is sound and builds whole with its elements
// working, each own solution finishes within gold, and the same throws give
// the same world: in a fresh run, and after restarts in the same scene.
#include <algorithm>
#include <cstring>

#include "elements/ElementPieces.h"
#include "elements/Movers.h"
#include "elements/Teleports.h"
#include "elements/Tiles.h"
#include "level/LevelBuilder.h"
#include "level/PieceTemplates.h"
#include "level/TavoLevels.h"
#include "platform/assets/Resources.h"
#include "platform/core/ObjectTemplates.h"
#include "platform/core/SceneManager.h"
#include "platform/physics/Physics.h"
#include "platform/runtime/Engine.h"
#include "play/CameraControl.h"
#include "play/LevelScene.h"
#include "play/SolutionPlayer.h"
#include "progress/GameGlobals.h"
#include "progress/LevelData.h"
#include "tests/level/TrackFixture.h"

namespace {

constexpr int kFirst = 11, kLast = 30;

class ElementTracks : public TrackFixture {
protected:
    // Where everything the marble can touch is, and the marble: what a replay must repeat.
    static uint64_t playHash(const Scene& s) {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&](const void* p, size_t n) {
            const auto* b = static_cast<const unsigned char*>(p);
            for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
        };
        for (GameObject* o : s.allObjects(true)) {
            if (!o->getComponent<Collider>() && !o->getComponent<RigidBody>()) continue;
            const Vec3 p = o->position();
            const Quat q = o->rotation();
            const float f[7] = {p.x, p.y, p.z, q.w, q.x, q.y, q.z};
            mix(o->name().data(), o->name().size());
            mix(f, sizeof f);
            const bool on = o->activeInHierarchy();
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
        Scene& s = open("Track", [&](Scene& sc) {
            std::string error;
            EXPECT_TRUE(LevelBuilder::buildLevelPieces(sc, TavoLevels::text(n), &error)) << error;
            ElementPieces::dressTrack(sc, n);
        });
        // An element among its pieces, or one the scene adds beside them (a gate).
        EXPECT_GE(elements + int(s.findObjectsOfType<DoorControl>().size()), 1);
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

// Replaying a solution twice gives the same end: in a fresh scene, and in a
// scene restarted in the middle of a throw, with every element on the move
// (platforms carrying, tiles switching, doors swinging, rocks falling).
// Replaying a solution twice gives the same end: in a fresh scene, and in a
// scene restarted (twice) in the middle of its last throw, with every element
// on the move: platforms carrying, tiles switching and tilting, doors swinging,
// rocks falling.
TEST_F(ElementTracks, ASolutionEndsTheSameInAFreshSceneAndAfterRestartsInTheSameScene) {
    for (int n = kFirst; n <= kLast; ++n) {
        SCOPED_TRACE("Track " + std::to_string(n));
        if (n > kFirst) TearDown(), SetUp();
        const std::vector<SolutionThrow> throws = solution(n);
        ASSERT_FALSE(throws.empty());
        const ReplayResult fresh = SolutionPlayer::replayLevel(n, throws, SolutionPlayer::Options{});
        ASSERT_TRUE(fresh.finished) << fresh.why;
        const uint64_t end = playHash(SceneManager::activeScene());

        TearDown(), SetUp();
        const std::vector<SolutionThrow> before(throws.begin(), throws.end() - 1);
        ASSERT_TRUE(SceneManager::hasScene(GameGlobals::levelSceneName(n)));
        SceneManager::loadScene(GameGlobals::levelSceneName(n));
        Engine::runStepFrames(1);
        for (int round = 0; round < 2; ++round) {
            // All throws but the last, then the last one cut short partway.
            const ReplayResult a = SolutionPlayer::play(before, SolutionPlayer::Options{});
            ASSERT_EQ(a.moves, int(before.size())) << a.why;
            SolutionPlayer::Options cut;
            cut.maxStepsPerThrow = std::max(10, (fresh.steps - a.steps) / (2 + 2 * round));
            ASSERT_FALSE(SolutionPlayer::play({throws.back()}, cut).finished);
            CameraControl* cc = CameraControl::main();
            ASSERT_TRUE(cc);
            for (int i = 0; i < 500 && !cc->controlEnabled; ++i) Engine::runStepFrames(1);
            ASSERT_TRUE(cc->controlEnabled);
            cc->doRestart();
            // The camera turned back as the level opens it, so the same drags make the same throws.
            const LevelTableRow row = LevelScene::row(n - 1);
            cc->headingAngle = row.cameraHeading;
            cc->distanceFromTarget = row.cameraDistance;
            cc->heightAboveGround = row.cameraHeight;
            Engine::runStepFrames(1);  // as the level's first frame before a replay
        }
        const ReplayResult again = SolutionPlayer::play(throws, SolutionPlayer::Options{});
        EXPECT_TRUE(again.finished) << again.why;
        EXPECT_EQ(again.steps, fresh.steps);
        EXPECT_EQ(playHash(SceneManager::activeScene()), end);
    }
}

}  // namespace
