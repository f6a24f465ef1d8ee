/*
 * Builds and runs the boot scene. buildIntroScene() creates the pictures and loads the language
 * and level texts into the PreludeCamera's fields. start() then passes the language texts through
 * the text widgets to TavoLocalize and the level texts to TavoLevels. From there fixedUpdate()
 * steps each picture through its fades by clock time, while update() watches for a skip.
 * initializeLocalisation() does the language part alone, straight from the resources.
 */
#include "frontend/PreludeCamera.h"

#include <cmath>

#include "frontend/UiKit.h"
#include "level/TavoLevels.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Texture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Backdrop.h"
#include "platform/render/Camera.h"
#include "platform/system/Device.h"
#include "platform/system/Screen.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "progress/TavoLocalize.h"

// Each widget is paired with the string it carries. A reference that resolves to nothing is
// skipped, and start() then reads that language as an empty text.
void PreludeCamera::updateInternalStrings() {
    const std::pair<ObjectRef<Text>*, const std::string*> pairs[] = {
        {&englishFile, &englishFileObject},   {&spanishFile, &spanishFileObject},
        {&germanFile, &germanFileObject},     {&frenchFile, &frenchFileObject},
        {&italianFile, &italianFileObject},   {&englishFileM, &englishFileObjectM},
        {&spanishFileM, &spanishFileObjectM}, {&germanFileM, &germanFileObjectM},
        {&frenchFileM, &frenchFileObjectM},   {&italianFileM, &italianFileObjectM},
    };
    for (const auto& [widget, text] : pairs)
        if (Text* t = widget->get()) t->setText(*text);
}

// The order matters: the widgets are filled before they are read back, and the five TavoLocalize
// texts are in place before its initialize() runs.
void PreludeCamera::start() {
    Screen::setCursorVisible(false);
    Screen::setSleepAllowed(false);
    updateInternalStrings();
    const bool mobile = Device::isTouchDevice();
    const auto textOf = [](const ObjectRef<Text>& t) { return t ? t->text() : std::string(); };
    TavoLocalize::englishFile = textOf(mobile ? englishFileM : englishFile);
    TavoLocalize::germanFile = textOf(mobile ? germanFileM : germanFile);
    TavoLocalize::spanishFile = textOf(mobile ? spanishFileM : spanishFile);
    TavoLocalize::frenchFile = textOf(mobile ? frenchFileM : frenchFile);
    TavoLocalize::italianFile = textOf(mobile ? italianFileM : italianFile);
    TavoLocalize::initialize();
    TavoLevels::initialize();
    // A level whose text is missing stays without lines, as when read later.
    for (int k = 0; k < static_cast<int>(levelData.size()); ++k)
        if (!levelData[k].empty()) TavoLevels::setLevel(k, levelData[k]);
    // Every picture starts invisible; otherwise the later ones would stand in full view while the
    // first still fades in.
    for (const auto& img : images)
        if (img) img->setAlpha(0);
    currentImageIx = 0;
    status = 0;
    startTime = Time::time();
    endTime = startTime + 2;
}

// Makes at most one state change per physics step. The index check comes first, so an empty
// picture list opens the title on the first step, and the lookup below never runs past the end.
void PreludeCamera::fixedUpdate() {
    if (currentImageIx >= static_cast<int>(images.size())) {
        SceneManager::loadScene("Title");
        return;
    }
    const float now = Time::time();
    Image* img = images[currentImageIx].get();
    // A picture that is gone is not drawn, but its fades and delay still take their time.
    const auto setAlpha = [&](float a) {
        if (img) img->setAlpha(std::clamp(a, 0.0f, 1.0f));
    };
    switch (status) {
        case 0:
            if (now < endTime) {
                // Linear in elapsed time: with startTime 10 and endTime 12, a step at 10.5 gives
                // alpha 0.25.
                setAlpha((now - startTime) / (endTime - startTime));
            } else {
                setAlpha(1);
                status = 1;
                startTime = now;
                // A picture without an entry in delays is held for 0 seconds, so it starts fading
                // out at the first step with a later time.
                endTime =
                    now + (currentImageIx < static_cast<int>(delays.size()) ? delays[currentImageIx] : 0);
            }
            break;
        case 1:
            if (now > endTime) {
                status = 2;
                startTime = now;
                endTime = now + 1;
            }
            break;
        case 2:
            if (now < endTime) {
                // The fade-in mirrored over one second: 0.25 s after startTime the alpha is 0.75.
                setAlpha(1 - (now - startTime) / (endTime - startTime));
            } else {
                setAlpha(0);
                status = 3;
            }
            break;
        default:
            // The index may now equal the number of pictures; the check at the top of the next
            // step catches that. The 2 seconds below must match those in start(), which times the
            // first picture's fade-in.
            ++currentImageIx;
            startTime = now;
            status = 0;
            endTime = now + 2;
            break;
    }
}

