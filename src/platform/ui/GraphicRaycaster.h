// GraphicRaycaster: on a canvas, finds the interface elements under a screen
// point: every live graphic that is a ray-cast target and whose rectangle holds
// the point, front to back.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"

class Graphic;
class Canvas;

struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    Vec2 screenPosition{0};
    int sortingOrder = 0;  // of the canvas
    int depth = 0;         // drawing position within the canvas; higher is nearer
    const std::string& name() const;
};

class GraphicRaycaster : public Component {
public:
    ~GraphicRaycaster() override;

    std::vector<RaycastResult> raycast(Vec2 screenPoint) const;
    Canvas* canvas() const;

    static std::vector<GraphicRaycaster*> allIn(const Scene& scene);

protected:
    void engineEnable() override;
    void engineDisable() override;
};
