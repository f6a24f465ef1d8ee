/*
 * Keeps one binding per family in a single map and works out the extra fields of a built piece
 * from the freshest source that has them.
 */
#include "level/PieceFields.h"

#include <map>

#include "platform/core/GameObject.h"

namespace {
// Built on first use, so a bind during static initialisation still finds a live map.
std::map<PieceKinds::Extras, PieceFieldBindings::Binding>& bindings() {
    static std::map<PieceKinds::Extras, PieceFieldBindings::Binding> b;
    return b;
}
}  // namespace

namespace PieceFieldBindings {

void bind(PieceKinds::Extras family, Binding binding) { bindings()[family] = std::move(binding); }

// The pointer leads into the map: binding another family leaves it valid, clear() does not.
const Binding* find(PieceKinds::Extras family) {
    auto it = bindings().find(family);
    return it == bindings().end() ? nullptr : &it->second;
}

void clear() { bindings().clear(); }

PieceExtras extrasOf(const GameObject& piece, PieceKinds::Extras family) {
    if (const Binding* b = find(family); b && b->read)
        if (auto live = b->read(piece)) return *live;
    const auto* held = piece.getComponent<PieceFields>();
    // The linked exit's present name wins over the stored teleportTo, so a renamed exit is still
    // followed.
    if (family == PieceKinds::Extras::Teleport && held && held->teleportExit)
        return TeleportFields{held->teleportExit.get()->name()};
    // Index 0 is monostate, meaning no fields were stored.
    if (held && held->extras.index() != 0) return held->extras;
    switch (family) {
        case PieceKinds::Extras::Platform:
            return PlatformFields{};
        case PieceKinds::Extras::TileOnOff:
            return TileOnOffFields{};
        case PieceKinds::Extras::Impulse:
            return ImpulseFields{};
        case PieceKinds::Extras::Teleport:
            return TeleportFields{};
        case PieceKinds::Extras::Shard:
            return ShardFields{};
        case PieceKinds::Extras::None:
            break;
    }
    return {};
}

}  // namespace PieceFieldBindings