// A skip loses only pictures, because start() has already handed over the language and level
// texts.
void PreludeCamera::update() {
    const bool key =
        Input::getKeyDown(Key::Escape) || Input::getKeyDown(Key::Return) || Input::getKeyDown(Key::Space);
    if (Input::getMouseButtonDown(0) || key) SceneManager::loadScene("Title");
}

// ---- the scene ------------------------------------------------------------------

namespace {

constexpr float kPi = 3.14159265f;

// Labels on a splash picture fade with it.
class FadeWithImage : public Component {
public:
    // Runs late so that the labels take the alpha the picture was given in this frame's steps.
    // Only alpha is copied, so each label keeps its own colour.
    void lateUpdate() override {
        const Image* img = getComponent<Image>();
        if (!img) return;
        for (Text* t : gameObject().getComponentsInChildren<Text>()) {
            Color c = t->color();
            c.a = img->color().a;
            t->setColor(c);
        }
    }

protected:
};

// A glowing marble in a ring: the studio's mark.
std::shared_ptr<Texture> studioMark() {
    const int n = 256;
    auto t = std::make_shared<Texture>(n, n, 4, "SplashStudio");
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Pixel centres mapped to -1..1 on both axes: x = 0 gives about -0.996 and x = 255
            // about 0.996, so the mark is centred exactly.
            const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
            const float r = std::hypot(dx, dy);
            Color c = Color::clear();
            // The ring, tilted like an orbit.
            const float ry = dy * 2.6f + dx * 0.5f;
            // Distance from a circle of radius 0.86 in the squeezed coordinates. Scaling dy by 2.6
            // flattens the circle to an ellipse, and the dx term tilts it. The alpha below falls
            // from 1 on the line to 0 at a distance of 1/18, about 0.056.
            const float ring = std::abs(std::hypot(dx, ry) - 0.86f);
            const float ringA = std::clamp(1 - ring * 18, 0.0f, 1.0f);
            if (ringA > 0) c = Color(0.35f, 0.85f, 1.0f, ringA);
            // The sphere replaces any ring colour inside radius 0.5, so the ring seems to pass
            // behind the marble and only its ends stick out.
            if (r < 0.5f) {
                // A lit sphere: light from the top left.
                const float z = std::sqrt(std::max(0.0f, 0.25f - r * r)) / 0.5f;
                // z is the height of the sphere's surface, 1 at the centre and 0 at the rim. At
                // the centre only the z term counts, giving 0.6.
                const float lambert =
                    std::clamp((-dx * 0.5f + dy * 0.6f) / 0.5f * 0.6f + z * 0.6f, 0.0f, 1.0f);
                // Three arms around the centre, from the angle times 3, twisted into a spiral by
                // the r term; the result stays within 0 to 1.
                const float swirl = 0.5f + 0.5f * std::sin(std::atan2(dy, dx) * 3 + r * 14);
                const Color base(0.95f, 0.45f + 0.3f * swirl, 0.15f + 0.15f * swirl, 1);
                const float spec = std::pow(std::clamp(lambert, 0.0f, 1.0f), 24.0f);
                // The 0.25 keeps the unlit side from going black. In the alpha, n * 0.5 turns the
                // distance to the rim into pixels, so the edge softens over the outermost pixel.
                c = Color(std::min(1.0f, base.r * (0.25f + lambert) + spec),
                          std::min(1.0f, base.g * (0.25f + lambert) + spec),
                          std::min(1.0f, base.b * (0.25f + lambert) + spec),
                          std::clamp((0.5f - r) * n * 0.5f, 0.0f, 1.0f));
            } else if (ringA <= 0) {
                // Drawn only where there is no ring, which it would otherwise overwrite. It is
                // strongest at the marble's rim, with alpha 0.35, and gone at radius 0.83.
                const float glow = std::clamp(1 - (r - 0.5f) * 3.0f, 0.0f, 1.0f);
                c = Color(1.0f, 0.6f, 0.2f, glow * glow * 0.35f);
            }
            t->setPixel(x, y, c);
        }
    return t;
}

// The game's name sits on a soft band of light.
std::shared_ptr<Texture> titleBand() {
    const int w = 512, h = 128;
    auto t = std::make_shared<Texture>(w, h, 4, "SplashTitle");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w * 2 - 1, v = (y + 0.5f) / h * 2 - 1;
            // A bell curve both ways: alpha is 0.55 in the middle and below 0.01 at the borders,
            // so the picture's rectangle does not show.
            const float a = std::exp(-v * v * 5) * std::exp(-u * u * 4.5f);
            t->setPixel(x, y, Color(0.3f, 0.6f, 1.0f, a * 0.55f));
        }
    return t;
}

// The texts of the levels, read with the scene, stored when it starts.
void loadLevelData(PreludeCamera& prelude) {
    // One entry per level, empty to begin with, so that index k stays level k for setLevel() in
    // start() even when some texts are missing.
    prelude.levelData.assign(TavoLevels::maxLevels, "");
    int missing = 0;
    for (int k = 0; k < TavoLevels::maxLevels; ++k) {
        const std::string path = TavoLevels::resourcePath(k);
        // Missing texts are counted and reported in one log line at the end. A text that resolves
        // but cannot be loaded also stays empty, without being counted.
        if (Resources::resolve(path, {".txt"}).empty()) {
            ++missing;
            continue;
        }
        prelude.levelData[k] = Resources::loadText(path).value_or("");
    }
    if (missing > 0) Log::info("Intro: " + std::to_string(missing) + " of the level texts are missing");
}

}  // namespace

