// LevelBuilder: pieces in a scene from a level text, and the text back from a
// scene.
//
// Every reader shares LevelText::parse (LevelDescription.h). A malformed text
// builds nothing. Each piece is an instance of the template its kind names,
// renamed to exactly that name, tagged "Start" (the start piece) or
// "HideObject" (every other piece), placed at its world position, rotation and
// local scale. Extra fields reach the piece's behaviours (PieceFields.h).
//
//   LevelBuilder::build          the pieces of a description (level scenes, tools)
//   LevelBuilder::buildChallengeLevel  the downloaded challenge, into the challenge scene
//   LevelBuilder::buildPreview   level selection and leaderboard previews
//   LevelBuilder::writeSDF       the active objects of a scene as a level text
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "level/LevelDescription.h"
#include "platform/core/MathTypes.h"

class GameObject;
class Scene;

struct BuildOptions {
    // Whether an exact "Artefatto" line is a piece of its own (previews) or
    // only the artifact's position (level and challenge builds).
    PieceKinds::Artifact artifact = PieceKinds::Artifact::NotAPiece;
    // Point every teleport entrance at its exit once all pieces are built.
    bool linkTeleports = true;
    // Leave the colliders out: a picture of the level that nothing rolls on.
    bool lookOnly = false;
};

struct BuiltLevel {
    std::vector<GameObject*> pieces;       // in the text's order
    std::optional<Vec3> artifactPosition;  // from the "Artefatto" line when it is not a piece
    // Smallest and largest piece positions (from +-100000, as the previews start).
    Vec3 boxMin{100000}, boxMax{-100000};
    int missingTemplates = 0;  // lines skipped with "Error Instantiating"
    bool hasStart = false;     // a "Start" piece was built
};

struct ChallengeData {
    std::string levelText;
    int challengeType = 0;     // 0 a moves goal, 1 a time goal
    float challengeValue = 0;  // the most moves, or the most seconds
    int challengePrize = 0;    // shards
    int challengeID = 0;
};

struct ChallengeBuild {
    bool built = false;  // pieces were built from a sound text
    ChallengeData data;
    std::vector<LevelFault> faults;  // why nothing was built (empty for "Err1")
    BuiltLevel level;
};

enum class PreviewKind { LevelSelection, Leaderboard };

struct PreviewFrame {
    int pieces = 0;
    Vec3 center{0};                // where "Center" went
    float distanceFromTarget = 0;  // 0.8 x the largest side of the pieces' box
    float heightAboveGround = 0;   // a third of that side
};

namespace LevelBuilder {

BuiltLevel build(Scene& scene, const LevelDescription& level, const BuildOptions& options = {});
// Reads and builds a text; a malformed one builds nothing and gives its faults.
BuiltLevel build(Scene& scene, std::string_view text, const BuildOptions& options,
                 std::vector<LevelFault>* faults);

// The pieces of a level scene ("Track NNN") from its text: the artifact line
// is the level's artifact piece, teleports are linked. False, with every fault
// in *error, when the text is refused; then nothing is built.
bool buildLevelPieces(Scene& scene, std::string_view text, std::string* error);

// A behaviour for pieces whose line names a kind that builds another kind's
// template ("TileInstable" builds a "Tile0W"): `rig` runs on each such piece,
// which keeps `prefix` as its name so the export writes it back.
void onLineKind(std::string prefix, std::function<void(GameObject&)> rig);

// Points the exit of every active teleport entrance (a root whose name begins
// with "TileTeleportIn") at the first active object named as its teleportTo.
void linkTeleports(Scene& scene);

// The challenge reply: "Err1" (nothing to build) or five fields separated by
// U+2022: text, type, value, prize, id. Builds the text's pieces, links the
// teleports and moves the scene's own "Artefatto" to the artifact line (the
// origin when there is none). Nothing is built of malformed data.
std::optional<ChallengeData> parseChallengeData(std::string_view data, std::vector<LevelFault>* faults);
ChallengeBuild buildChallengeLevel(Scene& scene, std::string_view challengeData);

// Rebuilds the preview of level `levelNumber` (1..100) from TavoLevels: removes
// every active root not tagged "Static" and not named "Main Camera", builds the
// pieces with the artifact as a piece and without colliders, places
// "Artefatto" (the artifact line for level selection, the origin for the
// leaderboard) and "Center" in the middle of the pieces, and gives the
// camera's framing. Teleports are not linked.
PreviewFrame buildPreview(Scene& scene, int levelNumber, PreviewKind kind);
PreviewFrame buildPreview(Scene& scene, const std::vector<std::string>& lines, PreviewKind kind);

// The level text of a scene: one line per active root object, name, world
// position, Euler angles, local scale and the extra fields its name asks for.
std::string writeSDF(const Scene& scene);
// Writes writeSDF into "<folder>/SDF <scene name>.txt"; returns the file's path, "" on failure (logged).
std::string saveSDF(const Scene& scene, const std::string& folder);

}  // namespace LevelBuilder
