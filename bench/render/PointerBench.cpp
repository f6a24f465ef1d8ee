// One headless frame of a level screen while the player holds a button down:
// 2,000 level objects under the interface, 60 buttons, the event system
// tracking the hovered and pressed widgets across frames.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/render/NullRenderer.h"
#include "platform/runtime/Engine.h"
#include "platform/system/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Widgets.h"

namespace {

// Measures what pointer handling adds to a headless frame, on two screens: a level with a button
// held down, and a page of captioned buttons with one hovered. Each benchmark starts the engine
// with a null renderer, loads its own scene, runs two frames to settle it, feeds the pointer input
// and then times single frames. The input is fed once and not repeated, so the measured frames
// work with a pointer that stays still.
void buildScreen(Scene& s) {
    for (int i = 0; i < 200; ++i) {
        GameObject* piece = s.createObject("Piece (" + std::to_string(i) + ")");
        // Each piece brings nine children, so 200 pieces make the 2,000 objects.
        for (int j = 0; j < 9; ++j) piece->addChild("Part" + std::to_string(j));
    }
    GameObject* canvas = s.createObject("Canvas");
    // One canvas unit stays one pixel, so the pointer coordinates used later can be compared
    // directly with the button positions.
    canvas->addComponent<Canvas>()->setScaleMode(Canvas::ScaleMode::ConstantPixelSize);
    canvas->addComponent<GraphicRaycaster>();
    s.createObject("EventSystem")->addComponent<EventSystem>();
    for (int i = 0; i < 60; ++i) {
        GameObject* b = s.createObject("Button" + std::to_string(i), canvas);
        // Ten to a row with gaps between them, so no two overlap. Button 37 is column 7, row 3 and
        // sits at 860, 340; the last one ends at 1200, 600, inside the 1280 by 720 screen.
        b->addComponent<RectTransform>()->place(
            Vec2(0), Vec2(0), Vec2((i % 10) * 120.0f + 20, (i / 10) * 100.0f + 40), Vec2(100, 60));
        b->addComponent<Image>();
        b->addComponent<EventTrigger>();
    }
}

void BM_FrameWithAButtonHeld(benchmark::State& state) {
    Engine::init(EngineConfig{});
    Screen::setSize(1280, 720);
    Engine::addSubsystem(std::make_shared<NullRenderer>());
    SceneManager::registerScene("Bench", buildScreen);
    SceneManager::loadScene("Bench");
    Engine::runFrames(2, 1.0 / 60.0);
    // Button 0 starts at 20, 40 and is 100 by 60, so 70, 70 is its middle.
    InputFeed::mouseMove(Vec2(70, 70));  // over the first button
    InputFeed::mouseButton(0, true);
    // The press is taken in by this untimed frame; the loop then sees a button that is already
    // down.
    Engine::runFrames(1, 1.0 / 60.0);
    for (auto _ : state) Engine::runFrame(1.0 / 60.0);
    // Let go before shutdown, so the input feed is not left with a pressed button for the next
    // call.
    InputFeed::mouseButton(0, false);
    Engine::shutdown();
    SceneManager::clearRegistry();
}

// A level selection page: 100 tinting buttons with captions, the pointer over one.
void BM_FrameOfAHundredButtons(benchmark::State& state) {
    Engine::init(EngineConfig{});
    Screen::setSize(1280, 720);
    Engine::addSubsystem(std::make_shared<NullRenderer>());
    SceneManager::registerScene("Bench", [](Scene& s) {
        Canvas* canvas = ui::createCanvas(s, ui::defaultCanvasDef());
        for (int i = 0; i < 100; ++i) {
            ui::ButtonDef d = ui::defaultButtonDef();
            d.name = "S" + std::to_string(i + 1);
            d.text = std::to_string(i + 1);
            d.pin(ui::kTopLeft);
            // The y values run downwards from the top edge: button 25 is column 5, row 2, at 640,
            // -168. The last row ends at -666, within the 720 pixels of height.
            d.position = {40.0f + (i % 10) * 120.0f, -40.0f - (i / 10) * 64.0f};
            d.size = {100, 50};
            d.hoverScale = 1.05f;
            ui::createButton(canvas, d);
        }
    });
    SceneManager::loadScene("Bench");
    Engine::runFrames(2, 1.0 / 60.0);
    // The middle of "S1", counted from the bottom left: x is 40 + 50 = 90, y is 720 - 40 - 25 =
    // 655. No frame runs between this and the loop, so the first measured frame is the one that
    // takes in the move.
    InputFeed::mouseMove(Vec2(90, 655));
    for (auto _ : state) Engine::runFrame(1.0 / 60.0);
    Engine::shutdown();
    SceneManager::clearRegistry();
}

}  // namespace

BENCHMARK(BM_FrameWithAButtonHeld)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameOfAHundredButtons)->Unit(benchmark::kMicrosecond);
