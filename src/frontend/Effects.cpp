/*
 * Small effects that each keep their own phase or timer and advance it a little per call. The
 * screen fade counts seconds and draws in onGUI; the icons, texts and titles step in fixedUpdate.
 * Several of them run on a state number that moves forward until a start method sets it back, and
 * the image and text fade-outs share fadeStep for this. The scroller ends by loading a scene, and
 * the colour picker writes into a material it is given.
 */
#include "frontend/Effects.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/assets/Material.h"
#include "platform/assets/Texture.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/Image.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/Text.h"
#include "progress/GameSettings.h"

// ---- FadeCameraScript -------------------------------------------------------

KeyCurve FadeCameraScript::defaultFadeIn() {
    return KeyCurve({{0, 1, 0, 0}, {2.5f, 0.5f, -0.8f, -0.8f}, {5, 0, 0, 0}});
}
KeyCurve FadeCameraScript::defaultFadeOut() {
    return KeyCurve({{0, 0, 0, 0}, {2.5f, 0.5f, 0.8f, 0.8f}, {5, 1, 0, 0}});
}

void FadeCameraScript::startFadeOut() {
    _alpha = 0;
    // A finished fade-in leaves _done set, and onGUI would return at once if it were not cleared
    // here.
    _done = false;
    _time = 0;
    fadeIn = false;
}

void FadeCameraScript::RedoFadeIn() {
    _alpha = 1;
    _done = false;
    _time = 0;
    fadeIn = true;
}

void FadeCameraScript::onGUI() {
    if (_done) return;
    if (!_texture) _texture = Texture::solid(Color(0, 0, 0, 1));
    // The veil drawn this frame carries the alpha reached by the last one.
    _texture->setPixel(0, 0, Color(0, 0, 0, std::clamp(_alpha, 0.0f, 1.0f)));
    _texture->markChanged();
    _time += Time::deltaTime();
    if (fadeIn) {
        _alpha = FadeInCurve.evaluate(_time);
        Overlay::drawTexture(Overlay::fullScreen(), _texture);
        // Only the fade-in finishes, as a clear veil need not be drawn. The fade-out leaves _done
        // unset and keeps drawing.
        if (_alpha <= 0) _done = true;
    } else {
        _alpha = FadeOutCurve.evaluate(_time);
        Overlay::drawTexture(Overlay::fullScreen(), _texture);
        if (_alpha >= 1) _alpha = 1;
    }
}

// ---- FadeoutImage / FadeoutText ---------------------------------------------------

namespace {
// One step of the fade shared by the image and the text; true when it ended.
template <class W>
bool fadeStep(W* w, float& startTime, int& state, float initialWait) {
    const float now = Time::time();
    switch (state) {
        // Only takes the time, so the wait counts from the first physics step after a start and
        // not from the call that asked for it.
        case 0:
            startTime = now;
            state = 1;
            break;
        case 1:
            if (now - startTime > initialWait) startTime = now, state = 2;
            break;
        case 2:
            // Alpha loses 0.01 whenever more than 0.01 s have passed since the last loss, so a
            // fade from 1 takes about a hundred of these steps. Without a widget, or with one
            // already clear, the fade ends at the first of them.
            if (now - startTime > 0.01f) {
                if (w && w->color().a > 0) {
                    w->setAlpha(w->color().a - 0.01f);
                } else {
                    if (w) w->setEnabled(false);
                    // State 3 matches no case, so later calls do nothing until a start method puts
                    // the state back to 0.
                    state = 3;
                    if (w) w->setAlpha(1);
                    return true;
                }
                startTime = now;
            }
            break;
        default:
            break;
    }
    return false;
}
}  // namespace

void FadeoutImage::start() {
    state = 0;
    if (me) me->setEnabled(active);
}

// Restarts the wait in any case, but the image comes back only if active is set.
void FadeoutImage::startFadeout() {
    state = 0;
    if (me) me->setEnabled(active);
}

// Switches the visibility and keeps the choice in active for the next start; a fade under way
// keeps its state and time.
void FadeoutImage::doFadeout(bool s) {
    active = s;
    if (me) me->setEnabled(s);
}

void FadeoutImage::fixedUpdate() {
    if (fadeStep(me.get(), startTime, state, initialWait)) startTime = Time::time();
}

void FadeoutText::start() {
    state = 0;
    if (me) me->setEnabled(true);
}

void FadeoutText::startFadeout() {
    state = 0;
    if (me) me->setEnabled(true);
}

void FadeoutText::fixedUpdate() {
    if (fadeStep(me.get(), startTime, state, initialWait)) startTime = Time::time();
}

// ---- zooming --------------------------------------------------------------------

void ZoomInOutImage::fixedUpdate() {
    alpha += alphaStep;
    // Wraps close to a full turn, where the sine is near 0, so the scale shows no jump. With
    // alphaStep 0.05 the phase reaches 6.25, the next step makes it 6.30 and it returns to 0.
    if (alpha > 6.28f) alpha = 0;
    mScale = Vec3(1 + amplitude * std::sin(alpha));
    GameObject& o = me ? me->gameObject() : gameObject();
    o.setLocalScale(mScale);
}

