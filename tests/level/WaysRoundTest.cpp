// The trick-shot tracks give gold for one throw that flies into the end; a
// player who misses it must still be able to finish the long way, stop by stop,
// within silver. Each way round is recorded in tests/level/ways and replayed
// through the same path as the tracks' own solutions.
#include <fstream>
#include <sstream>

#include "progress/LevelData.h"
#include "tests/level/TrackFixture.h"
#include "tests/level/TrackList.h"

namespace {

std::string wayFile(int n) {
    char name[64];
    std::snprintf(name, sizeof name, "Way Track %03d.txt", n);
    return std::string(MARBLE_SOURCE_DIR) + "/tests/level/ways/" + name;
}

class WayRound : public TrackFixture, public ::testing::WithParamInterface<int> {};

TEST_P(WayRound, FinishesInMoreThanOneThrowWithinSilver) {
    const int n = GetParam();
    std::ifstream in(wayFile(n));
    ASSERT_TRUE(in) << wayFile(n);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    const auto throws = SolutionPlayer::parse(text.str(), &error);
    ASSERT_TRUE(throws) << wayFile(n) << ": " << error;

    const ReplayResult r = SolutionPlayer::replayLevel(n, *throws, SolutionPlayer::Options{});
    EXPECT_TRUE(r.finished) << "Track " << n << ": " << r.why;
    EXPECT_EQ(r.moves, int(throws->size())) << "Track " << n << ": every throw of the way is played";
    EXPECT_GT(r.moves, 1) << "Track " << n << ": the way round is not the trick shot";
    EXPECT_LE(r.moves, LevelData::getMovesSilver(n - 1)) << "Track " << n;
}

INSTANTIATE_TEST_SUITE_P(TrickShotTracks, WayRound, ::testing::Values(29, 93, 98),
                         [](const ::testing::TestParamInfo<int>& i) { return trackTestName(i.param); });

}  // namespace