// Everything is loaded while the scene is built, so the component's start() finds its strings,
// widgets and level texts ready.
void buildIntroScene(Scene& s) {
    GameObject* cam = s.createObject("Main Camera");
    cam->setTag("MainCamera");
    cam->addComponent<Camera>();
    Backdrop::Look look;
    look.nebulaStrength = 0.35f;
    cam->addComponent<Backdrop>(look);
    auto* prelude = cam->addComponent<PreludeCamera>();

    UiKit::Root ui = UiKit::makeRoot(s);
    using UiKit::Place;
    Image* mark = UiKit::icon(ui.safe, "SplashStudio", Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {300, 300}},
                              studioMark());
    mark->gameObject().addComponent<FadeWithImage>();
    // The label has to be a child of the picture: FadeWithImage looks for texts below its own
    // object.
    UiKit::label(&mark->gameObject(), "StudioName", Place{{0.5f, 0}, {0.5f, 1}, {0, -10}, {600, 60}},
                 "Marble Works", 34, TextAnchor::MiddleCenter, UiKit::Palette::text);
    Image* band = UiKit::icon(ui.safe, "SplashTitle", Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {900, 220}},
                              titleBand());
    // The texture is 4:1 and the rectangle 900 by 220, slightly wider, so the band is stretched to
    // fill it.
    band->setPreserveAspect(false);
    band->gameObject().addComponent<FadeWithImage>();
    UiKit::label(&band->gameObject(), "GameName", Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 14}, {880, 110}},
                 "MARBLE", 96, TextAnchor::MiddleCenter, UiKit::Palette::text);
    UiKit::label(&band->gameObject(), "Tagline", Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, -62}, {880, 40}},
                 "roll · bounce · fly", 26, TextAnchor::MiddleCenter, UiKit::Palette::accent);
    // Pictures and delays are matched by index. The mark takes 2 + 1 + 1 seconds and the band 2 +
    // 1.5 + 1, about 8.5 seconds in all.
    prelude->images = {mark, band};
    prelude->delays = {1.0f, 1.5f};

    // The language texts travel through ten text widgets of the scene, as the
    // game has always loaded them; they are never shown.
    GameObject* holder = s.createObject("LanguageTexts", ui.canvas);
    holder->setActive(false);
    // This array and the four below share one language order. Changing it in just one of them
    // would put a text under the wrong language.
    const char* names[5] = {"English", "Spanish", "German", "French", "Italian"};
    std::string* desktop[5] = {&prelude->englishFileObject, &prelude->spanishFileObject,
                               &prelude->germanFileObject, &prelude->frenchFileObject,
                               &prelude->italianFileObject};
    std::string* phone[5] = {&prelude->englishFileObjectM, &prelude->spanishFileObjectM,
                             &prelude->germanFileObjectM, &prelude->frenchFileObjectM,
                             &prelude->italianFileObjectM};
    ObjectRef<Text>* widgets[5] = {&prelude->englishFile, &prelude->spanishFile, &prelude->germanFile,
                                   &prelude->frenchFile, &prelude->italianFile};
    ObjectRef<Text>* widgetsM[5] = {&prelude->englishFileM, &prelude->spanishFileM, &prelude->germanFileM,
                                    &prelude->frenchFileM, &prelude->italianFileM};
    for (int i = 0; i < 5; ++i) {
        const auto text = Resources::loadText(std::string("Languages/") + names[i]);
        // A missing language is logged and carried on as an empty text; the boot does not stop.
        if (!text) Log::error(std::string("Language text missing: Languages/") + names[i]);
        // Phones read the same texts: the layouts leave room for the longest.
        *desktop[i] = *phone[i] = text.value_or("");
        *widgets[i] = holder->addChild(std::string(names[i]) + "File")->addComponent<Text>();
        *widgetsM[i] = holder->addChild(std::string(names[i]) + "FileM")->addComponent<Text>();
    }
    loadLevelData(*prelude);
}

// Does nothing once the localisation is initialised, so it may be called again. It sets up no
// level texts; those come only with the boot scene.
void initializeLocalisation() {
    if (TavoLocalize::initialized) return;
    std::string* files[5] = {&TavoLocalize::englishFile, &TavoLocalize::spanishFile,
                             &TavoLocalize::germanFile, &TavoLocalize::frenchFile,
                             &TavoLocalize::italianFile};
    const char* names[5] = {"English", "Spanish", "German", "French", "Italian"};
    for (int i = 0; i < 5; ++i)
        *files[i] = Resources::loadText(std::string("Languages/") + names[i]).value_or("");
    TavoLocalize::initialize();
}
