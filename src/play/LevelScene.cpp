#include "play/LevelScene.h"

#include <array>
#include <cstdio>

#include "elements/ElementPieces.h"
#include "frontend/Effects.h"
#include "frontend/GUIButton.h"
#include "frontend/MarbleLook.h"
#include "level/LevelBuilder.h"
#include "level/PieceFields.h"
#include "level/PieceTemplates.h"
#include "level/TavoLevels.h"
#include "platform/assets/AudioClip.h"
#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Primitives.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Texture.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/physics/Physics.h"
#include "platform/render/Backdrop.h"
#include "platform/render/Camera.h"
#include "platform/render/Dissolve.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TextMesh.h"
#include "platform/render/TrailRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SafeArea.h"
#include "platform/ui/Text.h"
#include "play/CameraControl.h"
#include "play/HintScript.h"
#include "play/LevelTriggers.h"
#include "play/MarbleScript.h"
#include "play/Pickups.h"
#include "play/PlayPieces.h"
#include "play/SolutionPlayer.h"
#include "progress/GameGlobals.h"
#include "progress/Notification.h"
#include "progress/ResourceCatalog.h"
#include "progress/TavoLocalize.h"
#include "progress/TextCodes.h"

namespace {

// ---- the per-level table ----------------------------------------------------

// Levels that differ from the defaults, by level number, from `first` to
// `last`; a later line overrides an earlier one. The first tracks: the camera
// stands farther back and higher as the tracks grow; two brake later, the last
// is lighter. Recorded solutions depend on these values.
struct TableEntry {
    int first, last;
    float distance, height, brakeVelocity, lift;
};
constexpr TableEntry kTable[] = {
    {1, 1, 8, 4, 2.5f, 0},
    {2, 2, 9, 4.5f, 2.5f, 0},
    {3, 3, 10, 5.5f, 2.5f, 0},
    {4, 4, 10, 6, 2.5f, 0},
    {5, 5, 11, 6, 2.5f, 0},
    {6, 6, 11, 6.5f, 3, 0},
    {7, 7, 12, 7, 2.5f, 0},
    {8, 8, 12, 7, 3, 0},
    {9, 9, 12, 7.5f, 2.5f, 0},
    {10, 10, 13, 8, 2.5f, 2},
    // Tracks 011-038 keep the defaults but for these, braked below 8 units a
    // second like the tracks after them: the open corners are places to stop on.
    {34, 34, 12, 7, 8, 0},
    {37, 38, 12, 7, 8, 0},
    // Braked below 8 units a second (052 below 7), a soft throw stops about
    // where its drag says: the open corners and the teleports are places to stop on.
    {39, 72, 12, 7, 8, 0},
    {52, 52, 12, 7, 7, 0},
    {73, 87, 13, 8, 9, 0},
    {74, 74, 13, 8, 6, 0},
    // The end of the game brakes every rolling marble on flat ground: how far
    // a throw goes follows its drag, and nothing rolls on for ever to an end.
    {88, 100, 13, 8.5f, 120, 0},
    {88, 88, 14, 9, 120, 0},
    {99, 99, 14, 9, 120, 0},
    // The trick shots brake only below 8: the throw up the ramp is faster and
    // flies as it did, while the way round stops on its turns.
    {93, 93, 9, 4.5f, 8, 0},
    {98, 98, 9, 4.5f, 8, 0},
};

LevelTableRow tableRow(int index) {
    LevelTableRow r;
    for (const TableEntry& t : kTable) {
        if (index + 1 < t.first || index + 1 > t.last) continue;
        r.cameraDistance = t.distance;
        r.cameraHeight = t.height;
        r.brakeVelocity = t.brakeVelocity;
        r.gravityAttenuation = Vec3(0, t.lift, 0);
    }
    return r;
}

// ---- interface helpers -------------------------------------------------------

const Color kGlass(0.04f, 0.06f, 0.12f, 0.72f);
const Color kGold(1.0f, 0.84f, 0.3f, 1), kSilver(0.82f, 0.86f, 0.92f, 1), kBronze(0.85f, 0.55f, 0.3f, 1);

std::shared_ptr<Texture> tex(const std::string& path) { return Resources::loadTexture(path); }

RectTransform* rect(GameObject* o, Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size) {
    auto* r = o->getComponent<RectTransform>();
    if (!r) r = o->addComponent<RectTransform>();
    r->place(anchor, pivot, pos, size);
    return r;
}

Image* image(Scene& s, const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size, Color c,
             std::shared_ptr<Texture> tex = nullptr) {
    GameObject* o = s.createObject(name, parent);
    rect(o, anchor, anchor, pos, size);
    auto* img = o->addComponent<Image>(std::move(tex));
    img->setColor(c);
    img->setRaycastTarget(false);  // pictures only; buttons and the touch target take the pointer
    return img;
}

Text* label(Scene& s, const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
            const std::string& text, int fontSize, TextAnchor align = TextAnchor::MiddleLeft,
            Color c = Color::white()) {
    GameObject* o = s.createObject(name, parent);
    rect(o, anchor, anchor, pos, size);
    auto* t = o->addComponent<Text>(text, fontSize);
    t->setAlignment(align);
    t->setColor(c);
    t->setShadowOffset(2);
    t->setRaycastTarget(false);
    return t;
}

// The shared button; its caption is the localised text `textCode` (none for 0).
GameObject* button(Scene& s, const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                   int textCode, std::function<void()> onClick) {
    Image* bg = image(s, name, parent, anchor, pos, size, Color::white(), tex(TextureNames::button));
    bg->setSliceBorder(Vec4(16));
    bg->setRaycastTarget(true);
    auto* b = bg->gameObject().addComponent<GUIButton>();
    b->normalCol = Color(0.55f, 0.75f, 1.0f, 0.95f);
    b->hilightCol = Color(0.75f, 0.9f, 1.0f, 1);
    b->selectCol = Color(0.45f, 0.6f, 0.9f, 1);
    bg->setColor(b->normalCol);
    b->callBackSelect = [fn = std::move(onClick)](int) { fn(); };
    if (textCode) {
        b->textObject = label(s, "Caption", &bg->gameObject(), Vec2(0.5f), Vec2(0), size, "", 22,
                              TextAnchor::MiddleCenter);
        b->textID = textCode;
    }
    return &bg->gameObject();
}

// An end-panel badge that pops up and vanishes again after `stay` seconds.
Image* badge(Scene& s, const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size, Color c,
             std::shared_ptr<Texture> t, float stay) {
    Image* img = image(s, name, parent, anchor, pos, size, c, std::move(t));
    auto* z = img->gameObject().addComponent<ZoomingIcon>();
    z->me = img;
    z->delay = stay;
    z->alphaStep = 0.05f;  // full size in about half a second
    return img;
}

AudioSource* soundObject(Scene& s, const std::string& name, const char* clip, GameObject* parent = nullptr) {
    GameObject* o = s.createObject(name, parent);
    return o->addComponent<AudioSource>(Resources::loadAudioClip(clip), 1.0f, false);
}

// A thin wedge pointing along +z: the gauge's arrow head (at its scale, 1 unit long).
std::shared_ptr<Mesh> arrowMesh() {
    auto m = std::make_shared<Mesh>("LauncherArrow");
    const float w = 25, h = 25, l = 25;
    m->setVertices({{-w, 0, -l}, {w, 0, -l}, {0, 0, l}, {-w, h, -l}, {w, h, -l}, {0, h, l}});
    m->setTriangles({3, 5, 4, 0, 1, 2, 0, 3, 4, 0, 4, 1, 1, 4, 5, 1, 5, 2, 2, 5, 3, 2, 3, 0});
    m->recalculateNormals();
    return m;
}

ParticleSystem* effect(Scene& s, const std::string& name, Color c, int count, float speed) {
    ParticleSystem::Settings st;
    st.duration = 0.3f;
    st.bursts = {{0, count}};
    st.startColor = c;
    st.endColor = c.withAlpha(0);
    st.speed = {speed * 0.5f, speed};
    st.shape = ParticleSystem::Shape::Ring;
    st.radius = 0.3f;
    GameObject* o = s.createObject(name);
    return o->addComponent<ParticleSystem>(st);
}

void buildWorld(Scene& s, CameraControl& cc) {
    // The marble.
    MarblePhysics::setUpLayers();
    GameObject* marble = s.createObject("Marble");
    marble->setLayer(MarblePhysics::kMarbleLayer);
    marble->addComponent<SphereCollider>()->setRadius(0.5f);
    auto* rb = marble->addComponent<RigidBody>();
    rb->setContinuousCollision(true);
    rb->setAngularDrag(0.05f);
    marble->addComponent<MeshRenderer>(MarbleLook::mesh(), MarbleLook::material(GameGlobals::marbleSelected));
    auto* ms = marble->addComponent<MarbleScript>();
    ms->marbleShaders = MarbleLook::materials();
    ms->marbleParticles = MarbleLook::makeParticleChildren(*marble);
    ms->launcherUp = marble->addComponent<AudioSource>(Resources::loadAudioClip(SoundNames::launcherUp));
    ms->launcherDown = marble->addComponent<AudioSource>(Resources::loadAudioClip(SoundNames::launcherDown));
    auto info = [&](const char* name, Vec3 at) {
        GameObject* o = s.createObject(name);  // a root: it must not turn with the marble
        o->setPosition(at);
        auto* t = o->addComponent<TextMesh>();
        t->setCharacterSize(0.45f);
        t->setOnTop(true);
        return t;
    };
    ms->abilityAInfo = info("MarbleInfoA", Vec3(0));
    ms->abilityBInfo = info("MarbleInfoB", Vec3(0));

    // The path preview marble, kept inactive until a preview flies.
    GameObject* ghost = s.createObject("MarbleGhost");
    ghost->setLayer(MarblePhysics::kGhostLayer);
    ghost->addComponent<SphereCollider>()->setRadius(0.5f);
    ghost->addComponent<RigidBody>()->setContinuousCollision(true);
    auto ghostLook = Material::create("MarbleGhost", Color(0.6f, 0.9f, 1.0f, 0.35f));
    ghostLook->setTransparent(true);
    ghost->addComponent<MeshRenderer>(Primitives::sphere(0.5f, 16, 8), ghostLook);
    ghost->addComponent<MarbleGhost>();
    GameObject* trail = s.createObject("Trail", ghost);
    auto* tr = trail->addComponent<TrailRenderer>();
    tr->setTime(2);
    tr->setWidth(0.3f, 0);
    tr->setColors(Color(0.6f, 0.9f, 1.0f, 0.8f), Color(0.6f, 0.9f, 1.0f, 0));
    ghost->setActive(false);

    // The gauge: a bar and an arrow head on the ground, turned to the throw.
    cc.launcherMaterial = Material::create("Launcher", Color::green());
    cc.launcherMaterial->setUnlit(true);
    cc.lineMaterial = Material::create("LauncherLine", Color::green());
    cc.lineMaterial->setUnlit(true);
    GameObject* bar = s.createObject("LauncherBox");
    bar->addComponent<MeshRenderer>(Primitives::box(Vec3(50, 50, 200)), cc.launcherMaterial);
    GameObject* arrow = s.createObject("LauncherArrow");
    arrow->addComponent<MeshRenderer>(arrowMesh(), cc.launcherMaterial);
    GameObject* angle = s.createObject("Angle");
    auto sector = Material::create("AngleSector", Color(1.0f, 0.9f, 0.3f, 0.45f));
    sector->setTransparent(true);
    sector->setUnlit(true);
    angle->addComponent<MeshRenderer>(std::make_shared<Mesh>("AngularMesh"), sector);
    angle->setActive(false);
    cc.angleObject = angle;  // inactive, so the scene sets it instead of a search by name

    // Effects.
    ParticleSystem* wave = effect(s, "Shockwave (Marble)", Color(0.5f, 0.9f, 1.0f, 1), 40, 5);
    auto* sp = wave->gameObject().addComponent<StartParticles>();
    sp->parent = marble;
    sp->parSystems = {wave};
    ParticleSystem* boom = effect(s, "TinyExplosion", Color(1.0f, 0.6f, 0.2f, 1), 60, 6);
    boom->gameObject().addComponent<AudioSource>(Resources::loadAudioClip(SoundNames::explosion));
    effect(s, "Shockwave", Color(1.0f, 0.9f, 0.5f, 1), 40, 8);
    for (const char* name : {"DissolveMesh", "RespawnMesh"}) {
        GameObject* o = s.createObject(name);
        o->addComponent<MeshRenderer>(MarbleLook::mesh(), MarbleLook::material(0));
        o->addComponent<Dissolve>(std::string(name) == "DissolveMesh" ? Dissolve::Mode::Dissolve
                                                                      : Dissolve::Mode::Materialise);
        // Active, so the teleports find them by name; out of sight until one plays.
        o->setPosition(Vec3(0, -1000, 0));
    }
    s.createObject("Center");

    cc.brakeSound = soundObject(s, "BrakeSound", SoundNames::stop);
    cc.boomSound = soundObject(s, "BoomSound", SoundNames::boost);
    cc.successSound = soundObject(s, "SuccessSound", SoundNames::pickup);
    cc.levelCompleteSound = soundObject(s, "LevelCompleteSound", SoundNames::levelComplete);

    GameObject* sun = s.createObject("Sun");
    auto* light = sun->addComponent<Light>(Light::Type::Directional);
    light->setIntensity(1.1f);
    sun->setPosition(Vec3(30, 60, -20));
    sun->lookAt(Vec3(0));
}

void buildInterface(Scene& s, CameraControl& cc) {
    GameObject* canvasObj = s.createObject("Canvas");
    canvasObj->addComponent<Canvas>();
    canvasObj->addComponent<GraphicRaycaster>();
    s.createObject("EventSystem")->addComponent<EventSystem>();
    GameObject* safe = s.createObject("SafeArea", canvasObj);
    safe->addComponent<RectTransform>();
    safe->addComponent<SafeArea>();

    // The touch target around the marble, moved to it every frame.
    Image* hs = image(s, "MarbleHS", safe, Vec2(0), Vec2(0), Vec2(110, 110), Color(1, 1, 1, 0.25f),
                      tex(TextureNames::buttonHighlight));
    hs->rectTransform().setPivot(Vec2(0.5f));
    hs->setRaycastTarget(true);

    // The level's name: a title that zooms in over the track, stays and fades.
    cc.levelNameText = label(s, "LevelName", safe, Vec2(0.5f, 0.74f), Vec2(0), Vec2(900, 90), "", 60,
                             TextAnchor::MiddleCenter, Color(1, 0.95f, 0.8f, 1));
    cc.levelNameText->rectTransform().setPivot(Vec2(0.5f));
    cc.levelNameText->setShadowOffset(3);
    if (auto* zoom = cc.levelNameText->gameObject().addComponent<ZoomingText>()) {
        zoom->me = cc.levelNameText;
        zoom->speed = 0.03f;  // about a second to full size
    }

    // Top left: timer, moves and the artifact.
    Image* top = image(s, "LevelPanel", safe, Vec2(0, 1), Vec2(16, -14), Vec2(330, 92), kGlass,
                       tex(TextureNames::panel));
    top->setRaycastTarget(false);
    cc.timerText =
        label(s, "TimerText", &top->gameObject(), Vec2(0, 1), Vec2(16, -10), Vec2(180, 36), "00:00.000", 28);
    cc.movesIcon = image(s, "MovesIcon", &top->gameObject(), Vec2(0, 1), Vec2(16, -52), Vec2(30, 30),
                         Color::white(), GameGlobals::goldIconTexture);
    cc.movesCountText =
        label(s, "MovesText", &top->gameObject(), Vec2(0, 1), Vec2(54, -50), Vec2(100, 34), "0", 26);
    cc.artifactIcon = image(s, "ArtifactIcon", &top->gameObject(), Vec2(0, 1), Vec2(270, -24), Vec2(44, 44),
                            Color(1, 1, 1, 0.4f), tex(TextureNames::artifact));

    // Top right: the medal thresholds.
    Image* medals = image(s, "MedalPanel", safe, Vec2(1, 1), Vec2(-16, -14), Vec2(250, 128), kGlass,
                          tex(TextureNames::panel));
    medals->setRaycastTarget(false);
    GameObject* m = &medals->gameObject();
    const std::array<const char*, 3> trophies = {"GoldIcon", "SilverIcon", "BronzeIcon"};
    const std::array<const char*, 3> movesIcons = {"GoldMovesIcon", "SilverMovesIcon", "BronzeMovesIcon"};
    const std::array<const char*, 3> trophyTex = {TextureNames::trophyGold, TextureNames::trophySilver,
                                                  TextureNames::trophyBronze};
    const std::array<const char*, 3> movesTex = {TextureNames::movesGold, TextureNames::movesSilver,
                                                 TextureNames::movesBronze};
    std::array<Text*, 3> scoreTexts{}, movesTexts{};
    std::array<Image*, 3> trophyImages{}, movesImages{};
    for (int i = 0; i < 3; ++i) {
        const float y = -12 - 36.0f * float(i);
        trophyImages[i] = image(s, trophies[i], m, Vec2(0, 1), Vec2(12, y), Vec2(30, 30), Color::white(),
                                tex(trophyTex[i]));
        scoreTexts[i] =
            label(s, std::string(trophies[i]) + "Text", m, Vec2(0, 1), Vec2(48, y), Vec2(90, 30), "", 22);
        movesImages[i] = image(s, movesIcons[i], m, Vec2(0, 1), Vec2(140, y), Vec2(30, 30), Color::white(),
                               tex(movesTex[i]));
        movesTexts[i] =
            label(s, std::string(movesIcons[i]) + "Text", m, Vec2(0, 1), Vec2(176, y), Vec2(60, 30), "", 22);
    }
    cc.goldScoreText = scoreTexts[0], cc.silverScoreText = scoreTexts[1], cc.bronzeScoreText = scoreTexts[2];
    cc.goldMovesText = movesTexts[0], cc.silverMovesText = movesTexts[1], cc.bronzeMovesText = movesTexts[2];

    // Bottom: the control panel with the desktop buttons and the two ability slots.
    Image* panel = image(s, "ControlPanel", safe, Vec2(0.5f, 0), Vec2(0, -250), Vec2(620, 96), kGlass,
                         tex(TextureNames::panel));
    panel->rectTransform().setPivot(Vec2(0.5f, 0));
    cc.controlPanel = panel;
    GameObject* p = &panel->gameObject();
    CameraControl* c = &cc;
    // The buttons sit on the panel's middle line, inside it when it is up.
    cc.menuButton = button(s, "MenuButton", p, Vec2(0, 0.5f), Vec2(16, 0), Vec2(120, 72), TextCode::Menu,
                           [c] { c->hideShowMenu(); });
    cc.restartButton = button(s, "RestartButton", p, Vec2(0, 0.5f), Vec2(146, 0), Vec2(120, 72),
                              TextCode::Restart, [c] { c->doRestart(); });
    cc.exitButton = button(s, "ExitButton", p, Vec2(0, 0.5f), Vec2(276, 0), Vec2(120, 72), TextCode::Exit,
                           [c] { c->doExit(); });
    auto slot = [&](const char* name, float x, std::function<void()> fire, GameObject*& button_,
                    Image*& image_, const char* textName) {
        button_ = button(s, name, p, Vec2(0, 0.5f), Vec2(x, 0), Vec2(72, 72), 0, std::move(fire));
        image_ = button_->getComponent<Image>();
        button_->getComponent<GUIButton>()->normalCol = Color::white();
        image_->setColor(Color::white());
        Text* t = label(s, textName, button_, Vec2(0.5f, 0), Vec2(-30, 4), Vec2(60, 24), "", 18,
                        TextAnchor::MiddleCenter);
        return t;
    };
    slot(
        "AbilityA", 440, [c] { c->doUseAbilityA(); }, cc.abilityAButton, cc.abilityA, "AText");
    slot(
        "AbilityB", 526, [c] { c->doUseAbilityB(); }, cc.abilityBButton, cc.abilityB, "BText");

    // Phone buttons: larger, at the screen's edges.
    cc.menuMButton = button(s, "MenuMButton", safe, Vec2(0, 0), Vec2(16, 16), Vec2(150, 100), TextCode::Menu,
                            [c] { c->hideShowMenu(); });
    cc.restartMButton = button(s, "RestartMButton", safe, Vec2(0, 0), Vec2(176, 16), Vec2(150, 100),
                               TextCode::Restart, [c] { c->doRestart(); });
    cc.exitMButton = button(s, "ExitMButton", safe, Vec2(1, 0), Vec2(-16, 16), Vec2(150, 100), TextCode::Exit,
                            [c] { c->doExit(); });
    cc.abilityAMButton = button(s, "AbilityAM", safe, Vec2(1, 0), Vec2(-16, 136), Vec2(110, 110), 0,
                                [c] { c->doUseAbilityA(); });
    cc.abilityAM = cc.abilityAMButton->getComponent<Image>();
    cc.abilityBMButton = button(s, "AbilityBM", safe, Vec2(1, 0), Vec2(-136, 136), Vec2(110, 110), 0,
                                [c] { c->doUseAbilityB(); });
    cc.abilityBM = cc.abilityBMButton->getComponent<Image>();

    // The in-level menu and its backdrop.
    Image* backdrop =
        image(s, "MenuBackground", canvasObj, Vec2(0.5f), Vec2(0), Vec2(4000, 4000), Color(0, 0, 0, 0.55f));
    backdrop->rectTransform().setPivot(Vec2(0.5f));
    backdrop->setRaycastTarget(true);  // the open menu keeps clicks off the level
    cc.menuBackground = &backdrop->gameObject();
    Image* menu =
        image(s, "Menu", canvasObj, Vec2(0.5f), Vec2(0), Vec2(360, 380), kGlass, tex(TextureNames::panel));
    menu->rectTransform().setPivot(Vec2(0.5f));
    cc.menu = &menu->gameObject();
    struct Entry {
        const char* name;
        int text;
        std::function<void()> action;
    };
    const std::array<Entry, 5> entries = {{
        {"Abilities", TextCode::Abilities, [c] { c->goToAbilities(); }},
        {"Marbles", TextCode::Marbles, [c] { c->goToMarbles(); }},
        {"Emblems", TextCode::Emblems, [c] { c->goToEmblems(); }},
        {"Settings", TextCode::Settings, [c] { c->goToSettings(); }},
        {"Resume", TextCode::Resume, [c] { c->hideMenu(); }},
    }};
    for (size_t i = 0; i < entries.size(); ++i)
        button(s, std::string("Menu") + entries[i].name, cc.menu, Vec2(0.5f, 1),
               Vec2(-150, -20 - 70.0f * float(i)), Vec2(300, 60), entries[i].text, entries[i].action);

    // The end-of-level panel.
    // Dark glass as the other panels: the figures stay readable over a bright end piece.
    Image* group =
        image(s, "EL-Group", safe, Vec2(0.5f), Vec2(0), Vec2(520, 330), kGlass, tex(TextureNames::panel));
    group->rectTransform().setPivot(Vec2(0.5f));
    GameObject* g = &group->gameObject();
    auto trophy = image(s, "EL-TrophyIcon", g, Vec2(0.5f, 1), Vec2(-60, -10), Vec2(120, 120), Color::white(),
                        tex(TextureNames::trophyGold));
    auto* lt = trophy->gameObject().addComponent<LevelTrophyIconScript>();
    lt->goldTrophy = tex(TextureNames::trophyGold);
    lt->silverTrophy = tex(TextureNames::trophySilver);
    lt->bronzeTrophy = tex(TextureNames::trophyBronze);
    image(s, "EL-MovesIcon", g, Vec2(0, 1), Vec2(30, -150), Vec2(40, 40), Color::white(),
          tex(TextureNames::movesGold));
    label(s, "EL-MovesText", g, Vec2(0, 1), Vec2(80, -150), Vec2(120, 40), "", 30);
    badge(s, "EL-MovesBest", g, Vec2(0, 1), Vec2(200, -150), Vec2(40, 40), kGold, tex(TextureNames::starOn),
          15);
    image(s, "EL-TimeIcon", g, Vec2(0, 1), Vec2(270, -150), Vec2(40, 40), Color::white(),
          tex(TextureNames::starOff));
    label(s, "EL-TimeText", g, Vec2(0, 1), Vec2(316, -150), Vec2(160, 40), "", 30);
    badge(s, "EL-TimeBest", g, Vec2(0, 1), Vec2(470, -150), Vec2(40, 40), kGold, tex(TextureNames::starOn),
          15);
    image(s, "EL-ShardsIcon", g, Vec2(0, 1), Vec2(30, -210), Vec2(40, 40), Color::white(),
          tex(TextureNames::shard));
    label(s, "EL-ShardsText", g, Vec2(0, 1), Vec2(80, -210), Vec2(200, 40), "", 30);
    label(s, "EL-LevelShardsText", g, Vec2(0, 1), Vec2(290, -210), Vec2(200, 40), "", 30,
          TextAnchor::MiddleLeft, kGold);
    label(s, "EL-ExtraShardsText", g, Vec2(0, 1), Vec2(290, -260), Vec2(200, 40), "", 26,
          TextAnchor::MiddleLeft, Color(0.5f, 1, 1, 1));
    badge(s, "EL-ExtraShards", g, Vec2(0, 1), Vec2(240, -260), Vec2(40, 40), Color(0.5f, 1, 1, 1),
          tex(TextureNames::shard), 4);
    label(s, "EL-ChallengeSuccessCaption", g, Vec2(0.5f, 0), Vec2(-100, 10), Vec2(200, 40), "", 26);
    badge(s, "EL-ChallengeSuccess", g, Vec2(0.5f, 1), Vec2(-160, -20), Vec2(90, 90), Color(0.4f, 1, 0.5f, 1),
          tex(TextureNames::starOn), 15);
    badge(s, "EL-ChallengeFail", g, Vec2(0.5f, 1), Vec2(70, -20), Vec2(90, 90), Color(1, 0.4f, 0.4f, 1),
          tex(TextureNames::starOff), 15);
    label(s, "EL-UploadText", g, Vec2(0.5f, 0), Vec2(-200, -40), Vec2(400, 30), "", 20,
          TextAnchor::MiddleCenter, Color(1, 0.85f, 0.5f, 1));
    badge(s, "EL-Double", g, Vec2(1, 1), Vec2(-110, -20), Vec2(90, 90), kGold, tex(TextureNames::artifact),
          15);

    // Notification and hint panels, sliding in from the sides.
    Image* note = image(s, "Notification", safe, Vec2(1, 1), Vec2(0, -160), Vec2(420, 110), kGlass,
                        tex(TextureNames::panel));
    label(s, "Title", &note->gameObject(), Vec2(0, 1), Vec2(16, -8), Vec2(390, 34), "", 24,
          TextAnchor::UpperLeft, kGold);
    label(s, "Description", &note->gameObject(), Vec2(0, 1), Vec2(16, -44), Vec2(390, 60), "", 20,
          TextAnchor::UpperLeft);
    // The slide keeps x from the safe area's centre (its right edge plus the
    // offsets), so the panel hangs from the centre by its left side.
    rect(&note->gameObject(), Vec2(0.5f, 1), Vec2(0, 1), Vec2(0, -160), Vec2(420, 110));
    auto* np = note->gameObject().addComponent<Notification>();
    np->offPositionX = 40, np->onPositionX = -440;
    np->safeArea = safe;
    Image* hint =
        image(s, "Hint", safe, Vec2(0, 0.5f), Vec2(0, 0), Vec2(460, 150), kGlass, tex(TextureNames::panel));
    label(s, "Title", &hint->gameObject(), Vec2(0, 1), Vec2(16, -8), Vec2(430, 34), "", 24,
          TextAnchor::UpperLeft, Color(0.6f, 0.9f, 1, 1));
    label(s, "Description", &hint->gameObject(), Vec2(0, 1), Vec2(16, -44), Vec2(430, 100), "", 20,
          TextAnchor::UpperLeft);
    // As the notification: x from the safe area's centre (its left edge plus the offsets).
    rect(&hint->gameObject(), Vec2(0.5f), Vec2(0, 0.5f), Vec2(0), Vec2(460, 150));
    auto* hp = hint->gameObject().addComponent<HintScript>();
    hp->offPositionX = -480, hp->onPositionX = 20;
    hp->safeArea = safe;

    // Ability pictures, the empty slot last.
    for (int i = 0; i < 10; ++i)
        cc.abilityTextures[size_t(i)] = tex(ResourceCatalog::ability(i == 9 ? -1 : i));
}

}  // namespace

