// marble_marbleshots: the pictures of the 20 marbles, taken with the game's own
// renderer: each look on the game's sphere, lit by a key light, on the backdrop.
//
//   marble_marbleshots ASSETS_DIR   (reads Marbles/MarbleNN.png, writes MarbleScreenshots/MarbleNN.png)
//
// Always offscreen, so a build with or without a display draws the same
// pixels. Exits 3 when no OpenGL 3.3 context can be made, so the build can fall
// back to the generator's own sphere shader.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/render/Backdrop.h"
#include "platform/render/Camera.h"
#include "platform/runtime/Engine.h"
#include "platform/render/gl/GLRenderer.h"
#include "platform/core/GameObject.h"
#include "platform/render/Light.h"
#include "platform/assets/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/assets/Primitives.h"
#include "platform/render/Quality.h"
#include "platform/assets/Resources.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/system/Screen.h"
#include "platform/system/Window.h"
#include "progress/ResourceCatalog.h"

namespace {

constexpr int kSize = 256;

// Fills an empty scene with camera, backdrop, light and one marble. Only the marble's look and its
// turn depend on index, so the pictures match in framing and lighting.
void buildShot(Scene& scene, int index) {
    const MaterialLook& look = ResourceCatalog::marbleLook(index);
    GameObject* cam = scene.createObject("Main Camera");
    cam->setTag("MainCamera");
    Camera* camera = cam->addComponent<Camera>();
    camera->setFieldOfView(30);
    // Square, like the kSize by kSize picture; another aspect would stretch the sphere.
    camera->setAspect(1);
    // About 2.73 units from the marble at the origin and slightly above it, looking a little down.
    cam->setPosition(Vec3(0, 0.4f, -2.7f));
    cam->lookAt(Vec3(0, 0, 0));
    scene.createObject("Backdrop")->addComponent<Backdrop>();

    GameObject* sun = scene.createObject("Key Light");
    Light* key = sun->addComponent<Light>(Light::Type::Directional);
    key->setIntensity(1.1f);
    sun->setEulerAngles(Vec3(35, 30, 0));
    Light::setAmbient(scene, Color(0.22f, 0.24f, 0.3f));

    GameObject* marble = scene.createObject("Marble");
    auto material = Material::create("Marble" + std::to_string(index), look.baseColor);
    material->setMainTexture(Resources::loadTexture(look.texture));
    material->setMainTextureScale(Vec2(look.textureScale, look.textureScale));
    material->setGlossiness(look.glossiness);
    material->setEmission(look.emission);
    marble->addComponent<MeshRenderer>(Primitives::sphere(0.5f, 64, 32), material);
    // Each marble is turned 17 degrees further than the one before: 30 for index 0, 47 for 1, 353
    // for 19. Twenty marbles therefore stay within one turn and no two share an angle.
    marble->setEulerAngles(Vec3(-20, 30 + 17.0f * index, 0));
}

}  // namespace

// Exit status: 0 when all pictures are saved, 1 when at least one is not, 2 for wrong arguments, 3
// without a usable renderer.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: marble_marbleshots ASSETS_DIR\n");
        return 2;
    }
    const std::string assets = argv[1];
    // Set before the engine and window start, since SDL reads it when its video part starts; the 1
    // overrides a value from the caller's environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Engine::init(EngineConfig{});
    Screen::setSize(kSize, kSize);
    Quality::setLevel(3);
    Resources::setRoot(assets);
    Window::Options o;
    o.width = kSize, o.height = kSize, o.hidden = true, o.resizable = false;
    auto window = Window::open(o);
    if (!window) return 3;
    // The renderer gets a bare pointer to the window, so the window has to outlive it. Declared in
    // this order, an early return also destroys the renderer first.
    auto renderer = std::make_shared<GLRenderer>(window.get());
    if (!renderer->ok()) return 3;
    renderer->setPresent(false);
    window->refreshSize();
    Engine::addSubsystem(renderer);
    std::error_code ec;
    // An existing folder is no error, and ec keeps a failure from throwing.
    std::filesystem::create_directories(assets + "/MarbleScreenshots", ec);
    int failures = 0;
    for (int i = 0; i < ResourceCatalog::marbleCount; ++i) {
        const std::string name = "MarbleShot" + std::to_string(i);
        // i is captured by value, so the stored function does not depend on the loop variable.
        // Each marble has a scene name of its own.
        SceneManager::registerScene(name, [i](Scene& s) { buildShot(s, i); });
        SceneManager::loadScene(name);
        Engine::runFrames(2, 0.0);
        const std::string file = assets + "/" + ResourceCatalog::marbleScreenshot(i) + ".png";
        // A failed picture is counted and the loop goes on, so one bad file does not cost the
        // others.
        if (!renderer->saveScreenshot(file)) ++failures;
    }
    // Taken out of the engine before the last reference here is dropped, and both before shutdown
    // and the end of the window.
    Engine::removeSubsystem(renderer.get());
    renderer.reset();
    Engine::shutdown();
    return failures ? 1 : 0;
}
