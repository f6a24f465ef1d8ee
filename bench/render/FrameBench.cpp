// One frame of a big level scene: 300 lit pieces, 20 lights and a full
// interface canvas. Drawn by the GL renderer (under Mesa's software renderer
// when run in CI or Xvfb; SDL_VIDEODRIVER=offscreen works without X), and by the
// null renderer, which leaves the frame's CPU work without any GPU work.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "platform/render/Backdrop.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/runtime/Engine.h"
#include "platform/ui/EventSystem.h"
#include "platform/render/gl/GLRenderer.h"
#include "platform/core/GameObject.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Image.h"
#include "platform/render/Light.h"
#include "platform/assets/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/NullRenderer.h"
#include "platform/render/PostProcess.h"
#include "platform/assets/Primitives.h"
#include "platform/ui/RectTransform.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/system/Screen.h"
#include "platform/ui/Text.h"
#include "platform/system/Window.h"

namespace {

// Times one frame of a populated level, once with GL drawing and once with a null renderer, so the
// two results separate CPU work from drawing. The scene builder fills a scene with camera, pieces,
// lamps and interface; the shared frame routine registers it, loads it, warms it up and then steps
// the engine inside the measured loop. Both benchmarks differ just in the flag they pass to that
// routine. The GL window and renderer are kept in statics across calls, while the engine and the
// scene registry are set up and torn down in each call that gets past the context check.
void buildLevel(Scene& s) {
    GameObject* camObj = s.createObject("Main Camera");
    camObj->setTag("MainCamera");
    camObj->addComponent<Camera>();
    camObj->addComponent<PostProcess>();
    camObj->addComponent<Backdrop>();
    // The pieces span x 0 to 56 and z 0 to 76, so x 28, z 38 is the middle of the grid. Moving the
    // grid without the camera would change how much of it is in view, and with it the measured
    // load.
    camObj->setPosition(Vec3(28, 30, -22));
    camObj->lookAt(Vec3(28, 0, 38));

    auto tile = Primitives::box(Vec3(4, 0.25f, 4));
    auto ramp = Primitives::box(Vec3(4, 0.25f, 6));
    std::shared_ptr<Material> mats[4];
    for (int i = 0; i < 4; ++i) {
        mats[i] =
            Material::create("Piece" + std::to_string(i), Color(0.5f + 0.1f * i, 0.6f, 0.9f - 0.1f * i, 1));
        // Odd materials carry a texture and even ones a plain colour, so the pieces use both kinds
        // of material.
        if (i % 2) mats[i]->setMainTexture(Texture::solid(Color(0.9f, 0.9f, 1, 1), 64, 64));
    }
    for (int i = 0; i < 300; ++i) {
        GameObject* piece = s.createObject("Piece (" + std::to_string(i) + ")");
        // Twenty rows of fifteen. Piece 17 is row 1, column 2, so it stands at x 8, z 4 and height
        // 0.4; 17 % 7 is 3, which makes it a tilted ramp, and 17 % 4 gives it textured material 1.
        const int row = i / 15, col = i % 15;
        piece->setPosition(Vec3(col * 4.0f, (i % 5) * 0.2f, row * 4.0f));
        if (i % 7 == 3) piece->setEulerAngles(Vec3(15, 90, 0));
        piece->addComponent<MeshRenderer>(i % 7 == 3 ? ramp : tile, mats[i % 4]);
    }
    for (int i = 0; i < 20; ++i) {
        GameObject* l = s.createObject("Lamp");
        l->setPosition(Vec3((i % 5) * 14.0f, 3, (i / 5) * 20.0f));
        // Lamp 0 is the one directional light and gets a rotation below to aim it; the other 19
        // are point lights spread over the level in four rows of five.
        Light* light = l->addComponent<Light>(i == 0 ? Light::Type::Directional : Light::Type::Point);
        light->setRange(12);
        light->setIntensity(1.5f);
        if (i == 0) l->setEulerAngles(Vec3(50, 30, 0));
    }

    // The interface of a level: top bar, panel with rows, control panel.
    GameObject* canvas = s.createObject("Canvas");
    canvas->addComponent<Canvas>();
    canvas->addComponent<GraphicRaycaster>();
    s.createObject("EventSystem")->addComponent<EventSystem>();
    for (int i = 0; i < 40; ++i) {
        GameObject* p = s.createObject("Panel" + std::to_string(i), canvas);
        // Integer division picks the row and the float division then spreads it: panel 9 is column
        // 1, row 1, giving 0.125 + 0.06 = 0.185 across and 0.2 + 0.1 = 0.3 up.
        p->addComponent<RectTransform>()->place(Vec2((i % 8) / 8.0f + 0.06f, (i / 8) / 5.0f + 0.1f),
                                                Vec2(0.5f), Vec2(0), Vec2(140, 60));
        p->addComponent<Image>()->setColor(Color(0.1f, 0.2f, 0.4f, 0.7f));
        GameObject* t = s.createObject("Label", p);
        t->addComponent<RectTransform>()->fill(6, 6, 6, 6);
        Text* text = t->addComponent<Text>("Pista " + std::to_string(i) + " · 01:15.500", 18);
        text->setAlignment(TextAnchor::MiddleCenter);
    }
}

void frame(benchmark::State& state, bool gl) {
    // The library may call a benchmark several times while it looks for an iteration count. The
    // window and renderer are static so that later calls reuse the context; the window is released
    // from its owner and stays for the whole process.
    static Window* window = nullptr;
    static std::shared_ptr<GLRenderer> renderer;
    if (gl && !window) {
        // The last argument 0 keeps a video driver the user has already chosen.
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Window::Options o;
        o.width = 1280, o.height = 720, o.hidden = true;
        window = Window::open(o).release();
        if (window) {
            renderer = std::make_shared<GLRenderer>(window);
            renderer->setPresent(false);
        }
    }
    // This leaves before Engine::init, so there is nothing to shut down on this path.
    if (gl && (!renderer || !renderer->ok())) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    Engine::init(EngineConfig{});
    Screen::setSize(1280, 720);
    if (gl)
        Engine::addSubsystem(renderer);
    else
        Engine::addSubsystem(std::make_shared<NullRenderer>());
    SceneManager::registerScene("Bench", buildLevel);
    SceneManager::loadScene("Bench");
    // These frames run outside the loop, so first-use costs do not count towards the measured
    // frames.
    Engine::runFrames(3, 1.0 / 60.0);  // load, upload meshes and glyphs
    for (auto _ : state) {
        Engine::runFrame(1.0 / 60.0);
        // GL may queue commands and return early, so the wait for the drawing belongs inside the
        // timed loop.
        if (gl) renderer->finish();
    }
    if (gl) {
        state.counters["drawCalls"] = renderer->stats().drawCalls;
        state.counters["lights"] = renderer->stats().lightsUsed;
    }
    Engine::shutdown();
    // The next call registers "Bench" again and starts from an empty registry.
    SceneManager::clearRegistry();
}

void BM_FrameSoftwareGL(benchmark::State& state) { frame(state, true); }
void BM_FrameNullRenderer(benchmark::State& state) { frame(state, false); }

}  // namespace

// Wall time, because a software rasteriser can draw on worker threads whose CPU time the default
// main-thread clock would miss.
BENCHMARK(BM_FrameSoftwareGL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameNullRenderer)->Unit(benchmark::kMicrosecond);
