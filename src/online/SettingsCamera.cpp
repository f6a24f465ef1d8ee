/*
 * Shows the game's options as rows of values between two arrows and steps them when an arrow is
 * pressed. A press changes a static field of GameSettings or TavoLocalize, then adjustSettings
 * writes the value texts anew, and for graphics options applyToCamera puts the change on this
 * screen's own camera. buildSettingsScene makes a desktop and a phone canvas and links their
 * labels to the component. start then activates one of them by Input::touchDevice(), and
 * adjustSettings and update ask the same question to choose the labels to write. Going back and
 * changing the language both save before they load a scene.
 */
#include "online/SettingsCamera.h"

#include "frontend/GUIButton.h"
#include "frontend/KeyFocus.h"
#include "frontend/MenuStage.h"
#include "frontend/UiKit.h"
#include "online/MenuCommon.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/FlareLayer.h"
#include "platform/render/PostProcess.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progress/AbilityCollection.h"
#include "progress/EmblemsCollection.h"
#include "progress/GameGlobals.h"
#include "progress/GameSettings.h"
#include "progress/TavoLocalize.h"
#include "progress/TextCodes.h"

namespace {
// The reference may have no object behind it, so a label that does not exist is passed over
// instead of being dereferenced.
void put(const ObjectRef<Text>& t, const std::string& s) {
    if (Text* x = t.get()) x->setText(s);
}
// C++'s % keeps the sign of its left side, so n is added before the second modulo: wrap(-1, 5) is
// (-1 + 5) % 5 = 4, and wrap(5, 5) is 0. n must not be 0; the resolution steps check for that
// before they call.
int wrap(int v, int n) { return ((v % n) + n) % n; }
}  // namespace

// When startMenu returns false nothing more is set up. Otherwise both canvases already exist, the
// device kind leaves one of them active, and adjustSettings fills its value labels, which are
// built with empty text.
void SettingsCamera::start() {
    if (!startMenu(SceneFlow::bootHasRun(), "Intro")) return;
    nextUpdate = Time::time();
    applyToCamera();
    const bool mobile = Input::touchDevice();
    if (CanvasMobile) CanvasMobile->setActive(mobile);
    if (CanvasDesktop) CanvasDesktop->setActive(!mobile);
    adjustSettings();
}

// Hands this object's Camera to GameSettings::adjustSettings, which is a different function from
// the member adjustSettings below: that one writes labels and leaves the camera alone.
void SettingsCamera::applyToCamera() { GameSettings::adjustSettings(getComponent<Camera>()); }

// Reads the value texts back from the settings, so callers change the setting first and call this
// after. The phone branch returns early because its canvas has no rows for post-processing,
// resolution or the ability keys.
void SettingsCamera::adjustSettings() {
    if (Input::touchDevice()) {
        put(qualityValueM, GameSettings::getGameQualityText());
        put(musicValueM, GameSettings::getMusicText());
        put(efxValueM, GameSettings::getEfxText());
        put(langValueM, TavoLocalize::getLanguageText());
        put(hintsValueM, GameSettings::getHintsText());
        return;
    }
    put(qualityValue, GameSettings::getGameQualityText());
    put(postProcessValue, GameSettings::getPostProcessText());
    // With an empty list of modes there is no entry to name, so a dash stands in and
    // getResolutionText is not asked.
    put(resolutionValue, GameGlobals::resolutions.empty() ? "-" : GameSettings::getResolutionText());
    put(musicValue, GameSettings::getMusicText());
    put(efxValue, GameSettings::getEfxText());
    put(abilityAValue, GameSettings::getAbilityAText());
    put(abilityBValue, GameSettings::getAbilityBText());
    put(langValue, TavoLocalize::getLanguageText());
    put(hintsValue, GameSettings::getHintsText());
}

// Counts frames and writes a new reading updateRate times a second, so the number stays readable
// instead of changing with each frame.
void SettingsCamera::update() {
    ++frameCount;
    if (Time::time() > nextUpdate) {
        // The deadline moves on by a fixed step (1 / 4 = 0.25 s at the default rate) and not from
        // the current time, so a frame that comes late does not push the later readings back.
        nextUpdate += 1.0 / updateRate;
        // Frames in the window times windows per second: 15 frames in a quarter of a second give 4
        // * 15 = 60. The count then starts again from zero for the next window.
        fps = updateRate * float(frameCount);
        frameCount = 0;
        put(Input::touchDevice() ? FPSValueM : FPSValue, std::to_string(int(fps)));
    }
    if (backPressed()) doBack();
}

