// EventSystem: routes the pointer to interface objects and holds the keyboard
// focus (the selected element). One per scene, on an object the screens find by
// name ("EventSystem"); it works the same headless.
//
// Every frame it ray casts the canvases at the pointer (the first touch, else
// the mouse; on a touch device nothing hovers without a finger down) and sends
// PointerHandler events. A press selects the Selectable under it, or clears the
// selection. Tab moves the focus to the next neighbour (Shift+Tab back) unless
// tabNavigation is off, for screens that step the focus themselves.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/ObjectRef.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/RectTransform.h"

class Selectable;

class EventSystem : public Component {
public:
    ~EventSystem() override;

    // The event system of the active scene (or the last one that went live).
    static EventSystem* current();

    Selectable* currentSelected() const;
    GameObject* currentSelectedGameObject() const;
    void setSelected(Selectable* s);
    void setSelectedGameObject(GameObject* o);     // its Selectable, or nothing
    void dropSelection() { selected_.reset(); }  // without deselect callbacks
    GameObject* firstSelectedGameObject() const { return firstSelected_.get(); }
    void setFirstSelectedGameObject(GameObject* o) { firstSelected_ = o; }

    // Every interface element under the point over all canvases, front to back.
    std::vector<RaycastResult> raycastAll(Vec2 screenPoint) const;
    bool isPointerOverGameObject() const { return hoveredTop_.get() != nullptr; }
    GameObject* hoveredObject() const;

    // Tab rule: from the selection (or, with findFirst, the first selectable when
    // none is selected) to its neighbour below, else right, else above, else left;
    // backwards: above, left, below, right. False when nothing moved.
    bool moveFocus(bool backwards, bool findFirst = true);
    bool tabNavigation() const { return tab_; }
    void setTabNavigation(bool on) { tab_ = on; }

    void update() override;

protected:
    void engineEnable() override;
    void engineDisable() override;

private:
    std::vector<GameObject*> chainFrom(GameObject* top) const;
    void processPointer();
    // The front element under the point; the last answer while neither the
    // point, the screen, the scene's structure nor a hit-test target moved.
    GameObject* topAt(Vec2 point);

    // Kept across frames, so they notice elements destroyed in between.
    ObjectRef<Selectable> selected_;
    ObjectRef<GameObject> firstSelected_;
    bool tab_ = true;
    std::vector<ObjectRef<GameObject>> hovered_;  // the top element up to its canvas
    ObjectRef<GameObject> hoveredTop_;
    ObjectRef<GameObject> pressed_;
    Vec2 lastPosition_{0};

    // What the last full hit test saw, front to back, so that a frame where the
    // pointer and the hierarchy stayed put re-tests only the targets that moved.
    struct Target {
        const GameObject* object;
        RectTransform::LayoutChain chain;
        uint64_t version;  // the object's transform version when tested
        bool contains;
    };
    struct LastHit {
        bool valid = false;
        Vec2 point{0}, screen{0};
        uint64_t structure = 0;
        std::vector<Target> targets;
    };
    LastHit last_;
};
