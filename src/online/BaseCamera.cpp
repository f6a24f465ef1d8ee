/*
 * Runs the menu hub. buildBaseScene() lays out the stage, the two ability models and the panels,
 * and stores references to them in a BaseCamera on the camera. When that component starts, it
 * copies the player's marble, abilities and balance from GameGlobals onto those objects. After
 * that it only reacts: each menu button, and the back key polled in update(), ends in a scene
 * load.
 */
#include "online/BaseCamera.h"

#include "frontend/Currency.h"
#include "frontend/GUIButton.h"
#include "frontend/KeyFocus.h"
#include "frontend/MarbleLook.h"
#include "frontend/MenuStage.h"
#include "frontend/UiKit.h"
#include "online/MenuCommon.h"
#include "platform/assets/Primitives.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progress/GameGlobals.h"
#include "progress/TextCodes.h"

void BaseCamera::setAsCurrency(Text* txt, long long val) { ::setAsCurrency(txt, val); }

void BaseCamera::start() {
    // The hub sends a lost run to the title, which sends it on to the boot.
    if (!startMenu(SceneFlow::bootHasRun(), "Title")) return;
    if (marble) marble->setMarbleType(GameGlobals::marbleSelected);
    setAsCurrency(playerCash.get(), GameGlobals::playerCash);
    // Slots 0 to 8 pick their own material and anything else falls back to the empty one at 9, so
    // slot 4 gives entry 4 and -1 gives entry 9. The range test comes before the cast to size_t,
    // which would turn a negative slot into a huge index.
    const auto pick = [&](int slot) { return abilityMaterials[slot >= 0 && slot < 9 ? size_t(slot) : 9]; };
    if (abilityA) abilityA->setSharedMaterial(pick(GameGlobals::abilityA));
    if (abilityB) abilityB->setSharedMaterial(pick(GameGlobals::abilityB));
}

void BaseCamera::update() {
    if (backPressed()) doBack();
}

// The marble, ability and emblem screens load whatever scene SceneFlow::accountNeeded() returns
// for their name, while settings, credits and title are loaded directly.
void BaseCamera::doMarbles() { loadScene(SceneFlow::accountNeeded("MarbleSelection")); }
void BaseCamera::doAbilities() { loadScene(SceneFlow::accountNeeded("Abilities")); }
void BaseCamera::doEmblems() { loadScene(SceneFlow::accountNeeded("Emblems")); }
void BaseCamera::doSettings() { loadScene("Settings"); }
void BaseCamera::doCredits() { loadScene("Credits"); }
void BaseCamera::doBack() { loadScene("Title"); }

namespace {
// The ability models turn slowly over the marble.
class Spin : public Component {
public:
    float speed = 50;
    // The angle is computed from the clock rather than added up per frame, so the frame rate does
    // not change the speed and the two models, at 50 and -50, stay mirrored.
    void update() override { gameObject().setLocalEulerAngles(Vec3(20, float(Time::time()) * speed, 45)); }

protected:
};
}  // namespace

void buildBaseScene(Scene& s) {
    using namespace UiKit;
    MenuStage stage = buildMenuStage(s);
    auto* base = stage.camera->addComponent<BaseCamera>();
    base->target = stage.target;
    base->marble = stage.marble;
    base->distanceFromTarget = 7;
    base->heightAboveGround = 1.8f;
    base->headingAngle = -1.57f;
    base->orbitingAngleDelta = 0.0015f;
    // Must be filled before the loop below, which gives both models the empty-slot material until
    // start() picks the real ones.
    base->abilityMaterials = abilityModelMaterials();
    for (int side = 0; side < 2; ++side) {
        GameObject* m = s.createObject(side == 0 ? "AbilityAModel" : "AbilityBModel", stage.target);
        m->setLocalPosition(Vec3(side == 0 ? -1.3f : 1.3f, 1.0f, 0.2f));
        m->setLocalScale(Vec3(0.45f));
        auto* r = m->addComponent<MeshRenderer>(Primitives::box(), base->abilityMaterials[9]);
        m->addComponent<Spin>()->speed = side == 0 ? 50.0f : -50.0f;
        (side == 0 ? base->abilityA : base->abilityB) = r;
    }

    Root ui = makeRoot(s);
    auto* focus = ui.canvas->addComponent<KeyFocus>();
    base->focus = focus;
    const float row = rowHeight();
    const float gap = row * 0.2f;
    localLabel(ui.safe, "TitleText", Place{{0, 1}, {0, 1}, {44, -26}, {480, 70}}, TextCode::Base, 56,
               TextAnchor::MiddleLeft, Palette::text);
    // The height allows for six buttons, so the 6 has to follow the number of add() calls below.
    Image* menu =
        panel(ui.safe, "MenuPanel", Place{{0, 0.5f}, {0, 0.5f}, {36, -20}, {320, 6 * (row + gap) + 22}});
    float y = -16;
    int r = 0;
    // Each call places a button at y, then moves y down and r on, so the order of the calls is
    // both the order on screen and the order for the keys. The callback copies base and fn because
    // it outlives this function.
    const auto add = [&](const char* name, int code, Style style, void (BaseCamera::*fn)()) {
        GUIButton* b = button(&menu->gameObject(), name, Place{{0.5f, 1}, {0.5f, 1}, {0, y}, {288, row}},
                              code, style, [base, fn](int) { (base->*fn)(); });
        focus->add(b, r++, 0);
        y -= row + gap;
    };
    add("MarblesButton", TextCode::Marbles, Style::Primary, &BaseCamera::doMarbles);
    add("AbilitiesButton", TextCode::Abilities, Style::Normal, &BaseCamera::doAbilities);
    add("EmblemsButton", TextCode::Emblems, Style::Normal, &BaseCamera::doEmblems);
    add("SettingsButton", TextCode::Settings, Style::Normal, &BaseCamera::doSettings);
    add("CreditsButton", TextCode::Credits, Style::Normal, &BaseCamera::doCredits);
    add("BackButton", TextCode::Back, Style::Quiet, &BaseCamera::doBack);

    Image* cash = panel(ui.safe, "CashPanel", Place{{1, 1}, {1, 1}, {-30, -26}, {330, 70}});
    icon(&cash->gameObject(), "CashIcon", Place{{0, 0.5f}, {0, 0.5f}, {18, 0}, {38, 38}}, gemIcon());
    base->playerCash =
        label(&cash->gameObject(), "playerCash", Place{{0, 0.5f}, {0, 0.5f}, {66, 0}, {250, 44}}, "", 30,
              TextAnchor::MiddleLeft, Palette::accent);
}
