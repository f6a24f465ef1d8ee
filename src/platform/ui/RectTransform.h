// RectTransform: the rectangle of an interface element, laid out in its parent's
// rectangle (the nearest ancestor with a RectTransform or a Canvas).
//
// Anchors (0..1 of the parent's rectangle) pin the element; with equal anchors
// sizeDelta is the size, with spread anchors it is added to the anchored span.
// The pivot (0..1 of the element) is the point that anchoredPosition places and
// that scale and rotation turn about. anchoredPosition is the object's local
// position (x, y), and scale and z rotation are the object's, so moving an
// element's "local height" moves it on screen.
// Screen points are pixels from the bottom-left corner.
#pragma once

#include <array>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Rect.h"

class Canvas;

class RectTransform : public Component {
public:
    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    void setAnchorMin(Vec2 a) { set(anchorMin_, a); }
    void setAnchorMax(Vec2 a) { set(anchorMax_, a); }
    void setAnchors(Vec2 mn, Vec2 mx) { set(anchorMin_, mn), set(anchorMax_, mx); }
    Vec2 pivot() const { return pivot_; }
    void setPivot(Vec2 p) { set(pivot_, p); }
    Vec2 sizeDelta() const { return sizeDelta_; }
    void setSizeDelta(Vec2 s) { set(sizeDelta_, s); }
    Vec2 anchoredPosition() const;
    void setAnchoredPosition(Vec2 p);

    // Shorthands: pinned at one anchor with a size; or filling the parent with insets.
    void place(Vec2 anchor, Vec2 pivot, Vec2 position, Vec2 size);
    void fill(float left = 0, float bottom = 0, float right = 0, float top = 0);

    // The element's rectangle around its pivot, in its own units.
    Rect rect() const;
    // Corners in the element's own units: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> getLocalCorners() const;
    // The same corners on the screen, in pixels.
    std::array<Vec3, 4> getWorldCorners() const;
    // The box around the screen corners.
    Rect screenRect() const;
    bool containsScreenPoint(Vec2 screen) const;
    // Screen pixels to the element's own units (pivot at the origin).
    Vec2 screenToLocal(Vec2 screen) const;
    // Moves the element so its pivot lands on a screen point (a marker that
    // follows something in the world, through Camera::worldToScreenPoint).
    void setScreenPosition(Vec2 screen);

    Canvas* canvas() const;  // the root canvas above, or null

    // Element space to screen pixels, as a 2D affine matrix; its local rectangle.
    struct Frame {
        glm::mat3 toScreen{1};
        Rect rect;
    };
    Frame frame() const;
    // The frame of any interface object: a canvas, an element, or nothing (the screen).
    static Frame frameOf(const GameObject* object);
    // The objects an element's frame is laid out through, from the canvas down,
    // found once: valid until the scene's structureVersion() moves on. The frame
    // along it is frameOf(object) without looking anything up.
    struct LayoutChain {
        struct Link {
            const GameObject* object;
            const RectTransform* rect;  // none: passes its parent's frame on
        };
        const Canvas* canvas = nullptr;  // the root canvas; none: the screen
        std::vector<Link> links;
    };
    static LayoutChain layoutChain(const GameObject* object);
    static Frame frameAlong(const LayoutChain& chain);
    static bool contains(const Frame& frame, Vec2 screen);

protected:

private:
    void layoutChanged();  // tells the scene's hit-test caches
    Frame within(const Frame& parent, const GameObject& object) const;
    void set(Vec2& field, Vec2 v) {
        if (field == v) return;
        field = v;
        layoutChanged();
    }

    Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
};
