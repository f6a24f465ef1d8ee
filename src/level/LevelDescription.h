// LevelDescription: a level text read into pieces, and the reader every
// builder, preview and tool shares.
//
// A level text has one line per placed object, fields separated by ",":
//   name, position x y z, Euler angles x y z (degrees), scale x y z, extras...
// The name selects the piece kind (PieceKinds.h); lines of no kind (cameras,
// lights) are skipped. Extra fields follow for platforms, switching tiles,
// impulses, teleport entrances and shards.
//
// A text may come from the network, so the reader trusts nothing: a line of a
// piece kind with too few fields, a number that does not parse or is out of
// range, a line, a field or a text that is too long, or too many pieces make
// the whole text malformed. The result then holds every fault as
// "line N: reason" and no pieces, and nothing of it is built.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "level/PieceKinds.h"
#include "platform/core/MathTypes.h"

struct PlatformFields {
    Vec3 startPosition{0}, endPosition{0};
    bool randomStart = false, platformActive = false;
    float linearSpeed = 0, sleepTime = 0, platformAlpha = 0, dampedSpeed = 0;
    int platformState = 0;
};
struct TileOnOffFields {
    bool active = false;
    float timeOn = 0, timeOff = 0, startDelay = 0, lightIntensity = 0, timeFlash = 0, timeFlashing = 0;
};
struct ImpulseFields {
    bool variableMode = false;
    float intensity = 0;
};
struct TeleportFields {
    std::string teleportTo;  // the exit object's name
};
struct ShardFields {
    int shardValue = 0;
};
using PieceExtras =
    std::variant<std::monostate, PlatformFields, TileOnOffFields, ImpulseFields, TeleportFields, ShardFields>;

struct PieceLine {
    int line = 0;      // 1-based line of the text
    std::string name;  // as written (with the author's copy number)
    std::string kind;  // the template to build
    Vec3 position{0};
    Vec3 eulerAngles{0};  // degrees
    Vec3 scale{1};
    PieceExtras extras;
};

struct LevelFault {
    int line = 0;  // 1-based; 0 for the text as a whole
    std::string reason;
    std::string message() const;  // "line N: reason"
};

// Sane bounds for texts from outside; the shipped tracks are far inside them.
struct LevelLimits {
    size_t maxBytes = 1 << 20;  // the whole text
    size_t maxLines = 20000;
    size_t maxLineLength = 2048;  // characters of one line
    size_t maxFields = 40;        // fields of one line
    size_t maxNameLength = 128;   // a name or a teleport target
    size_t maxPieces = 4000;
    size_t maxFaults = 50;                    // reported before giving up
    float maxCoordinate = 100000;             // |position|, platform end points
    float maxAngle = 36000;                   // |Euler angle| in degrees
    float minScale = 1e-3f, maxScale = 1000;  // |scale| of each axis
    float maxValue = 1e6f;                    // |any other float|
    int maxShardValue = 100000;
};

struct LevelDescription {
    std::vector<PieceLine> pieces;
    // The exact "Artefatto" line (the last one wins) when it is not a piece.
    std::optional<Vec3> artifactPosition;
    std::vector<LevelFault> faults;  // empty when the text is sound

    bool ok() const { return faults.empty(); }
    std::string faultText() const;  // every fault, one "line N: reason" per line
};

namespace LevelText {

// Reads a whole text. Empty lines are skipped; a carriage return before a line
// feed is ignored.
LevelDescription parse(std::string_view text, PieceKinds::Artifact artifact = PieceKinds::Artifact::NotAPiece,
                       const LevelLimits& limits = {});
// The same over lines already split (the store's form).
LevelDescription parseLines(const std::vector<std::string>& lines,
                            PieceKinds::Artifact artifact = PieceKinds::Artifact::NotAPiece,
                            const LevelLimits& limits = {});

// Splits at every line feed, as the store keeps a text; empty lines are kept.
std::vector<std::string> splitLines(std::string_view text);

// Numbers as the format writes them: the shortest text that reads back the
// same float, "." as decimal point.
std::string formatFloat(float v);
// A strict reader of the same: optional "-", digits, ".", exponent; finite only.
std::optional<float> parseFloat(std::string_view s);
std::optional<int> parseInt(std::string_view s);
inline bool parseBool(std::string_view s) { return s == "True"; }
inline const char* formatBool(bool b) { return b ? "True" : "False"; }

// One line as the exporter writes it (without the line feed).
std::string formatLine(std::string_view name, Vec3 position, Vec3 euler, Vec3 scale,
                       const PieceExtras& extras);

}  // namespace LevelText
