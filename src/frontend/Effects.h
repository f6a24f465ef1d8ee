// Screen effects: the fade to and from black, fade-outs of an image or a text,
// breathing and popping icons, the zooming title, the shaking title, the text
// that scrolls up to the title, and the colour picker. Each runs by itself on
// its object; the level controller calls the start operations.
#pragma once

#include <memory>

#include "frontend/KeyCurve.h"
#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/ObjectRef.h"

class AudioSource;
class Image;
class Material;
class Text;
class Texture;

// FadeCameraScript: a full-screen black veil whose alpha follows FadeInCurve
// (from black) or FadeOutCurve (to black) over the seconds since it started.
// A fade-out holds the screen black until the scene changes.
class FadeCameraScript : public Component {
public:
    KeyCurve FadeInCurve = defaultFadeIn();
    KeyCurve FadeOutCurve = defaultFadeOut();
    bool fadeIn = true;
    float _alpha = 1;
    std::shared_ptr<Texture> _texture;
    bool _done = false;
    float _time = 0;

    static KeyCurve defaultFadeIn();   // 1 at 0 s, 0.5 at 2.5 s, 0 at 5 s
    static KeyCurve defaultFadeOut();  // 0 at 0 s, 0.5 at 2.5 s, 1 at 5 s

    void startFadeOut();
    void RedoFadeIn();
    void Reset() { RedoFadeIn(); }
    void onGUI() override;

protected:
};

// FadeoutImage: after initialWait seconds the image fades by 0.01 a step, then
// is disabled (its alpha back to 1 for a later start).
class FadeoutImage : public Component {
public:
    ObjectRef<Image> me;
    bool active = true;
    float initialWait = 0;
    float startTime = 0;
    int state = 0;

    void start() override;
    void fixedUpdate() override;
    void startFadeout();
    void doFadeout(bool s);

protected:
};

class FadeoutText : public Component {
public:
    ObjectRef<Text> me;
    float initialWait = 0;
    float startTime = 0;
    int state = 0;

    void start() override;
    void fixedUpdate() override;
    void startFadeout();

protected:
};

// ZoomInOutImage: scale 1 + amplitude * sin(phase), the phase stepping each physics step.
class ZoomInOutImage : public Component {
public:
    ObjectRef<Image> me;
    float amplitude = 0.1f, alphaStep = 0.05f, alpha = 0;
    Vec3 mScale{1};

    void start() override { mScale = Vec3(1); }
    void fixedUpdate() override;

protected:
};

class ZoomInOutText : public Component {
protected:
};

// ZoomingIcon: pops up from nothing (1 - cos of the phase), stays `delay`
// seconds, then vanishes; started again while shown it stays full size for a
// fresh delay.
class ZoomingIcon : public Component {
public:
    ObjectRef<Image> me;
    ObjectRef<AudioSource> mAudio;
    Vec3 mScale{0};
    float alpha = 0, alphaStep = 0.002f;
    float startTime = 0, delay = 3;
    int state = 0;
    ObjectRef<GameObject> mainCamera;
    bool running = false, visible = false;

    void start() override;
    void fixedUpdate() override;
    void startZoom();

protected:
private:
    void reset();
};

// ZoomingText: a title that zooms in (sin of the phase), stays 3 seconds and fades.
class ZoomingText : public Component {
public:
    ObjectRef<Text> me;
    float startScale = 0.01f, endScale = 1, speed = 0.001f;
    Vec3 cScale{0};
    float startTime = 0, cAlpha = 0;
    int state = 0;

    void start() override { startZoom(); }
    void fixedUpdate() override;
    void startZoom();

protected:
};

// VibratingTitle: shakes about its rest position each physics step.
class VibratingTitle : public Component {
public:
    float posX = 0, posY = 0, deltaX = 2, deltaY = 2;
    void fixedUpdate() override;

protected:
};

// TextScroller: rises by stepY a step from startY to endY, then opens "Title".
class TextScroller : public Component {
public:
    float startY = 0, endY = 100, stepY = 1, currentY = 0;
    void start() override { currentY = startY; }
    void fixedUpdate() override;

protected:
};

// ColorPicker_Material: a picture of colours on the overlay; holding the
// pointer on it tints the material ("_Tint") with the colour under it.
class ColorPicker_Material : public Component {
public:
    std::shared_ptr<Material> targetSharedMaterial;
    std::shared_ptr<Texture> colorPickerTexture;
    float guiTextureX = 0, guiTextureY = 0, guiTextureWidth = 256, guiTextureHeight = 256;
    void onGUI() override;
    // The colour the rule reads for a pointer at (x, y) in overlay pixels.
    Color pick(float x, float y) const;

protected:
};
