// SceneManager: scene builders by name, and the one loaded scene.
//
// loadScene takes effect at the end of the frame: the old scene is left (its
// objects disabled and destroyed, its timers and tasks dropped), a new Scene is
// made and its builder fills it. An unknown name is a logged error and the
// current scene stays.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Scene;

namespace SceneManager {

using Builder = std::function<void(Scene&)>;

void registerScene(std::string name, Builder builder);
bool hasScene(std::string_view name);
std::vector<std::string> sceneNames();

// Requests a load at the end of this frame; the last request of a frame wins.
void loadScene(std::string_view name);
// The loaded scene; an empty scene named "" before any load.
Scene& activeScene();
std::string_view pendingLoad();

// Engine side.
bool applyPendingLoad();  // returns true when a new scene was loaded
void unload();            // leaves the current scene (engine shutdown)
void clearRegistry();

}  // namespace SceneManager
