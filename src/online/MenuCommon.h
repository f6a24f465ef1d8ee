// MenuCommon: what the shop and option screens share: buying (the shards taken
// and the item given in one step, then the whole record sent through the
// outbox), where Back leads, the buying confirmation's layout, the shops'
// sounds, and keyboard focus over a screen's buttons.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/ObjectRef.h"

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

// MenuFocus: keyboard over a screen's buttons. Tab and Shift+Tab step through
// them in the order they were added, the arrows move on the grid of (row,
// column) they were given (left and right within the row), Enter presses the
// focused one. The focused button shows its pointer-over look. Hidden or
// inactive buttons are passed over.
class MenuFocus : public Component {
public:
    // While it returns true (a dialog is up) the keys are not this component's.
    std::function<bool()> blocked;
    // An arrow that finds no button that way: dx -1 left, +1 right; dy -1 down, +1 up.
    std::function<void(int dx, int dy)> onEdge;
    // When false the arrows go only to onEdge.
    bool arrowsMove = true;

    void add(GUIButton* button, int row, int col);
    void clear();
    void update() override;
    GUIButton* focused() const;
    void focus(GUIButton* button);

protected:
private:
    struct Item {
        ObjectRef<GUIButton> button;
        int row = 0, col = 0;
    };
    bool usable(const Item& item) const;
    void moveTo(int index);
    void arrow(int dx, int dy);
    std::vector<Item> items_;
    int current_ = -1;
};
