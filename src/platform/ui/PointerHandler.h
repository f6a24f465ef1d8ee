// PointerHandler: what an interface object's components can receive from the
// pointer (mouse or touch), through the scene's EventSystem. A component derives
// from it besides Component and overrides what it needs.
//
// Events go to the topmost element under the pointer and bubble up: enter,
// over and exit reach every object on the path from that element up to its
// canvas; down goes to the first object on that path with a handler, and up and
// click go back to that same object (click only when released over it).
#pragma once

#include "platform/core/MathTypes.h"

class GameObject;

struct PointerEvent {
    Vec2 position{0};              // pixels from the bottom-left
    Vec2 delta{0};                 // since the last frame
    int button = 0;                // 0 primary
    int pointerId = -1;            // -1 the mouse, else the finger
    GameObject* target = nullptr;  // the topmost element under the pointer
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void onPointerEnter(const PointerEvent&) {}
    virtual void onPointerOver(const PointerEvent&) {}  // every frame while inside
    virtual void onPointerExit(const PointerEvent&) {}
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    virtual void onPointerClick(const PointerEvent&) {}
};
