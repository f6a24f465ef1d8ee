// Subsystem: a service that takes part in the engine's frame (the renderers,
// audio, the HTTP client). The list of joined services lives here, below the
// engine, so a service can join without knowing the engine; the engine calls
// each at the points of the frame named below, in the order they joined.
#pragma once

#include <memory>
#include <vector>

class Scene;

class Subsystem {
public:
    virtual ~Subsystem() = default;
    virtual void beginFrame() {}            // before the physics steps (after input)
    virtual void afterUpdate() {}           // after update/lateUpdate, before tasks
    virtual void render(Scene& scene) {}    // render phase, before onGUI
    virtual void afterGUI(Scene& scene) {}  // after onGUI (present the frame)
    virtual void sceneUnloading(Scene& scene) {}
    virtual void sceneLoaded(Scene& scene) {}
};

namespace Subsystems {

void add(std::shared_ptr<Subsystem> s);
void remove(const Subsystem* s);
void clear();
const std::vector<std::shared_ptr<Subsystem>>& all();
template <class T>
std::shared_ptr<T> find();

// The application ends after the current frame (the runners ask each frame).
void requestQuit();
bool quitRequested();
void clearQuit();

}  // namespace Subsystems

template <class T>
std::shared_ptr<T> Subsystems::find() {
    for (const auto& s : all())
        if (auto t = std::dynamic_pointer_cast<T>(s)) return t;
    return nullptr;
}