// Steps through kQualityLevels values in a ring, so going on from the last level gives level 0.
void SettingsCamera::doQualityNext() {
    GameSettings::qualityLevel = wrap(GameSettings::qualityLevel + 1, GameSettings::kQualityLevels);
    adjustSettings();
    applyToCamera();
}
void SettingsCamera::doQualityPrev() {
    GameSettings::qualityLevel = wrap(GameSettings::qualityLevel - 1, GameSettings::kQualityLevels);
    adjustSettings();
    applyToCamera();
}
// Both arrows of the row lead here, since a switch with two states has no direction.
void SettingsCamera::doPostProcessOnOff() {
    GameSettings::postProcessEnabled = !GameSettings::postProcessEnabled;
    applyToCamera();
    adjustSettings();
}
// With no known modes there is nothing to step through, and wrap must not get a zero. An index of
// -1 goes to 0, the first mode. resolutionChosen records that the player picked a mode.
void SettingsCamera::doResolutionNext() {
    const int n = int(GameGlobals::resolutions.size());
    if (n == 0) return;
    GameSettings::currentResolution = wrap(GameSettings::currentResolution + 1, n);
    GameSettings::resolutionChosen = true;
    applyToCamera();
    adjustSettings();
}
// The index -1 needs a case of its own because wrap alone would land one mode too early: with 5
// modes, wrap(-1 - 1, 5) is 3, while the last mode is 4.
void SettingsCamera::doResolutionPrev() {
    const int n = int(GameGlobals::resolutions.size());
    if (n == 0) return;
    // An index not chosen yet (-1) steps back to the last mode.
    GameSettings::currentResolution =
        GameSettings::currentResolution < 0 ? n - 1 : wrap(GameSettings::currentResolution - 1, n);
    GameSettings::resolutionChosen = true;
    applyToCamera();
    adjustSettings();
}
// This switch and the two after it change no graphics option, so they rewrite the labels without
// applying anything to the camera.
void SettingsCamera::doMusicOnOff() {
    GameSettings::musicEnabled = !GameSettings::musicEnabled;
    adjustSettings();
}
void SettingsCamera::doEffectsOnOff() {
    GameSettings::efxEnabled = !GameSettings::efxEnabled;
    adjustSettings();
}
void SettingsCamera::doHintsOnOff() {
    GameSettings::hintsEnabled = !GameSettings::hintsEnabled;
    adjustSettings();
}

// Keeps the two abilities on different keys. One extra step is enough, as there is a single key to
// pass over: from 4 going up with the other ability on 5, v becomes 5 and then 6. The extra step
// wraps too, so with 35 keys, going down from 0 with the other on 34 gives 33.
int SettingsCamera::stepKey(int value, int dir, int other) {
    const int n = GameSettings::kOfferedKeyCount;
    int v = wrap(value + dir, n);
    if (v == other) v = wrap(v + dir, n);
    return v;
}

// The four key steps each pass the other ability's present key as the one to jump over. When
// copying one of them, swap both the field and that last argument.
void SettingsCamera::doActivationANext() {
    GameSettings::abilityAActivation =
        stepKey(GameSettings::abilityAActivation, 1, GameSettings::abilityBActivation);
    adjustSettings();
}
void SettingsCamera::doActivationAPrev() {
    GameSettings::abilityAActivation =
        stepKey(GameSettings::abilityAActivation, -1, GameSettings::abilityBActivation);
    adjustSettings();
}
void SettingsCamera::doActivationBNext() {
    GameSettings::abilityBActivation =
        stepKey(GameSettings::abilityBActivation, 1, GameSettings::abilityAActivation);
    adjustSettings();
}
void SettingsCamera::doActivationBPrev() {
    GameSettings::abilityBActivation =
        stepKey(GameSettings::abilityBActivation, -1, GameSettings::abilityAActivation);
    adjustSettings();
}

