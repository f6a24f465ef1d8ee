// Selectable: an interface element that can hold the keyboard focus (buttons,
// input fields). Its navigation neighbours are set explicitly or found on screen:
// the nearest selectable in that direction.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/ObjectRef.h"

class Selectable : public Component {
public:
    enum class Navigation { Automatic, Explicit, None };

    ~Selectable() override;

    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }
    Navigation navigation() const { return navigation_; }
    void setNavigation(Navigation n) { navigation_ = n; }
    // Explicit neighbours (with Navigation::Explicit).
    void setExplicitNeighbours(Selectable* up, Selectable* down, Selectable* left, Selectable* right);

    Selectable* findSelectableOnUp() const;
    Selectable* findSelectableOnDown() const;
    Selectable* findSelectableOnLeft() const;
    Selectable* findSelectableOnRight() const;
    Selectable* findSelectable(Vec2 direction) const;  // screen direction

    bool isSelected() const;
    void select();  // through the scene's event system

    // Live, interactable selectables of a scene in the order they became live.
    static std::vector<Selectable*> allIn(const Scene& scene);
    static bool isLive(const Selectable* s);

    virtual void onSelect() {}
    virtual void onDeselect() {}
    // The selection was dropped because this element went away: no callbacks
    // into the screen, which may be leaving too.
    virtual void onSelectionDropped() {}

protected:
    void engineEnable() override;
    void engineDisable() override;

private:
    Selectable* explicitFor(int dir) const;
    bool interactable_ = true;
    Navigation navigation_ = Navigation::Automatic;
    ObjectRef<Selectable> explicit_[4];  // up, down, left, right
};
