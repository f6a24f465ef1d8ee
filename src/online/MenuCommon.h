// MenuCommon: what the shop and option screens share: buying (the shards taken
// and the item given in one step, then the whole record sent through the
// outbox), where Back leads, the buying confirmation's layout and the shops'
// sounds. (The keyboard on these screens is a KeyFocus, frontend/KeyFocus.h.)
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/MathTypes.h"

class AlertDialog;
class AudioSource;
class GUIButton;
class GameObject;
class Image;
class Material;
class Scene;
class Text;

namespace Shop {

enum class Outcome {
    Bought,        // shards taken, item owned, status string rewritten
    TooFewShards,  // nothing changed
    AlreadyOwned,  // nothing changed (a second answer to the same question)
    NotForSale,    // no such item, or an emblem earned by play
};

// Each checks, takes the price and marks the item owned at once, so an item
// is never paid for twice and never given without its price. The caller then
// sends the record (uploadRecord).
Outcome buyMarble(int index);
Outcome buyAbility(int index);
Outcome buyEmblem(int index);
// The whole account record, through the outbox (kept and retried until the
// server has it; the local change is never undone).
void uploadRecord();

}  // namespace Shop

namespace MenuFlow {

// Back from the marble, ability, emblem and settings screens: the level they
// were opened from ("Track NNN", or "Challenge" for the daily challenge;
// clearing calledFromLevel), else "Base".
std::string backTarget();

}  // namespace MenuFlow

struct ConfirmDialog {
    AlertDialog* dialog = nullptr;
    Image* holder = nullptr;  // the dialog's image, enabled while a question is open
};
// A buying confirmation (title, text, picture, OK and Cancel) on a canvas over
// the screen; its objects are named `name` + "OK", "Cancel", "Title", "Text".
ConfirmDialog makeConfirmDialog(Scene& scene, const std::string& name);

// A sound of the shops on `owner`; play() plays it only when effects are on.
AudioSource* menuSound(GameObject* owner, const char* resource);
void playEffect(AudioSource* sound);

// A small button with an arrow picture (no caption), left or right.
GUIButton* arrowButton(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 position, float size,
                       bool right, std::function<void(int)> onSelect);

// The looks of the ability models: ability 0..8, the empty slot at 9.
std::array<std::shared_ptr<Material>, 10> abilityModelMaterials();