namespace LevelScene {

LevelTableRow row(int levelIndex) { return tableRow(levelIndex); }

bool buildPieces(Scene& s, const std::string& text, const std::string& what) {
    std::vector<LevelFault> faults;
    BuiltLevel built = LevelBuilder::build(s, text, BuildOptions{}, &faults);
    for (const LevelFault& f : faults) Log::error(what + ": " + f.message());
    if (!faults.empty()) return false;
    GameObject* art = s.instantiate("Artefatto");
    if (!art) return true;
    art->setName("Artefatto");
    PlayPieces::rigArtifact(*art);
    if (built.artifactPosition)
        art->setPosition(*built.artifactPosition);
    else
        s.destroy(art);  // a level without an artifact line has none
    return true;
}

CameraControl* buildTemplate(Scene& s, const LevelTableRow& r, bool challenge) {
    GameObject* camObj = s.createObject("Main Camera");
    camObj->setTag("MainCamera");
    auto* cam = camObj->addComponent<Camera>();
    cam->setFieldOfView(55);
    camObj->addComponent<Backdrop>(Backdrop::Look{});
    camObj->addComponent<FadeCameraScript>();  // from black at the start, to black at the end
    auto* cc = camObj->addComponent<CameraControl>();
    ElementPieces::rigCamera(*camObj);
    cc->challengeLevel = challenge;
    cc->distanceFromTarget = r.cameraDistance;
    cc->heightAboveGround = r.cameraHeight;
    cc->headingAngle = r.cameraHeading;
    cc->gravityAttenuationVector = r.gravityAttenuation;
    cc->brakeVelocity = r.brakeVelocity;
    cc->brakeAngularVelocity = r.brakeAngularVelocity;
    buildWorld(s, *cc);
    buildInterface(s, *cc);
    if (GameObject* ghost = s.findRoot("MarbleGhost", true))
        if (auto* g = ghost->getComponent<MarbleGhost>()) {
            g->brakeVelocity = r.brakeVelocity;
            g->brakeAngularVelocity = r.brakeAngularVelocity;
        }
    return cc;
}

void addFallVolume(Scene& s) {
    Vec3 mn(1e9f), mx(-1e9f);
    bool any = false;
    for (GameObject* o : s.allObjects()) {
        if (!o->compareTag("HideObject") && !o->compareTag("Start")) continue;
        mn = glm::min(mn, o->position());
        mx = glm::max(mx, o->position());
        any = true;
    }
    if (!any) return;
    // Deep and wide: a marble falling fast cannot pass it within one step, and
    // it stays clear of the start piston 7 units under the start piece.
    GameObject* fall = s.createObject("ResetTrigger");
    const Vec3 size(mx.x - mn.x + 400, 40, mx.z - mn.z + 400);
    fall->setPosition(Vec3((mn.x + mx.x) * 0.5f, mn.y - 12 - size.y * 0.5f, (mn.z + mx.z) * 0.5f));
    auto* c = fall->addComponent<BoxCollider>();
    c->setSize(size);
    c->setTrigger(true);
    fall->addComponent<ResetTriggerScript>();
}

void buildTrack(Scene& s, int levelNumber) {
    // Opened by name with no boot scene in the game (a tool, a scripted run):
    // the level plays on fresh progress instead of sending the player away.
    if (!TavoLocalize::initialized && !SceneManager::hasScene("Intro")) SolutionPlayer::prepareRun();
    // The level texts and piece templates, should no scene before have made them.
    if (TavoLevels::SDF.empty()) TavoLevels::loadAll();
    PieceTemplates::registerAll();
    buildTemplate(s, row(levelNumber - 1), false);
    std::string text;
    for (const std::string& line : TavoLevels::lines(levelNumber - 1)) text += line + "\n";
    buildPieces(s, text, GameGlobals::levelSceneName(levelNumber));
    addFallVolume(s);
    ElementPieces::dressTrack(s, levelNumber);
}

void buildChallenge(Scene& s) {
    buildTemplate(s, row(-1), true);
    // The challenge scene's own artifact; the builder moves it to the text's place.
    GameObject* art = s.instantiate("Artefatto");
    if (!art) art = s.createObject("Artefatto");
    art->setName("Artefatto");
    PlayPieces::rigArtifact(*art);
}

void registerScenes() {
    PieceTemplates::registerAll();
    ElementPieces::join();
    static bool joined = false;
    if (!joined) {
        joined = true;
        PieceTemplates::extend("Start", PlayPieces::rigStart);
        PieceTemplates::extend("End", PlayPieces::rigEnd);
        PieceTemplates::extend("Shard", PlayPieces::rigShard);
        PieceTemplates::extend(PieceKinds::kArtifact, PlayPieces::rigArtifact);
        // A shard's value travels between its line and its pickup.
        PieceFieldBindings::Binding shard;
        shard.apply = [](GameObject& piece, const PieceExtras& extras) {
            if (auto* f = std::get_if<ShardFields>(&extras))
                if (auto* p = piece.getComponentInChildren<ShardsPickableObject>(true))
                    p->shardValue = f->shardValue;
        };
        shard.read = [](const GameObject& piece) -> std::optional<PieceExtras> {
            if (auto* p = piece.getComponentInChildren<ShardsPickableObject>(true))
                return ShardFields{p->shardValue};
            return std::nullopt;
        };
        PieceFieldBindings::bind(PieceKinds::Extras::Shard, shard);
    }
    for (int n = 1; n <= 100; ++n)
        SceneManager::registerScene(GameGlobals::levelSceneName(n), [n](Scene& s) { buildTrack(s, n); });
    SceneManager::registerScene("Challenge", buildChallenge);
}

}  // namespace LevelScene
