// Every track's own solution finishes it within its gold limit, under the
// real physics and through the real pointer input; the same throws give the
// same world every time. One test per track, so they run side by side.
#include <cstdio>

#include "level/PieceTemplates.h"
#include "level/TavoLevels.h"
#include "platform/assets/Resources.h"
#include "platform/core/ObjectTemplates.h"
#include "play/LevelScene.h"
#include "play/SolutionPlayer.h"
#include "progress/LevelData.h"
#include "tests/level/TrackFixture.h"
#include "tests/level/TrackList.h"

namespace {

using SolutionsTest = TrackFixture;

class TrackSolution : public SolutionsTest, public ::testing::WithParamInterface<int> {};

TEST_P(TrackSolution, FinishesWithinGold) {
    const int n = GetParam();
    ASSERT_TRUE(std::filesystem::exists(trackFile("Solution", n))) << "Track " << n << " has no solution";
    const ReplayResult r = SolutionPlayer::replayLevel(n, solution(n), SolutionPlayer::Options{});
    EXPECT_TRUE(r.finished) << "Track " << n << ": " << r.why;
    EXPECT_LE(r.moves, LevelData::getMovesGold(n - 1)) << "Track " << n;
}

INSTANTIATE_TEST_SUITE_P(EveryTrack, TrackSolution, ::testing::ValuesIn(presentTracks()),
                         [](const ::testing::TestParamInfo<int>& i) { return trackTestName(i.param); });

// Each run in a fresh engine, as two runs of the game or the tool would be.
TEST_F(SolutionsTest, ReplayingASolutionTwiceEndsInTheSameWorld) {
    const auto throws = solution(10);
    const ReplayResult a = SolutionPlayer::replayLevel(10, throws, SolutionPlayer::Options{});
    const uint64_t first = SolutionPlayer::transformHash(SceneManager::activeScene());
    TearDown();
    SetUp();
    const ReplayResult b = SolutionPlayer::replayLevel(10, throws, SolutionPlayer::Options{});
    const uint64_t second = SolutionPlayer::transformHash(SceneManager::activeScene());
    EXPECT_TRUE(a.finished && b.finished);
    EXPECT_EQ(a.steps, b.steps);
    EXPECT_EQ(first, second);
}

}  // namespace
