/*
 * Moves the credits column and builds the scene it belongs to. start sets the range and the timer,
 * fixedUpdate lifts the column whenever the timer has run out, and update leaves early.
 * buildCreditsScene stacks the texts in one box and hands that box to the controller, so moving it
 * moves them together.
 */
#include "frontend/CreditsCamera.h"

#include "frontend/Effects.h"
#include "frontend/KeyHabits.h"
#include "frontend/PreludeCamera.h"
#include "frontend/UiKit.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Backdrop.h"
#include "platform/render/Camera.h"
#include "platform/system/Screen.h"
#include "platform/ui/Text.h"
#include "progress/TextCodes.h"

void CreditsCamera::start() {
    // The credits have no start guard; opened first, they read the languages themselves.
    initializeLocalisation();
    currentPosY = 0;
    startPosY = 0;
    endPosY = static_cast<float>(Screen::height()) + 4200;
    startTime = Time::time();
    endTime = startTime + timeStep;
    Screen::setVSyncCount(1);
}

void CreditsCamera::fixedUpdate() {
    const float now = Time::time();
    // With timeStep 0 the wait is skipped and the column moves on each physics step; a positive
    // timeStep holds it until now is past endTime.
    if (now <= endTime && timeStep > 0) return;
    if (GameObject* c = credits.get()) {
        const Vec3 p = c->localPosition();
        c->setLocalPosition(Vec3(p.x, currentPosY, p.z));
    }
    // The next wait counts from now, not from the old endTime, so a late step is not caught up.
    startTime = now;
    endTime = now + timeStep;
    currentPosY += 1;
    // Tested after the increase: with endPosY 5280 the column is last placed at 5280, and the
    // scene changes as the counter reaches 5281.
    if (currentPosY > endPosY) SceneManager::loadScene("Settings");
}

void CreditsCamera::update() {
    if (Input::getMouseButtonDown(0) || KeyHabits::take(Key::Escape)) SceneManager::loadScene("Settings");
}

void buildCreditsScene(Scene& s) {
    GameObject* cam = s.createObject("Main Camera");
    cam->setTag("MainCamera");
    cam->addComponent<Camera>();
    Backdrop::Look look;
    look.nebulaA = Color(0.1f, 0.2f, 0.5f, 1);
    look.nebulaB = Color(0.45f, 0.1f, 0.35f, 1);
    look.starDensity = 1.6f;
    cam->addComponent<Backdrop>(look);
    auto* controller = cam->addComponent<CreditsCamera>();

    UiKit::Root ui = UiKit::makeRoot(s);
    using UiKit::Place;
    // The column starts just under the screen and rises through it.
    GameObject* column = UiKit::box(ui.safe, "Credits", Place{{0.5f, 0}, {0.5f, 1}, {0, 0}, {900, 1500}});
    controller->credits = column;
    // Running offset from the top of the column, going negative downwards. Both lambdas capture it
    // by reference, place their label and then lower it by the label's height plus 4, so the order
    // of the calls is the order on screen.
    float y = 0;
    const auto heading = [&](int code) {
        UiKit::localLabel(column, "Heading" + std::to_string(code),
                          Place{{0.5f, 1}, {0.5f, 1}, {0, y}, {880, 60}}, code, 34, TextAnchor::MiddleCenter,
                          UiKit::Palette::gold);
        y -= 64;
    };
    const auto line = [&](const std::string& name, int code) {
        UiKit::localLabel(column, name, Place{{0.5f, 1}, {0.5f, 1}, {0, y}, {880, 40}}, code, 26,
                          TextAnchor::MiddleCenter);
        y -= 44;
    };
    UiKit::localLabel(column, "CreditsTitle", Place{{0.5f, 1}, {0.5f, 1}, {0, y}, {880, 110}},
                      TextCode::CreditsTitle, 72, TextAnchor::MiddleCenter, UiKit::Palette::text);
    // The first heading lands at -180, its names at -244 and, after the extra 60, the next heading
    // at -348.
    y -= 180;
    heading(TextCode::Programming);
    line("ProgrammingNames", TextCode::CreditsTeam);
    y -= 60;
    heading(TextCode::LevelDesign);
    line("DesignNames", TextCode::CreditsTracks);
    y -= 60;
    heading(TextCode::MusicAndSounds);
    line("SoundNames", TextCode::CreditsMadeInCode);
    y -= 140;
    UiKit::localLabel(column, "Thanks", Place{{0.5f, 1}, {0.5f, 1}, {0, y}, {880, 80}},
                      TextCode::ThanksForPlaying, 44, TextAnchor::MiddleCenter, UiKit::Palette::accent);

    GameObject* fade = s.createObject("Fade", ui.canvas);
    // Clears in 1.2 seconds, in place of the default curve's 5.
    fade->addComponent<FadeCameraScript>()->FadeInCurve = KeyCurve({{0, 1, 0, 0}, {1.2f, 0, 0, 0}});
}
