// PieceFields: the extra fields of a built piece (platform, switching tile,
// impulse, teleport, shard), kept on the piece so the exporter can write them
// back, and the bindings through which the pieces' behaviours take them.
//
// The builder puts a PieceFields on every piece whose template name carries
// extra fields. A behaviour that owns such fields registers a Binding for its
// family: `apply` runs when a piece is built, `read` gives the exporter the
// live values (a teleport's current exit), `link` hands a teleport entrance its
// exit object. Without a binding the fields stay on PieceFields as read.
#pragma once

#include <functional>
#include <optional>

#include "level/LevelDescription.h"
#include "platform/core/Component.h"
#include "platform/core/ObjectRef.h"

class GameObject;

class PieceFields : public Component {
public:
    PieceExtras extras;
    ObjectRef<GameObject> teleportExit;  // set by the teleport linking (entrances only)
};

namespace PieceFieldBindings {

struct Binding {
    std::function<void(GameObject& piece, const PieceExtras& extras)> apply;
    std::function<std::optional<PieceExtras>(const GameObject& piece)> read;
    std::function<void(GameObject& entrance, GameObject* exit)> link;
};

void bind(PieceKinds::Extras family, Binding binding);  // replaces the family's binding
const Binding* find(PieceKinds::Extras family);
void clear();

// The fields a piece would be exported with: its binding's live values, else
// what PieceFields holds, else the family's defaults.
PieceExtras extrasOf(const GameObject& piece, PieceKinds::Extras family);

}  // namespace PieceFieldBindings