// The new index is set first, because the three onLanguageChange calls are there to bring the
// collections and globals in line with it. The choice is saved before the scene is loaded again.
void SettingsCamera::stepLanguage(int dir) {
    TavoLocalize::languageSelected = wrap(TavoLocalize::languageSelected + dir, TavoLocalize::kLanguageCount);
    adjustSettings();
    EmblemsCollection::onLanguageChange();
    AbilityCollection::onLanguageChange();
    GameGlobals::onLanguageChange();
    GameSettings::saveSettings();
    // Every label of the screen takes its text anew.
    loadScene("Settings");
}
void SettingsCamera::doLanguageNext() { stepLanguage(1); }
void SettingsCamera::doLanguagePrev() { stepLanguage(-1); }

void SettingsCamera::doCredits() { loadScene("Credits"); }

// Steps other than the language change only the values in memory; here they are saved, before the
// scene changes.
void SettingsCamera::doBack() {
    GameSettings::saveSettings();
    loadScene(MenuFlow::backTarget());
}

// ---- the scene -----------------------------------------------------------------

namespace {

// Lays out option rows from the top of a panel downwards. It keeps the y of the next row and its
// index in the key focus, and after the last row the caller uses both to place what follows.
struct Rows {
    GameObject* parent;
    KeyFocus* focus;
    float row, y = -84;
    int index = 0;
    std::string suffix;

    // A row: its localised label, the value between two arrows.
    Text* add(const std::string& name, int labelCode, std::function<void(int)> prev,
              std::function<void(int)> next) {
        using namespace UiKit;
        localLabel(parent, name + "Label" + suffix, Place{{0, 1}, {0, 0.5f}, {30, y}, {330, row}}, labelCode,
                   22, TextAnchor::MiddleLeft, Palette::dim);
        GUIButton* p =
            arrowButton(parent, name + "Prev" + suffix, {0, 1}, {400, y}, row * 0.85f, false, prev);
        Text* v = label(parent, name + "Value" + suffix, Place{{0, 1}, {0.5f, 0.5f}, {560, y}, {260, row}},
                        "", 24, TextAnchor::MiddleCenter, Palette::text);
        GUIButton* n = arrowButton(parent, name + "Next" + suffix, {0, 1}, {720, y}, row * 0.85f, true, next);
        // The focus is a grid: the left arrow is column 0 and the right arrow column 1 of the same
        // row, so the index must grow by one for each option row.
        focus->add(p, index, 0);
        focus->add(n, index, 1);
        ++index;
        // Six units separate the rows: with a row of 50, y runs -84, -140, -196. The first value
        // leaves room for the panel's title.
        y -= row + 6;
        return v;
    }
};

// Turns a member function without arguments into the callback a button expects, dropping the int
// it is given. The camera is held as a plain pointer, so it has to live as long as the buttons do.
template <class F>
std::function<void(int)> call(SettingsCamera* c, F f) {
    return [c, f](int) { (c->*f)(); };
}

}  // namespace

