// The game's own level texts: each one sound, built whole, framed by a start
// and an end, with one artifact.
#include <cstdio>

#include "level/LevelBuilder.h"
#include "level/LevelJoints.h"
#include "level/PieceTemplates.h"
#include "level/TavoLevels.h"
#include "platform/EngineFixture.h"
#include "platform/assets/Resources.h"
#include "platform/core/ObjectTemplates.h"
#include "tests/level/TrackList.h"

namespace {

// Checks the level texts twice over, first as parsed descriptions and then as the scenes built
// from them. The fixture starts the engine, refills the piece templates and points Resources at
// the source assets; the tests load the level texts themselves before they ask TavoLevels for one.
// The numbers of the parameterised test come from presentTracks, so a newly added track text gets
// its own test with no change here.
class TracksTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ObjectTemplates::clear();
        PieceTemplates::registerAll();
        Resources::setRoot(std::string(MARBLE_SOURCE_DIR) + "/assets");
    }
};

TEST_F(TracksTest, TheFirstTenTracksAreThere) { EXPECT_GE(TavoLevels::loadAll(), 10); }

class EveryTrack : public TracksTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryTrack, IsSoundAndBuildsWhole) {
    TavoLevels::loadAll();
    {
        const int n = GetParam();
        SCOPED_TRACE("Track " + std::to_string(n));
        // lines counts from zero while text, used for the build below, takes the track's number:
        // Track 007 is lines(6) but text(7).
        const LevelDescription d =
            LevelText::parseLines(TavoLevels::lines(n - 1), PieceKinds::Artifact::Piece);
        // A text with faults ends the test here, since counts and a build from a broken
        // description would only bury the first fault.
        ASSERT_TRUE(d.ok()) << d.faultText();
        int starts = 0, ends = 0, artifacts = 0, shards = 0;
        for (const PieceLine& p : d.pieces) {
            EXPECT_TRUE(ObjectTemplates::has(p.kind)) << p.kind;
            starts += p.kind == "Start";
            ends += p.kind == "End";
            artifacts += p.kind == "Artefatto";
            shards += p.kind == "Shard";
        }
        for (const LevelFault& f : LevelJoints::check(d)) ADD_FAILURE() << f.message();
        EXPECT_EQ(starts, 1);
        EXPECT_GE(ends, 1);
        EXPECT_EQ(artifacts, 1);
        EXPECT_GE(shards, 1);
        std::string error;
        Scene& s = open("Track", [&](Scene& sc) {
            EXPECT_TRUE(LevelBuilder::buildLevelPieces(sc, TavoLevels::text(n), &error)) << error;
        });
        // Start was counted in the text above; counting it again by tag in the scene shows one
        // lost or doubled by the build.
        EXPECT_EQ(s.findAllWithTag("Start").size(), 1u);
        EXPECT_TRUE(s.find("Artefatto"));
        // Level play may have joined the pieces and miss its sounds here; the pieces themselves log nothing.
        for (const LogLine& l : Log::lines()) {
            EXPECT_NE(l.level, LogLevel::Error) << l.text;
            // Searched for separately, so that this message fails the test at whatever level it
            // was logged.
            EXPECT_EQ(l.text.find("Error Instantiating"), std::string::npos) << l.text;
        }
        Log::clearLines();
    }
}

INSTANTIATE_TEST_SUITE_P(Tracks, EveryTrack, ::testing::ValuesIn(presentTracks()),
                         [](const ::testing::TestParamInfo<int>& i) { return trackTestName(i.param); });

}  // namespace