void ZoomingIcon::reset() {
    state = 0;
    alpha = 0;
    mScale = Vec3(0);
    if (me) {
        me->setEnabled(false);
        me->gameObject().setLocalScale(mScale);
    }
}

void ZoomingIcon::start() { reset(); }

// Leaves alpha as it is. From rest it is 0, because reset cleared it; while the icon is at full
// size it is already past 1.57, so a single step leads back to state 2 with a new startTime.
void ZoomingIcon::startZoom() {
    state = 1;
    if (me) me->setEnabled(true);
    if (mAudio && GameSettings::efxEnabled) mAudio->play();
}

void ZoomingIcon::fixedUpdate() {
    if (state == 1) {
        // Runs from 0 at phase 0 to nearly 1 at 1.57, slow at first and fastest at the end. With
        // alphaStep 0.002 that takes about 785 steps.
        mScale = Vec3(1 - std::cos(alpha));
        if (me) me->gameObject().setLocalScale(mScale);
        alpha += alphaStep;
        if (alpha > 1.57f) {
            state = 2;
            startTime = Time::time();
        }
    } else if (state == 2) {
        if (Time::time() - startTime > delay) reset();
    }
}

void ZoomingText::startZoom() {
    if (me) {
        me->setEnabled(true);
        me->setAlpha(1);
        me->gameObject().setLocalScale(Vec3(startScale, startScale, 1));
    }
    cScale = Vec3(startScale, startScale, 1);
    // The first step therefore sets the scale to sin(0) = 0, which replaces the startScale set
    // above.
    cAlpha = 0;
    state = 1;
}

void ZoomingText::fixedUpdate() {
    const float now = Time::time();
    switch (state) {
        case 1: {
            const float s = std::sin(cAlpha);
            cScale = Vec3(s, s, 1);
            if (me) {
                me->gameObject().setLocalScale(cScale);
                me->setEnabled(true);
            }
            cAlpha += speed;
            // Just under a quarter turn, where the sine is practically 1, so the zoom stops at
            // full size. At speed 0.001 this takes about 1571 steps.
            if (cAlpha > 1.57075f) {
                cAlpha = 1.57075f;
                state = 2;
            }
            break;
        }
        // Lasts one step and only stamps the time, so the 3 seconds count from the end of the
        // zoom.
        case 2:
            state = 3;
            startTime = now;
            break;
        case 3:
            if (now - startTime > 3) state = 4, startTime = now;
            break;
        case 4:
            if (now - startTime > 0.01f) {
                if (me && me->color().a > 0) {
                    me->setAlpha(me->color().a - 0.01f);
                } else {
                    if (me) {
                        me->setEnabled(false);
                        me->setAlpha(1);
                    }
                    state = 5;
                }
                startTime = now;
            }
            break;
        default:
            break;
    }
}

// ---- title effects ------------------------------------------------------------------

void VibratingTitle::fixedUpdate() {
    // Static, so the shake carries on through one sequence; a generator made anew here would give
    // the same offset at each step.
    static std::mt19937 rng(12345);
    std::uniform_real_distribution<float> ux(-deltaX, deltaX), uy(-deltaY, deltaY);
    const Vec3 p = gameObject().localPosition();
    // Offsets are added to posX and posY, not to the current position, so the title cannot drift
    // away over time.
    gameObject().setLocalPosition(Vec3(posX + ux(rng), posY + uy(rng), p.z));
}

void TextScroller::fixedUpdate() {
    // From 0 to 100 by 1 there are 100 moves, and the step after them opens the scene. stepY has
    // to be positive, or the end is never reached.
    if (endY > currentY) {
        currentY += stepY;
        const Vec3 p = gameObject().localPosition();
        gameObject().setLocalPosition(Vec3(p.x, currentY, p.z));
    } else {
        SceneManager::loadScene("Title");
    }
}

// ---- colour picker ------------------------------------------------------------------

Color ColorPicker_Material::pick(float x, float y) const {
    if (!colorPickerTexture) return Color::white();
    const int col = static_cast<int>(x - guiTextureX + 8);
    // Rows run against the overlay's y, hence the subtraction: for a picture 256 high at
    // guiTextureY 0, y = 100 reads row 256 - 108 = 148.
    const int row = colorPickerTexture->height() - static_cast<int>(std::floor(y - guiTextureY + 8));
    return colorPickerTexture->getPixel(col, row);
}

void ColorPicker_Material::onGUI() {
    if (!colorPickerTexture) return;
    if (Overlay::repeatButton(Rect(guiTextureX, guiTextureY, guiTextureWidth, guiTextureHeight),
                              colorPickerTexture)) {
        const Vec2 p = Overlay::toOverlay(Input::mousePosition());
        if (targetSharedMaterial) targetSharedMaterial->setColor("_Tint", pick(p.x, p.y));
    }
}