// Builds the camera with its effects and then both canvases in full. The choice between them is
// left to SettingsCamera::start, so the labels of both have to be linked here.
void buildSettingsScene(Scene& s) {
    using namespace UiKit;
    MenuStage stage = buildMenuStage(s);
    // The screen shows its own graphics options at once on its backdrop.
    stage.camera->addComponent<PostProcess>();
    stage.camera->addComponent<FlareLayer>();
    auto* cam = stage.camera->addComponent<SettingsCamera>();
    cam->target = stage.target;
    cam->distanceFromTarget = 7.5f;
    cam->heightAboveGround = 2.0f;
    cam->headingAngle = 0.6f;
    using C = SettingsCamera;

    for (int m = 0; m < 2; ++m) {
        const bool mobile = m == 1;
        Root ui = makeRoot(s);
        ui.canvas->setName(mobile ? "CanvasMobile" : "CanvasDesktop");
        (mobile ? cam->CanvasMobile : cam->CanvasDesktop) = ui.canvas;
        auto* focus = ui.canvas->addComponent<KeyFocus>();
        (mobile ? cam->focusMobile : cam->focusDesktop) = focus;
        // The desktop canvas has more rows to fit, so each is 82% of the normal height.
        const float row = rowHeight() * (mobile ? 1.0f : 0.82f);
        // The number of rows including the frame counter: 5 options + 1 on a phone, 9 + 1 on a
        // desktop. It sets the panel's height, so it must change with the rows added below. With a
        // row of 50 the phone panel is 84 + 6 * 56 + 50 + 30 = 500 high, the last part being room
        // for the bottom buttons.
        const int count = mobile ? 6 : 10;
        Image* p =
            panel(ui.safe, mobile ? "SettingsPanelM" : "SettingsPanel",
                  Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 10}, {800, 84 + count * (row + 6) + row + 30}});
        GameObject* pg = &p->gameObject();
        localLabel(pg, mobile ? "SettingsTitleM" : "SettingsTitle",
                   Place{{0.5f, 1}, {0.5f, 1}, {0, -14}, {740, 50}}, TextCode::SettingsTitle, 36,
                   TextAnchor::MiddleCenter, Palette::gold);
        Rows rows{pg, focus, row};
        // The suffix gives the objects of the two canvases different names, such as qualityValue
        // and qualityValueM.
        rows.suffix = mobile ? "M" : "";
        Text* quality = rows.add("quality", TextCode::GraphicsQuality, call(cam, &C::doQualityPrev),
                                 call(cam, &C::doQualityNext));
        if (!mobile) {
            cam->qualityValue = quality;
            cam->postProcessValue =
                rows.add("postProcess", TextCode::PostProcessing, call(cam, &C::doPostProcessOnOff),
                         call(cam, &C::doPostProcessOnOff));
            cam->resolutionValue = rows.add("resolution", TextCode::ScreenResolution,
                                            call(cam, &C::doResolutionPrev), call(cam, &C::doResolutionNext));
        } else {
            cam->qualityValueM = quality;
        }
        Text* music =
            rows.add("music", TextCode::Music, call(cam, &C::doMusicOnOff), call(cam, &C::doMusicOnOff));
        Text* efx = rows.add("efx", TextCode::SoundEffects, call(cam, &C::doEffectsOnOff),
                             call(cam, &C::doEffectsOnOff));
        Text* hints =
            rows.add("hints", TextCode::Hints, call(cam, &C::doHintsOnOff), call(cam, &C::doHintsOnOff));
        if (!mobile) {
            cam->abilityAValue = rows.add("abilityA", TextCode::AbilityAKey, call(cam, &C::doActivationAPrev),
                                          call(cam, &C::doActivationANext));
            cam->abilityBValue = rows.add("abilityB", TextCode::AbilityBKey, call(cam, &C::doActivationBPrev),
                                          call(cam, &C::doActivationBNext));
        }
        Text* lang = rows.add("lang", TextCode::Language, call(cam, &C::doLanguagePrev),
                              call(cam, &C::doLanguageNext));
        // The frame counter takes the place of one more row but has no arrows, so it is laid out
        // by hand at rows.y and enters neither the focus nor the index.
        localLabel(pg, mobile ? "FPSLabelM" : "FPSLabel", Place{{0, 1}, {0, 0.5f}, {30, rows.y}, {330, row}},
                   TextCode::FramesPerSecond, 22, TextAnchor::MiddleLeft, Palette::dim);
        Text* fps = label(pg, mobile ? "FPSValueM" : "FPSValue",
                          Place{{0, 1}, {0.5f, 0.5f}, {560, rows.y}, {260, row}}, "", 24,
                          TextAnchor::MiddleCenter, Palette::accent);
        // Links this pass's labels to the matching set of fields. A label left out here would stay
        // blank, as put skips an unset reference.
        if (mobile) {
            cam->musicValueM = music, cam->efxValueM = efx, cam->hintsValueM = hints, cam->langValueM = lang;
            cam->FPSValueM = fps;
        } else {
            cam->musicValue = music, cam->efxValue = efx, cam->hintsValue = hints, cam->langValue = lang;
            cam->FPSValue = fps;
        }
        const std::string sfx = mobile ? "M" : "";
        GUIButton* credits =
            button(pg, "CreditsButton" + sfx, Place{{0.5f, 0}, {1, 0}, {-10, 20}, {240, row}},
                   TextCode::Credits, Style::Normal, call(cam, &C::doCredits));
        GUIButton* back = button(pg, "BackButton" + sfx, Place{{0.5f, 0}, {0, 0}, {10, 20}, {240, row}},
                                 TextCode::Back, Style::Primary, call(cam, &C::doBack));
        // rows.index is now one past the last option row, so the two buttons form the bottom row
        // of the focus grid, side by side.
        focus->add(credits, rows.index, 0);
        focus->add(back, rows.index, 1);
    }
}
