// PlayButton: a button of the level's interface (menu, restart, exit, the two
// ability slots): a click calls its action while it is active; an inactive
// button ignores the pointer and may be dimmed.
#pragma once

#include <functional>

#include "platform/core/Component.h"
#include "platform/ui/PointerHandler.h"

class PlayButton : public Component, public PointerHandler {
public:
    std::function<void()> onClick;

    bool active() const { return active_; }
    // As the shared buttons do: inactive ones ignore clicks; dim greys them.
    void makeActive(bool active, bool dim);
    void onPointerClick(const PointerEvent&) override;

private:
    bool active_ = true;
};
