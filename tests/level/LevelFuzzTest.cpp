// Random mutations of the tracks' texts through the reader: it never crashes,
// refuses or accepts whole texts, and what it accepts reads back the same.
//
// CI runs a few thousand mutations. Run longer by hand with
//   MARBLE_FUZZ_ITERATIONS=2000000 MARBLE_FUZZ_SEED=7 build/tests/level/test_level
//   --gtest_filter='LevelFuzz*'
// and keep any input that fails as a case of the malformed texts' table in
// LevelFormatTest.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "level/LevelBuilder.h"
#include "level/LevelDescription.h"
#include "level/PieceTemplates.h"
#include "platform/EngineFixture.h"
#include "platform/core/ObjectTemplates.h"

namespace {

// Returns the bytes of each .txt track plus one handwritten text, which comes last. A directory
// that can't be listed puts its error in ec and leaves only the handwritten text. The order of a
// directory listing is not specified, so the same seed may pick other tracks on another machine.
std::vector<std::string> seeds() {
    std::vector<std::string> out;
    const std::filesystem::path dir = std::filesystem::path(MARBLE_SOURCE_DIR) / "assets" / "levels";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (e.path().extension() != ".txt") continue;
        std::ifstream f(e.path(), std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    // Every kind with extra fields, so their readers are reached too.
    out.push_back(
        "Platform0W (1),4,2,12,0,0,0,1,1,1,4,2,12,4,2,20,False,True,2,1,0,0,0\n"
        "TileOnOff (5),8,0,0,0,0,0,1,1,1,True,2,1,0,1,0.5,0.25\n"
        "JumpingTile (2),0,0,0,0,0,0,1,1,1,True,30\n"
        "HoveringTile,0,0,0,0,0,0,1,1,1,False,1e-3\n"
        "TileTeleportIn (8),12,0,0,0,0,0,1,1,1,TeleportOut (2)\n"
        "Shard (7),0,0.6,4,0,0,0,1,1,1,20\n"
        "Artefatto,1,2,3,0,0,0,1,1,1\n");
    return out;
}

// Fragments that mutate inserts whole, since single random bytes would seldom form them. "1e38"
// lies near the largest float and "E-45" after a digit near the smallest. The three bytes E2 80 A2
// are the separator that check puts between the fields of the challenge reply.
const char* kTokens[] = {",",
                         "\n",
                         "\r",
                         "-",
                         ".",
                         "e",
                         "E-45",
                         "1e38",
                         "nan",
                         "inf",
                         "True",
                         "False",
                         "Pipe",
                         "Shard",
                         "Platform0W",
                         "TileTeleportIn",
                         "Artefatto",
                         "99999999999",
                         "-0",
                         "0x1",
                         "\xE2\x80\xA2",
                         "\x00",
                         "\xff",
                         "(Clone)",
                         "  "};

// Works on its own copy of the text and makes 1 to 4 edits, each chosen with equal chance from
// eight sorts. All the randomness comes from rng, so in one build the same text and generator
// state give the same mutant.
std::string mutate(std::string s, std::mt19937& rng) {
    // Gives 0 to n - 1. Zero is handled apart because n - 1 would wrap round to the largest
    // size_t.
    auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
    const int edits = 1 + int(pick(4));
    for (int e = 0; e < edits; ++e) {
        // One past the last byte is a valid place too, so that text can be added at the very end
        // and an empty text can be edited.
        const size_t at = pick(s.size() + 1);
        switch (pick(8)) {
            case 0:
                // An empty text has no byte to overwrite, and pick(0) would still give index 0.
                if (!s.empty()) s[pick(s.size())] = char(pick(256));
                break;
            case 1:
                s.insert(at, 1, char(pick(256)));
                break;
            case 2:
                // Removes 0 to 15 bytes; erase stops by itself at the end of the text.
                s.erase(at, pick(16));
                break;
            case 3:
                s.insert(at, kTokens[pick(std::size(kTokens))]);
                break;
            case 4: {  // a line again, somewhere else
                // Takes the line around at with its newline. In "ab\ncd\n" with at 4, a is 2 and b
                // is 5, so 3 bytes from 3 give "cd\n". With at 0 there is no newline before it: a
                // is npos, b - a wraps round to b + 1 = 3, and the copy is "ab\n". When at is on a
                // newline, a equals b and the copy is empty.
                const size_t a = s.rfind('\n', at), b = s.find('\n', at);
                const std::string line = s.substr(a == std::string::npos ? 0 : a + 1,
                                                  b == std::string::npos ? std::string::npos : b - a);
                s.insert(pick(s.size() + 1), line);
                break;
            }
            case 5:
                // Up to 2999 copies of one character: a very long number, or thousands of empty
                // fields or lines.
                s.insert(at, std::string(pick(3000), char("0,9.\n"[pick(5)])));
                break;
            case 6:
                // Cuts the text short, often in the middle of a line; at is never past the end, so
                // this doesn't lengthen it.
                s.resize(at);
                break;
            default: {  // a digit changed: numbers stay numbers, mostly
                // The first digit at or after the chosen place; if there is none the text stays as
                // it is, and the new digit may equal the old one.
                const size_t p = s.find_first_of("0123456789", at);
                if (p != std::string::npos) s[p] = char('0' + pick(10));
            }
        }
    }
    return s;
}

// What must hold for any text.
void check(const std::string& text) {
    for (auto artifact : {PieceKinds::Artifact::NotAPiece, PieceKinds::Artifact::Piece}) {
        const LevelDescription d = LevelText::parse(text, artifact);
        if (!d.ok()) {
            ASSERT_TRUE(d.pieces.empty());
            // However many lines are bad, the list of faults stays within its limit.
            ASSERT_LE(d.faults.size(), LevelLimits{}.maxFaults);
            for (const LevelFault& f : d.faults) ASSERT_FALSE(f.reason.empty());
            continue;
        }
        ASSERT_LE(d.pieces.size(), LevelLimits{}.maxPieces);
        std::string again;
        for (const PieceLine& p : d.pieces) {
            for (int a = 0; a < 3; ++a) {
                ASSERT_TRUE(std::isfinite(p.position[a]) &&
                            std::abs(p.position[a]) <= LevelLimits{}.maxCoordinate);
                // The size is compared without its sign, so mirrored pieces with a negative scale
                // are allowed while those scaled to almost nothing are not.
                ASSERT_TRUE(std::abs(p.scale[a]) >= LevelLimits{}.minScale);
            }
            // Written from the parsed fields and not from the input, so the second reading tests
            // formatLine along with the reader.
            again += LevelText::formatLine(p.name, p.position, p.eulerAngles, p.scale, p.extras) + "\n";
        }
        // What was accepted is written and read back to the same pieces.
        const LevelDescription back = LevelText::parse(again, artifact);
        ASSERT_TRUE(back.ok()) << back.faultText() << again;
        ASSERT_EQ(back.pieces.size(), d.pieces.size());
        for (size_t i = 0; i < d.pieces.size(); ++i) {
            ASSERT_EQ(back.pieces[i].kind, d.pieces[i].kind);
            // Compared exactly: the written numbers must read back to the very same floats.
            ASSERT_EQ(back.pieces[i].position, d.pieces[i].position);
            // Compares which type of extras is held, not the values in it.
            ASSERT_EQ(back.pieces[i].extras.index(), d.pieces[i].extras.index());
        }
    }
    // The challenge reply wrapped around it.
    std::vector<LevelFault> faults;
    // The text is tried as the first part of a reply with four more fields, then as the whole
    // reply. Neither result is looked at; the calls only have to return.
    LevelBuilder::parseChallengeData(text +
                                         "\xE2\x80\xA2"
                                         "0\xE2\x80\xA2"
                                         "5\xE2\x80\xA2"
                                         "100\xE2\x80\xA2"
                                         "1",
                                     &faults);
    LevelBuilder::parseChallengeData(text, &faults);
}

TEST(LevelFuzz, MutatedTrackTextsAreReadOrRefusedWholeAndNeverCrashTheReader) {
    const auto base = seeds();
    // The handwritten text is always there, so a second one shows that at least one track file was
    // found.
    ASSERT_GE(base.size(), 2u);
    const char* n = std::getenv("MARBLE_FUZZ_ITERATIONS");
    const char* seed = std::getenv("MARBLE_FUZZ_SEED");
    // A value that isn't a number reads as 0, which checks the unchanged seeds only.
    const long iterations = n ? std::atol(n) : 20000;
    std::mt19937 rng(seed ? unsigned(std::atol(seed)) : 20261224u);
    for (const auto& s : base) check(s);
    for (long i = 0; i < iterations; ++i) {
        std::string text = base[size_t(rng() % base.size())];
        // Stack mutations now and then, to wander further from the seeds.
        const int rounds = 1 + int(rng() % 3);
        // 1 to 3 rounds of 1 to 4 edits make at most 12 edits to a seed.
        for (int r = 0; r < rounds; ++r) text = mutate(text, rng);
        SCOPED_TRACE("iteration " + std::to_string(i));
        check(text);
        // The raw bytes go to the working directory, since a log might not show them faithfully.
        // Stopping here keeps a later failure from overwriting the file.
        if (HasFatalFailure()) {
            std::ofstream("level-fuzz-failure.txt", std::ios::binary) << text;
            return;
        }
    }
}

// What the reader accepts, the builder builds and the physics steps, however
// odd: huge, tiny, mirrored and stacked pieces.
class LevelFuzzBuild : public EngineTest {};

TEST_F(LevelFuzzBuild, AcceptedMutantsAreBuiltAndSteppedWithTheirPhysics) {
    ObjectTemplates::clear();
    PieceTemplates::registerAll();
    const auto base = seeds();
    const char* n = std::getenv("MARBLE_FUZZ_BUILDS");
    const long builds = n ? std::atol(n) : 60;
    std::mt19937 rng(424242u);
    long built = 0;
    // At most 50 tries for each build wanted, 3000 for the default 60, so the loop ends even if
    // the reader refuses nearly every mutant.
    for (long i = 0; built < builds && i < builds * 50; ++i) {
        const std::string text = mutate(base[size_t(rng() % base.size())], rng);
        const LevelDescription d = LevelText::parse(text, PieceKinds::Artifact::Piece);
        // An accepted text may hold no pieces, and the marble below is placed over the first one.
        if (!d.ok() || d.pieces.empty()) continue;
        ++built;
        SCOPED_TRACE(text);
        open("Mutant", [&](Scene& s) {
            BuildOptions o;
            o.artifact = PieceKinds::Artifact::Piece;
            LevelBuilder::build(s, d, o);
            makeBall(s, "Marble", d.pieces[0].position + Vec3(0, 1, 0));
        });
        Engine::runStepFrames(3);
        // A simulation gone wrong shows in the marble as a height that is infinite or not a
        // number.
        ASSERT_TRUE(std::isfinite(scene().find("Marble")->position().y));
    }
    // Without this the test would pass when every mutant was refused.
    EXPECT_GT(built, 0);
}

}  // namespace
