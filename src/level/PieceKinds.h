// PieceKinds: which piece a level line's name stands for.
//
// The name's beginning selects the kind by an ordered table of prefixes; the
// last row whose prefix begins the name wins, so "TileRoundCornerWF (3)" is a
// "TileRoundCornerWF", not a "TileRoundCornerW". The kind is also the name of
// the template the builder instantiates ("TileInstable" builds a "Tile0W").
// The artifact is a piece only where the reader says so, and only by the exact
// name "Artefatto".
#pragma once

#include <string_view>
#include <vector>

namespace PieceKinds {

// Whether the exact name "Artefatto" counts as a piece (the previews) or not
// (the level and challenge builds, which move their own artifact instead).
enum class Artifact { NotAPiece, Piece };

// The template a name builds, or an empty view when the name is no piece.
std::string_view kindOf(std::string_view name, Artifact artifact = Artifact::NotAPiece);

// Every template a level can build, "Artefatto" included, in table order.
const std::vector<std::string_view>& allKinds();

// The extra fields a built piece carries after field 9, chosen by the
// beginning of its template name.
enum class Extras { None, Platform, TileOnOff, Impulse, Teleport, Shard };
Extras extrasOf(std::string_view templateName);
int extraFieldCount(Extras extras);  // fields after field 9

constexpr std::string_view kArtifact = "Artefatto";

}  // namespace PieceKinds
