/*
 * Keeps a table of scene builders by name, the one active Scene, and at most one requested load.
 * Asking for a scene only records its name; the swap happens when applyPendingLoad is called,
 * which tears down the old scene, installs an empty one and lets the builder fill it.
 */
#include "platform/core/SceneManager.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"

#include <map>
#include <optional>

namespace {
struct State {
    std::map<std::string, SceneManager::Builder, std::less<>> builders;
    std::unique_ptr<Scene> active = std::make_unique<Scene>("");
    std::optional<std::string> pending;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

namespace SceneManager {

void registerScene(std::string name, Builder builder) { state().builders[std::move(name)] = std::move(builder); }

bool hasScene(std::string_view name) { return state().builders.find(name) != state().builders.end(); }

std::vector<std::string> sceneNames() {
    std::vector<std::string> out;
    for (const auto& [k, v] : state().builders) out.push_back(k);
    return out;
}

void loadScene(std::string_view name) {
    if (!hasScene(name)) {
        Log::error("Scene '" + std::string(name) + "' couldn't be loaded: no such scene");
        return;
    }
    state().pending = std::string(name);
}

Scene& activeScene() { return *state().active; }

std::string_view pendingLoad() { return state().pending ? std::string_view(*state().pending) : std::string_view(); }

bool applyPendingLoad() {
    State& s = state();
    if (!s.pending) return false;
    // The request is taken out and cleared before the builder runs, so a loadScene made by that
    // builder is kept for the next call.
    const std::string name = std::move(*s.pending);
    s.pending.reset();
    auto it = s.builders.find(name);
    if (it == s.builders.end()) return false;
    s.active->unloadAll();
    // The new scene becomes active before its builder is called, so activeScene() inside the
    // builder already returns it.
    s.active = std::make_unique<Scene>(name);
    Log::info("Scene loaded: " + name);
    it->second(*s.active);
    return true;
}

void unload() {
    State& s = state();
    s.pending.reset();
    s.active->unloadAll();
    s.active = std::make_unique<Scene>("");
}

void clearRegistry() { state().builders.clear(); }

}  // namespace SceneManager
