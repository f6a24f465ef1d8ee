// EventTrigger: pointer events of an interface object bound to functions, for
// screens that wire buttons in code without a class of their own.
#pragma once

#include <functional>

#include "platform/core/Component.h"
#include "platform/ui/PointerHandler.h"

class EventTrigger : public Component, public PointerHandler {
public:
    using Callback = std::function<void(const PointerEvent&)>;
    Callback onEnter, onOver, onExit, onDown, onUp, onClick;

    void onPointerEnter(const PointerEvent& e) override {
        if (onEnter) onEnter(e);
    }
    void onPointerOver(const PointerEvent& e) override {
        if (onOver) onOver(e);
    }
    void onPointerExit(const PointerEvent& e) override {
        if (onExit) onExit(e);
    }
    void onPointerDown(const PointerEvent& e) override {
        if (onDown) onDown(e);
    }
    void onPointerUp(const PointerEvent& e) override {
        if (onUp) onUp(e);
    }
    void onPointerClick(const PointerEvent& e) override {
        if (onClick) onClick(e);
    }
};
