// SettingsCamera: the "Settings" screen: graphics quality, post-processing,
// resolution, music, effects, hints, the two ability keys and the language,
// each applied the moment it changes; a frame counter; the credits. A desktop
// canvas with every option and a phone canvas with those that make sense on
// a phone. Back saves; a language change saves and opens the screen again in
// the new language.
#pragma once

#include "frontend/SceneFlow.h"
#include "platform/core/ObjectRef.h"

class KeyFocus;
class Scene;
class Text;

class SettingsCamera : public MenuCamera {
public:
    ObjectRef<GameObject> CanvasDesktop, CanvasMobile;
    ObjectRef<Text> qualityValue, postProcessValue, resolutionValue, musicValue, efxValue, abilityAValue,
        abilityBValue, langValue, hintsValue, FPSValue;
    ObjectRef<Text> qualityValueM, musicValueM, efxValueM, langValueM, hintsValueM, FPSValueM;
    ObjectRef<KeyFocus> focusDesktop, focusMobile;
    int frameCount = 0;
    double nextUpdate = 0;
    float fps = 0;
    float updateRate = 4;

    void start() override;
    void fixedUpdate() override { orbitStep(); }
    void update() override;

    void doQualityNext();
    void doQualityPrev();
    void doPostProcessOnOff();
    void doResolutionNext();
    void doResolutionPrev();
    void doMusicOnOff();
    void doEffectsOnOff();
    void doHintsOnOff();
    void doActivationANext();
    void doActivationAPrev();
    void doActivationBNext();
    void doActivationBPrev();
    void doLanguageNext();
    void doLanguagePrev();
    void doCredits();
    void doBack();
    void adjustSettings();

    // One step of an ability key from `value` in direction `dir` (+1 or -1)
    // through 0..34, passing over `other`.
    static int stepKey(int value, int dir, int other);

protected:
private:
    void applyToCamera();
    void stepLanguage(int dir);
};

void buildSettingsScene(Scene& scene);
