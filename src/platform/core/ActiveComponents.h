// ActiveComponents: the live components of one kind (renderers, lights, cameras,
// canvases, selectables, ray casters), so the renderer, the interface and the
// event system find them without walking every object each frame. Components
// join when they become active and enabled and leave when they stop being so.
#pragma once

#include <algorithm>
#include <vector>

class Scene;

template <class T>
struct ActiveComponents {
    static std::vector<T*>& all() {
        static std::vector<T*> items;
        return items;
    }
    static void add(T* t) {
        auto& v = all();
        if (std::find(v.begin(), v.end(), t) == v.end()) v.push_back(t);
    }
    static void remove(T* t) {
        auto& v = all();
        v.erase(std::remove(v.begin(), v.end(), t), v.end());
    }
    // Those of one scene, in the order they became live.
    template <class S>
    static std::vector<T*> inScene(const S& scene) {
        std::vector<T*> out;
        for (T* t : all())
            if (&t->scene() == &scene) out.push_back(t);
        return out;
    }
};
