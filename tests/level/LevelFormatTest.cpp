/*
 * Checks the text format of levels without a scene: how a name maps to a piece kind, how a text is
 * parsed into pieces with typed extra fields, and how values are formatted back. Parsing is all or
 * nothing, so a fault in a known piece leaves no pieces, while a line whose name matches no kind
 * is skipped. The caller chooses whether the artifact line is a position or a piece. Most texts
 * are put together from one valid set of coordinates, so that a case shows just the part it is
 * about.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "level/LevelDescription.h"
#include "level/PieceKinds.h"

namespace {

using PieceKinds::Artifact;

// Nine fields: position (1, 2, 3), rotation (0, 90, 0) and scale (1, 1, 1). With the name in front
// they make the ten fields that a piece needs at least.
const char* kTail = ",1,2,3,0,90,0,1,1,1";

// The extra text has to bring its own leading comma, as in ",50", because it is appended straight
// after the last scale.
std::string line(const std::string& name, const std::string& extra = "") {
    return name + kTail + extra + "\n";
}

TEST(PieceKinds, LastMatchingRowWinsAndTheNameMustBeLongEnough) {
    struct Case {
        const char* name;
        const char* kind;
    };
    // Names match by how they begin, so copy numbers and endings such as EndTrigger don't matter,
    // but case does. Where several kinds fit, as Pipe and Pipe_Corner do, the more specific one
    // must win. TileInstable maps to another kind, and an empty result means that the name is no
    // piece.
    const Case cases[] = {
        {"TileRoundCornerWF (3)", "TileRoundCornerWF"},
        {"TileRoundCornerW (3)", "TileRoundCornerW"},
        {"TileCornerWF", "TileCornerWF"},
        {"TileCornerW (12)", "TileCornerW"},
        {"Pipe_Corner (2)", "Pipe_Corner"},
        {"Pipe_Accelerated (1)", "Pipe_Accelerated"},
        {"Pipe_Imbuto", "Pipe_Imbuto"},
        {"Pipe (4)", "Pipe"},
        {"Pipe", "Pipe"},
        {"TileInstable (7)", "Tile0W"},
        {"FrostedTileRoundCornerWF (1)", "FrostedTileRoundCornerWF"},
        {"FrostedTileRoundCornerW", "FrostedTileRoundCornerW"},
        {"FrostedTile0W (2)", "FrostedTile0W"},
        {"FrostedDescent1WR", "FrostedDescent1WR"},
        {"Descent1WL (9)", "Descent1WL"},
        {"EndTrigger", "End"},
        {"Start (1)", "Start"},
        {"Shard (33)", "Shard"},
        {"TileTeleportIn (1)", "TileTeleportIn"},
        {"TeleportOut (2)", "TeleportOut"},
        {"HoveringTile (2)", "HoveringTile"},
        {"Platform2W (5)", "Platform2W"},
        {"Main Camera", ""},
        {"Directional Light", ""},
        {"Til", ""},
        {"Tile", ""},
        {"tile0W", ""},
        {"", ""},
        {"Artefatto", ""},
        {"Artefatto (1)", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PieceKinds::kindOf(c.name), c.kind) << c.name;
}

TEST(PieceKinds, TheArtifactIsAPieceOnlyByItsExactNameAndOnlyWhereTheReaderSaysSo) {
    EXPECT_EQ(PieceKinds::kindOf("Artefatto", Artifact::Piece), "Artefatto");
    // A copy number is enough to stop the artifact from matching, unlike the other kinds, which
    // accept one.
    EXPECT_EQ(PieceKinds::kindOf("Artefatto (1)", Artifact::Piece), "");
    EXPECT_EQ(PieceKinds::kindOf("Artefatto", Artifact::NotAPiece), "");
    EXPECT_EQ(PieceKinds::kindOf("Tile0W", Artifact::Piece), "Tile0W");
}

TEST(PieceKinds, EveryKindIsItsOwnKindAndTheListHasNoDuplicates) {
    const auto& all = PieceKinds::allKinds();
    std::set<std::string_view> seen;
    for (std::string_view k : all) {
        EXPECT_TRUE(seen.insert(k).second) << k;
        // If a new kind were hidden by another row of the table, its own name would map to
        // something else and fail here.
        EXPECT_EQ(PieceKinds::kindOf(k, Artifact::Piece), k);
    }
    EXPECT_TRUE(seen.count("Tile0W"));
    // TileInstable is accepted as a name but maps to Tile0W, so it must not appear as a kind of
    // its own.
    EXPECT_FALSE(seen.count("TileInstable"));
}

TEST(LevelText, ReadsPiecesAndTheirFieldsAndSkipsWhatIsNoPiece) {
    const std::string text = "Main Camera,0,5,-10,20,0,0,1,1,1\n\n" + line("Tile0W (3)") +
                             line("Shard (2)", ",50") + line("TileTeleportIn (1)", ",TeleportOut (4)") +
                             line("JumpingTile", ",True,12.5") +
                             line("TileOnOff (1)", ",True,1,2,0.5,3,0.25,1.5") +
                             line("Platform0W (2)", ",1,2,3,4,5,6,False,True,2.5,1,0.5,3,1") +
                             "Directional Light,0,0,0,50,30,0,1,1,1\n";
    const LevelDescription d = LevelText::parse(text);
    ASSERT_TRUE(d.ok()) << d.faultText();
    ASSERT_EQ(d.pieces.size(), 6u);
    const PieceLine& tile = d.pieces[0];
    EXPECT_EQ(tile.line, 3);
    EXPECT_EQ(tile.name, "Tile0W (3)");
    EXPECT_EQ(tile.kind, "Tile0W");
    EXPECT_EQ(tile.position, Vec3(1, 2, 3));
    EXPECT_EQ(tile.eulerAngles, Vec3(0, 90, 0));
    EXPECT_EQ(std::get<ShardFields>(d.pieces[1].extras).shardValue, 50);
    EXPECT_EQ(std::get<TeleportFields>(d.pieces[2].extras).teleportTo, "TeleportOut (4)");
    const auto& jump = std::get<ImpulseFields>(d.pieces[3].extras);
    EXPECT_TRUE(jump.variableMode);
    EXPECT_FLOAT_EQ(jump.intensity, 12.5f);
    const auto& onOff = std::get<TileOnOffFields>(d.pieces[4].extras);
    EXPECT_TRUE(onOff.active);
    // The last of the seven extra fields. Each number in that line is different, so fields read in
    // the wrong order would be noticed.
    EXPECT_FLOAT_EQ(onOff.timeFlashing, 1.5f);
    const auto& pl = std::get<PlatformFields>(d.pieces[5].extras);
    EXPECT_EQ(pl.endPosition, Vec3(4, 5, 6));
    EXPECT_FALSE(pl.randomStart);
    EXPECT_TRUE(pl.platformActive);
    // The platform line has 13 extra fields: two positions, two flags, four numbers and the state.
    // The speed of 3 is the last but one and the state of 1 comes last.
    EXPECT_FLOAT_EQ(pl.dampedSpeed, 3);
    EXPECT_EQ(pl.platformState, 1);
}

TEST(LevelText, OnlyTheExactWordTrueIsTrue) {
    // Other words are read as false and are not faults, even an empty field or the right word with
    // a space after it. Numbers are stricter and refuse the whole text.
    for (const char* b : {"true", "TRUE", "1", "", "True "}) {
        const auto d = LevelText::parse(line("JumpingTile", std::string(",") + b + ",1"));
        ASSERT_TRUE(d.ok()) << b;
        EXPECT_FALSE(std::get<ImpulseFields>(d.pieces[0].extras).variableMode) << b;
    }
}

TEST(LevelText, TheArtifactLineIsAPositionOrAPieceAsTheReaderAsks) {
    const std::string text = line("Tile0W") + "Artefatto,5,6,7,0,0,0,1,1,1\n" +
                             "Artefatto,8,9,10,0,0,0,1,1,1\n" + "Artefatto (1),1,1,1,0,0,0,1,1,1\n";
    const auto level = LevelText::parse(text, Artifact::NotAPiece);
    ASSERT_TRUE(level.ok());
    // The tile is the one piece. The two exact artifact lines give positions, and the one with a
    // copy number is skipped in both modes.
    EXPECT_EQ(level.pieces.size(), 1u);
    ASSERT_TRUE(level.artifactPosition);
    EXPECT_EQ(*level.artifactPosition, Vec3(8, 9, 10));  // the last one wins

    const auto preview = LevelText::parse(text, Artifact::Piece);
    ASSERT_TRUE(preview.ok());
    // As pieces, both artifact lines are kept, so the count is the tile plus two, and no separate
    // position is set.
    ASSERT_EQ(preview.pieces.size(), 3u);
    EXPECT_EQ(preview.pieces[1].kind, "Artefatto");
    EXPECT_FALSE(preview.artifactPosition);

    EXPECT_FALSE(LevelText::parse(line("Tile0W")).artifactPosition);
}

TEST(LevelText, CarriageReturnsBeforeLineFeedsAndAMissingLastLineFeedAreFine) {
    const auto d = LevelText::parse(
        "Tile0W,0,0,0,0,0,0,1,1,1\r\nShard,0,1,0,0,0,0,1,1,1,25\r\nTile1W,4,0,0,0,0,0,1,1,1");
    ASSERT_TRUE(d.ok()) << d.faultText();
    ASSERT_EQ(d.pieces.size(), 3u);
    // The shard value is the last field on its line, so a carriage return left in place would
    // become part of the number and make it invalid.
    EXPECT_EQ(std::get<ShardFields>(d.pieces[1].extras).shardValue, 25);
}

TEST(LevelText, ExtraFieldsBeyondWhatTheKindNeedsAreIgnored) {
    const auto d = LevelText::parse(line("Tile0W", ",whatever,else"));
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.pieces.size(), 1u);
}

// Each text is refused whole, with the line and the reason.
TEST(LevelText, MalformedTextsAreRefusedWithTheirLineAndBuildNothing) {
    struct Case {
        std::string text;
        int line;
        const char* reasonHas;
    };
    const std::string ok = line("Tile0W");
    // Field numbers in the messages count the name as 0, so in "Tile0W,1,2,x" the bad value is
    // field 3. The good first lines that carry a spare field are there to show that the fault
    // belongs to the second line. The row with 3000 commas breaks the field limit as well, but the
    // line length is reported first.
    const Case cases[] = {
        {ok + "Tile0W,1,2,3\n", 2, "needs 10 fields"},
        {ok + "Shard (1),0,0,0,0,0,0,1,1,1\n", 2, "Shard needs 11 fields"},
        {ok + line("Platform0W", ",1,2,3,4,5,6,True,True,1,1,1"), 2, "Platform0W needs 23 fields"},
        {ok + line("TileOnOff", ",True,1,2"), 2, "needs 17"},
        {ok + line("JumpingTile", ",True"), 2, "needs 12"},
        {ok + line("TileTeleportIn"), 2, "needs 11"},
        {"Tile0W,1,2,x,0,0,0,1,1,1\n", 1, "field 3 (position) is not a number"},
        {"Tile0W,1,2,3,0,0,0,1,1,\n", 1, "field 9 (scale) is not a number"},
        {"Tile0W,1,2,3,0,0,0,1,1,1e\n", 1, "not a number"},
        {"Tile0W,1,2,3,0,0,0,1,1,+1\n", 1, "not a number"},
        {"Tile0W, 1,2,3,0,0,0,1,1,1\n", 1, "field 1 (position) is not a number"},
        {"Tile0W,1,2,3,0,0,0,1,1,1,5\nTile0W,1,2,nan,0,0,0,1,1,1\n", 2, "not a number"},
        {"Tile0W,inf,2,3,0,0,0,1,1,1\n", 1, "not a number"},
        {"Tile0W,1e39,2,3,0,0,0,1,1,1\n", 1, "not a number"},
        {"Tile0W,0x10,2,3,0,0,0,1,1,1\n", 1, "not a number"},
        {"Tile0W,1,2,3,0,0,0,1,1,1,\nTile0W,100001,0,0,0,0,0,1,1,1\n", 2, "out of range"},
        {"Tile0W,0,0,0,0,1e6,0,1,1,1\n", 1, "field 5 (rotation) is out of range"},
        {"Tile0W,0,0,0,0,0,0,1,0,1\n", 1, "field 8 (scale) is too small"},
        {"Tile0W,0,0,0,0,0,0,1,5000,1\n", 1, "field 8 (scale) is out of range"},
        {ok + line("Shard", ",-5"), 2, "shardValue"},
        {ok + line("Shard", ",2.5"), 2, "shardValue"},
        {ok + line("Shard", ",99999999999"), 2, "shardValue"},
        {ok + line("Shard", ",1000000"), 2, "shardValue"},
        {ok + line("Platform0W", ",1,2,3,4,5,6,True,True,1,1,1,1,x"), 2, "platformState"},
        {ok + line("Platform0W", ",1,2,3,4,5,6,True,True,1,1,1,1e30,0"), 2, "dampedSpeed"},
        {ok + "Tile0W" + std::string(200, '!') + kTail + "\n", 2, "name is too long"},
        {ok + "Tile0W\x01" + kTail + "\n", 2, "control characters"},
        {ok + line("TileTeleportIn", std::string(",Teleport\x07Out")), 2, "teleportTo"},
        {ok + "Tile0W" + kTail + std::string(3000, ',') + "\n", 2, "longer than"},
        {ok + "Tile0W" + kTail + std::string(41, ',') + "\n", 2, "more than 40 fields"},
    };
    for (const Case& c : cases) {
        const auto d = LevelText::parse(c.text);
        ASSERT_FALSE(d.ok()) << c.text;
        EXPECT_TRUE(d.pieces.empty()) << c.text;
        EXPECT_FALSE(d.artifactPosition);
        EXPECT_EQ(d.faults[0].line, c.line) << c.text;
        EXPECT_NE(d.faults[0].reason.find(c.reasonHas), std::string::npos) << d.faults[0].message();
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // message begins with the line number.
        EXPECT_EQ(d.faults[0].message().rfind("line " + std::to_string(c.line) + ": ", 0), 0u);
    }
}

TEST(LevelText, ANameOfNoKindIsSkippedWhateverFollows) {
    // Neither of the first two lines would pass as a piece, but the name is looked up before the
    // fields are checked, so they cause no fault.
    const auto d = LevelText::parse("Main Camera,x,y\nGarbage\n" + line("Tile0W"));
    ASSERT_TRUE(d.ok()) << d.faultText();
    EXPECT_EQ(d.pieces.size(), 1u);
}

TEST(LevelText, EveryFaultIsReportedUpToTheCap) {
    std::string text;
    // There must be more bad lines than the cap allows, or the count below could not equal it.
    // Raising the cap above 80 means raising this number too.
    for (int i = 0; i < 80; ++i) text += "Tile0W,x,0,0,0,0,0,1,1,1\n";
    const auto d = LevelText::parse(text);
    EXPECT_EQ(d.faults.size(), LevelLimits{}.maxFaults);
    // Parsing goes on after a fault, so the fourth entry belongs to the fourth line.
    EXPECT_EQ(d.faults[3].line, 4);
}

TEST(LevelText, WholeTextCapsHold) {
    LevelLimits lim;
    lim.maxPieces = 3;
    std::string four;
    for (int i = 0; i < 4; ++i) four += line("Tile0W");
    auto d = LevelText::parse(four, Artifact::NotAPiece, lim);
    ASSERT_FALSE(d.ok());
    // Three pieces are allowed, so the fault names the line of the fourth, and the three already
    // read are dropped.
    EXPECT_EQ(d.faults[0].line, 4);
    EXPECT_TRUE(d.pieces.empty());

    lim = LevelLimits{};
    lim.maxLines = 5;
    d = LevelText::parse(std::string(10, '\n'), Artifact::NotAPiece, lim);
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.faults[0].line, 0);
    EXPECT_NE(d.faults[0].message().find("more than 5 lines"), std::string::npos);

    lim = LevelLimits{};
    lim.maxBytes = 100;
    d = LevelText::parse(std::string(101, 'x'), Artifact::NotAPiece, lim);
    ASSERT_FALSE(d.ok());
    EXPECT_NE(d.faults[0].message().find("larger than"), std::string::npos);

    // A line of megabytes.
    d = LevelText::parse("Tile0W" + std::string(900000, '7'));
    ASSERT_FALSE(d.ok());
}

TEST(LevelText, NumbersRoundTripThroughTheirText) {
    // The values must come back exactly equal, not just close. The list includes a third, which
    // has no finite decimal form, and both very small and very large magnitudes.
    for (float v : {0.0f, 1.0f, -1.0f, 0.1f, 2.5f, -123.456f, 1e-7f, 3.4e37f, 99999.99f, 1.0f / 3.0f}) {
        const std::string s = LevelText::formatFloat(v);
        const auto back = LevelText::parseFloat(s);
        ASSERT_TRUE(back) << s;
        EXPECT_EQ(*back, v) << s;
        // A comma separates fields, so one inside a number would split it in two.
        EXPECT_EQ(s.find(','), std::string::npos);
    }
    // Negative zero loses its sign, so a coordinate of zero has one spelling in exported text.
    EXPECT_EQ(LevelText::formatFloat(-0.0f), "0");
    EXPECT_EQ(LevelText::formatFloat(2.0f), "2");
    EXPECT_EQ(LevelText::formatFloat(0.25f), "0.25");
    EXPECT_EQ(LevelText::parseFloat("-.5"), -0.5f);
    EXPECT_EQ(LevelText::parseFloat("1."), 1.0f);
    EXPECT_EQ(LevelText::parseFloat("1E-05"), 1e-5f);
    // The whole string has to be a plain decimal number. Trailing spaces, hexadecimal, the special
    // values and an exponent without digits are refused.
    for (const char* bad : {"", "-", ".", "1,5", "1 ", "0x1", "nan", "inf", "-inf", "1e", "--1", "1e+"})
        EXPECT_FALSE(LevelText::parseFloat(bad)) << bad;
}

TEST(LevelText, FormattedLinesReadBackToTheSameFields) {
    PlatformFields pl;
    pl.startPosition = Vec3(1.5f, -2, 3);
    pl.endPosition = Vec3(10, 0.125f, -7);
    pl.platformActive = true;
    pl.linearSpeed = 2.25f;
    pl.platformState = 2;
    // formatLine returns the line without a line feed, so the caller adds one after each.
    const std::string text =
        LevelText::formatLine("Platform0W", Vec3(4, 0, 8), Vec3(0, 270, 0), Vec3(1), pl) + "\n" +
        LevelText::formatLine("TileTeleportIn", Vec3(0), Vec3(0), Vec3(1), TeleportFields{"TeleportOut"}) +
        "\n";
    const auto d = LevelText::parse(text);
    ASSERT_TRUE(d.ok()) << d.faultText();
    ASSERT_EQ(d.pieces.size(), 2u);
    const auto& back = std::get<PlatformFields>(d.pieces[0].extras);
    EXPECT_EQ(back.startPosition, pl.startPosition);
    EXPECT_EQ(back.endPosition, pl.endPosition);
    EXPECT_TRUE(back.platformActive);
    // Exact equality is meant here, because formatting keeps enough digits for the float to read
    // back unchanged.
    EXPECT_EQ(back.linearSpeed, 2.25f);
    EXPECT_EQ(back.platformState, 2);
    EXPECT_EQ(d.pieces[0].eulerAngles, Vec3(0, 270, 0));
    EXPECT_EQ(std::get<TeleportFields>(d.pieces[1].extras).teleportTo, "TeleportOut");
}

TEST(LevelText, SplittingKeepsEmptyLinesAsTheStoreDoes) {
    const auto lines = LevelText::splitLines("a\n\nb\n");
    // The line feed at the end leaves an empty fourth line, and an empty text still counts as one
    // line. Keeping the empty lines is what makes the line numbers in faults match the text.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(LevelText::splitLines("").size(), 1u);
}

}  // namespace
