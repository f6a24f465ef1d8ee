/*
 * Runs the screen where the player steps along a row of marbles, reads each one's stars and price,
 * and buys or equips it. The scene builder at the end creates the row, the light and the panel and
 * hands the script its references to them. Stepping changes currentTarget, after which the panel,
 * the camera target and the buttons are refreshed from it, while fixedUpdate glides the camera
 * over. The main button equips an owned marble at once; otherwise it opens a question whose answer
 * returns through alertCallBack, where Shop makes the purchase. currentTarget is the marble on
 * view and GameGlobals::marbleSelected the one in use, so the two may differ.
 */
#include "online/MarbleSelectionCamera.h"

#include <algorithm>

#include "frontend/AlertDialog.h"
#include "frontend/Currency.h"
#include "frontend/GUIButton.h"
#include "frontend/KeyFocus.h"
#include "frontend/MarbleLook.h"
#include "frontend/MenuStage.h"
#include "frontend/UiKit.h"
#include "online/MenuCommon.h"
#include "platform/assets/Material.h"
#include "platform/assets/Primitives.h"
#include "platform/assets/Resources.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/render/Backdrop.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progress/GameGlobals.h"
#include "progress/MarbleCollection.h"
#include "progress/ResourceCatalog.h"
#include "progress/TavoLocalize.h"
#include "progress/TextCodes.h"

namespace {
// The last valid index. The clamps and the step limits below use it to keep currentTarget within
// 0..kLast.
constexpr int kLast = MarbleCollection::marbleCount - 1;
// Distance between neighbours along x: marble 3 stands at x = 15.
constexpr float kSpacing = 5;
// A reference that resolves to nothing is skipped, so callers need not check their labels first.
void put(const ObjectRef<Text>& t, const std::string& s) {
    if (Text* x = t.get()) x->setText(s);
}
}  // namespace

// Star i is lit when i < value, so 3 lights stars 0, 1 and 2, and 7 is clamped to 5. The two
// textures are static: loaded on the first call and shared by every row.
void StarRow::setValue(int val) {
    value = std::clamp(val, 0, 5);
    static const auto on = Resources::loadTexture(TextureNames::starOn);
    static const auto off = Resources::loadTexture(TextureNames::starOff);
    for (int i = 0; i < 5; ++i)
        if (Image* s = stars[i].get()) s->setTexture(i < value ? on : off);
}

// The leading :: is needed: without it the name would resolve to this member, which would call
// itself without end.
void MarbleSelectionCameraScript::setAsCurrency(Text* txt, long long val) { ::setAsCurrency(txt, val); }

// With no dialog attached this is false, so input is not held back.
bool MarbleSelectionCameraScript::dialogShown() const { return alertDialog && alertDialog->alertOn; }

void MarbleSelectionCameraScript::start() {
    // When startMenu returns false, nothing below is set up: neither the dialog callback nor the
    // key handling.
    if (!startMenu(SceneFlow::bootHasRun(), "Intro")) return;
    // The view opens on the marble in use. The clamp keeps an index outside the collection from
    // pointing past the row.
    currentTarget = std::clamp(GameGlobals::marbleSelected, 0, kLast);
    updateInfo();
    // Also sets cameraTargetPosition through adjustTarget, so it has to run before the camera is
    // placed there.
    adjustSelected();
    // The camera starts where it will look, not on its way there.
    gameObject().setPosition(cameraTargetPosition);
    updateButtons();
    if (alertDialog) {
        // It hides itself when it starts (hiding it here, before that, would
        // leave its start to hide the first question asked).
        alertDialog->alertCallback = [this](int sel) { alertCallBack(sel); };
    }
    if (alertDialogImage) alertDialogImage->setEnabled(false);
    // Left and right step through the marbles instead of moving between buttons; dx gives the
    // direction, and a dx of 0 does nothing. The blocked test is asked through a lambda, so it
    // follows the dialog's current state.
    if (focus) {
        focus->blocked = [this] { return dialogShown(); };
        focus->arrowsMove = false;
        focus->onEdge = [this](int dx, int) {
            if (dx < 0) prevMarble();
            if (dx > 0) nextMarble();
        };
    }
}

// The arrows go inactive at the two ends of the row. The select button disappears only when the
// marble on view is both owned and already in use, as there is nothing left to do with it.
void MarbleSelectionCameraScript::updateButtons() {
    if (prevButton) prevButton->makeActive(currentTarget > 0, true);
    if (nextButton) nextButton->makeActive(currentTarget < kLast, true);
    const marbleData* m = MarbleCollection::get(currentTarget);
    const bool hide = m && m->purchased && GameGlobals::marbleSelected == currentTarget;
    if (selectButton) selectButton->gameObject().setActive(!hide);
}

// Fills the panel from the marble on view; if the collection returns null, the old contents stay.
// An owned marble shows no price and the Use caption, any other its price and Buy.
void MarbleSelectionCameraScript::updateInfo() {
    const marbleData* m = MarbleCollection::get(currentTarget);
    if (!m) return;
    put(BallName, m->name);
    if (m->purchased) {
        put(PriceInfo, "");
        put(BSLabel, TavoLocalize::get(TextCode::Use));
    } else {
        setAsCurrency(PriceInfo.get(), m->price);
        put(BSLabel, TavoLocalize::get(TextCode::Buy));
    }
    if (SpeedInfo) SpeedInfo->setValue(m->maxSpeed);
    if (BrakeInfo) BrakeInfo->setValue(m->brake);
    if (BounceInfo) BounceInfo->setValue(m->bounce);
    put(MarbleDesc, m->desc);
    setAsCurrency(CashInfo.get(), GameGlobals::playerCash);
    // Clears a shortage message left from the previous marble. Anything written to infoText before
    // a call to updateInfo is therefore lost.
    put(infoText, "");
}

// Finds the marble by the object name the scene builder gave it, so the two spellings must match.
// If it is not found, the previous target is kept. The offset is subtracted, so it points from the
// camera to the marble.
void MarbleSelectionCameraScript::adjustTarget() {
    GameObject* m = scene().find("Marble" + std::to_string(currentTarget));
    if (!m) return;
    selectedMarblePosition = m->position();
    cameraTargetPosition = selectedMarblePosition - camOffsetVector;
}

// The spot light marks the marble in use, not the one on view, which is why stepping calls only
// adjustTarget. With marble 2 in use, at x = 10, the light goes to (10, 10, -4).
void MarbleSelectionCameraScript::adjustSelected() {
    adjustTarget();
    GameObject* m =
        scene().find("Marble" + std::to_string(std::clamp(GameGlobals::marbleSelected, 0, kLast)));
    if (!m || !spotLight) return;
    spotLight->gameObject().setPosition(m->position() + Vec3(0, 10, -4));
    // Aimed after the move, because the direction depends on where the light stands.
    spotLight->gameObject().lookAt(m->position());
}

// Covers a fixed fraction of the remaining distance each step, so the camera slows as it arrives:
// at 0.1 and 5 units away it moves 0.5, then 0.45. The clamp prevents overshooting above 1 and
// drifting away below 0.
void MarbleSelectionCameraScript::fixedUpdate() {
    const Vec3 p = gameObject().position();
    gameObject().setPosition(p + (cameraTargetPosition - p) * std::clamp(camMotionSpeed, 0.0f, 1.0f));
}

void MarbleSelectionCameraScript::update() {
    // While the question is open, swipes, back and Enter are all left alone here.
    if (dialogShown()) return;
    // Swiping right brings the previous marble, as if the row were dragged along with the finger.
    if (auto s = swipe.update()) {
        if (*s == Swipe::Right) prevMarble();
        if (*s == Swipe::Left) nextMarble();
    }
    // Enter is the select button's unless the keys reached another one.
    if (backPressed())
        doBack();
    else if (selectButton && selectButton->gameObject().activeInHierarchy() && enterPressed())
        doBuyOrEquip();
}

// Stops at the last marble rather than wrapping round. The index changes first because the three
// refreshes read it.
void MarbleSelectionCameraScript::nextMarble() {
    if (currentTarget >= kLast) return;
    ++currentTarget;
    updateInfo();
    adjustTarget();
    updateButtons();
}

void MarbleSelectionCameraScript::prevMarble() {
    if (currentTarget <= 0) return;
    --currentTarget;
    updateInfo();
    adjustTarget();
    updateButtons();
}

// Shared by the select button and Enter. The dialog check keeps a second press from replacing the
// question already open.
void MarbleSelectionCameraScript::doBuyOrEquip() {
    if (dialogShown()) return;
    const marbleData* m = MarbleCollection::get(currentTarget);
    if (!m) return;
    if (m->purchased) {
        // Set before the two calls below, which read it to move the light and hide the button.
        GameGlobals::marbleSelected = currentTarget;
        adjustSelected();
        updateButtons();
        Shop::uploadRecord();
        playEffect(installSound.get());
        return;
    }
    // A balance equal to the price passes. This is only an early check; Shop::buyMarble decides
    // again when the answer arrives.
    if (GameGlobals::playerCash < m->price) {
        playEffect(errorSound.get());
        put(infoText, TavoLocalize::get(TextCode::NotEnoughShards));
        return;
    }
    if (alertDialogImage) alertDialogImage->setEnabled(true);
    // Remembers which marble was asked about, so the answer applies to that one and not to
    // whatever currentTarget holds by then.
    offered_ = currentTarget;
    if (alertDialog)
        alertDialog->showAlert(TavoLocalize::get(65),
                               TavoLocalize::get(66) + " " + m->name + " " + TavoLocalize::get(67) + " " +
                                   std::to_string(m->price) + " " + TavoLocalize::get(68),
                               Resources::loadTexture(ResourceCatalog::marbleScreenshot(currentTarget)));
}

// Only an answer of 1 buys. The dialog and its image are hidden whatever the answer.
void MarbleSelectionCameraScript::alertCallBack(int selection) {
    if (alertDialog) alertDialog->hideAlert();
    if (alertDialogImage) alertDialogImage->setEnabled(false);
    const int k = offered_;
    // Cleared before the purchase, so a repeated answer finds -1 and stops at the next check.
    offered_ = -1;
    if (selection != 1 || k < 0) return;
    const Shop::Outcome got = Shop::buyMarble(k);
    if (got != Shop::Outcome::Bought) {
        // The balance changed under the question (or it was answered twice): nothing is taken.
        if (got == Shop::Outcome::TooFewShards) {
            playEffect(errorSound.get());
            put(infoText, TavoLocalize::get(TextCode::NotEnoughShards));
        }
        return;
    }
    playEffect(purchaseSound.get());
    setAsCurrency(CashInfo.get(), GameGlobals::playerCash);
    // A marble just bought is put to use straight away. This comes before the refreshes, which
    // depend on it.
    GameGlobals::marbleSelected = k;
    adjustSelected();
    updateInfo();
    updateButtons();
    Shop::uploadRecord();
}

void MarbleSelectionCameraScript::doBack() { startPreviousTrack(); }

void MarbleSelectionCameraScript::startPreviousTrack() { loadScene(MenuFlow::backTarget()); }

// ---- the scene -----------------------------------------------------------------

void buildMarbleSelectionScene(Scene& s) {
    using namespace UiKit;
    GameObject* camObj = s.createObject("Main Camera");
    camObj->setTag("MainCamera");
    Camera* cam = camObj->addComponent<Camera>();
    cam->setFieldOfView(45);
    cam->setFarClipPlane(2000);
    camObj->addComponent<Backdrop>(Backdrop::Look{});
    auto* ms = camObj->addComponent<MarbleSelectionCameraScript>();
    // Looking along the row's depth, a little down, the marble left of the panel.
    camObj->setEulerAngles(Vec3(8, 0, 0));

    addMenuSun(s, Color(0.16f, 0.18f, 0.26f, 1), 0.55f, Color::white());
    GameObject* spot = s.createObject("SpotLight");
    Light* sl = spot->addComponent<Light>(Light::Type::Spot);
    sl->setColor(Color(1.0f, 0.92f, 0.7f, 1));
    sl->setIntensity(4.0f);
    sl->setRange(25);
    sl->setSpotAngle(30);
    ms->spotLight = sl;

    // Both materials are created once and shared by all pedestals, so changing one alters the
    // whole row.
    auto deck = Material::create("PedestalDeck", Color(0.3f, 0.34f, 0.46f, 1));
    deck->setGlossiness(0.7f);
    auto glow = Material::create("PedestalRing", Color(0.3f, 0.85f, 1.0f, 1));
    glow->setEmission(Color(0.25f, 0.7f, 1.0f, 1));
    for (int i = 0; i < MarbleCollection::marbleCount; ++i) {
        const Vec3 at(float(i) * kSpacing, 0, 0);
        GameObject* ped = s.createObject("Pedestal" + std::to_string(i));
        ped->setPosition(at + Vec3(0, -0.95f, 0));
        ped->addComponent<MeshRenderer>(Primitives::cylinder(1.3f, 0.3f, 40), deck);
        // The ring is a child of its pedestal: 0.16 above the centre at -0.95 puts it at y =
        // -0.79.
        GameObject* ring = s.createObject("PedestalRing" + std::to_string(i), ped);
        ring->setLocalPosition(Vec3(0, 0.16f, 0));
        ring->addComponent<MeshRenderer>(Primitives::torus(1.3f, 0.04f), glow);
        // This name is the key adjustTarget and adjustSelected search for.
        GameObject* m = s.createObject("Marble" + std::to_string(i));
        m->setPosition(at);
        m->setLocalScale(Vec3(1.4f));
        m->addComponent<MarbleDisplay>()->setMarbleType(i);
    }

    Root ui = makeRoot(s);
    auto* focus = ui.canvas->addComponent<KeyFocus>();
    ms->focus = focus;
    const float row = rowHeight();
    localLabel(ui.safe, "TitleText", Place{{0, 1}, {0, 1}, {44, -26}, {600, 64}},
               TextCode::MarbleSelectionTitle, 48, TextAnchor::MiddleLeft);

    Image* p = panel(ui.safe, "InfoPanel", Place{{1, 0.5f}, {1, 0.5f}, {-30, 0}, {430, 560}});
    GameObject* pg = &p->gameObject();
    ms->BallName = label(pg, "BallName", Place{{0.5f, 1}, {0.5f, 1}, {0, -18}, {390, 52}}, "", 36,
                         TextAnchor::MiddleCenter, Palette::gold);
    ms->MarbleDesc = label(pg, "MarbleDesc", Place{{0.5f, 1}, {0.5f, 1}, {0, -70}, {390, 30}}, "", 18,
                           TextAnchor::MiddleCenter, Palette::dim);
    // The order speed, brake, bounce is shared by both arrays and by the choice that ends the
    // loop; change all three together.
    const int codes[3] = {TextCode::Speed, TextCode::Brake, TextCode::Bounce};
    const char* names[3] = {"SpeedInfo", "BrakeInfo", "BounceInfo"};
    for (int r = 0; r < 3; ++r) {
        // Rows go down in steps of 50: -112, -162, -212.
        const float y = -112 - float(r) * 50;
        localLabel(pg, std::string(names[r]) + "Label", Place{{0, 1}, {0, 1}, {24, y}, {150, 40}}, codes[r],
                   22, TextAnchor::MiddleLeft, Palette::dim);
        GameObject* row5 = box(pg, names[r], Place{{0, 1}, {0, 1}, {180, y}, {220, 40}});
        auto* stars = row5->addComponent<StarRow>();
        // Stars are 38 wide and 44 apart, so the fifth ends at 4 * 44 + 38 = 214, inside the 220
        // box.
        for (int k = 0; k < 5; ++k)
            stars->stars[k] = icon(row5, std::string(names[r]) + std::to_string(k),
                                   Place{{0, 0.5f}, {0, 0.5f}, {float(k) * 44, 0}, {38, 38}}, nullptr);
        (r == 0 ? ms->SpeedInfo : r == 1 ? ms->BrakeInfo : ms->BounceInfo) = stars;
    }
    localLabel(pg, "PriceLabel", Place{{0, 1}, {0, 1}, {24, -272}, {150, 40}}, TextCode::Price, 22,
               TextAnchor::MiddleLeft, Palette::dim);
    icon(pg, "PriceIcon", Place{{0, 1}, {0, 1}, {180, -276}, {32, 32}}, gemIcon());
    ms->PriceInfo = label(pg, "PriceInfo", Place{{0, 1}, {0, 1}, {220, -272}, {190, 40}}, "", 26,
                          TextAnchor::MiddleLeft, Palette::accent);
    ms->infoText = label(pg, "infoText", Place{{0.5f, 1}, {0.5f, 1}, {0, -322}, {390, 34}}, "", 20,
                         TextAnchor::MiddleCenter, Palette::warning);
    GUIButton* select = button(pg, "selectButton", Place{{0.5f, 1}, {0.5f, 1}, {0, -366}, {300, row}},
                               TextCode::Buy, Style::Primary, [ms](int) { ms->doBuyOrEquip(); });
    ms->selectButton = select;
    // Taken before the next line clears textObject. updateInfo then switches this caption between
    // Buy and Use.
    ms->BSLabel = select->textObject.get();
    select->textObject = nullptr;  // the screen sets its caption
    Image* cashBox =
        panel(pg, "CashBox", Place{{0.5f, 0}, {0.5f, 0}, {0, 20}, {390, 60}}, Palette::glassLight);
    icon(&cashBox->gameObject(), "CashIcon", Place{{0, 0.5f}, {0, 0.5f}, {16, 0}, {34, 34}}, gemIcon());
    ms->CashInfo = label(&cashBox->gameObject(), "CashInfo", Place{{0, 0.5f}, {0, 0.5f}, {60, 0}, {310, 44}},
                         "", 28, TextAnchor::MiddleLeft, Palette::accent);

    const float a = row * 1.3f;
    GUIButton* prev =
        arrowButton(ui.safe, "prevButton", {0, 0.5f}, {60, 0}, a, false, [ms](int) { ms->prevMarble(); });
    // The panel reaches 30 + 430 = 460 in from the right edge, so -500 keeps this arrow beside it.
    GUIButton* next =
        arrowButton(ui.safe, "nextButton", {1, 0.5f}, {-500, 0}, a, true, [ms](int) { ms->nextMarble(); });
    ms->prevButton = prev;
    ms->nextButton = next;
    GUIButton* back = button(ui.safe, "BackButton", Place{{0, 0}, {0, 0}, {36, 30}, {220, row}},
                             TextCode::Back, Style::Quiet, [ms](int) { ms->doBack(); });
    // Previous, select and next share the first row of the key grid, with back alone on the
    // second.
    focus->add(prev, 0, 0);
    focus->add(select, 0, 1);
    focus->add(next, 0, 2);
    focus->add(back, 1, 0);

    ConfirmDialog dlg = makeConfirmDialog(s, "alertDialog");
    ms->alertDialog = dlg.dialog;
    ms->alertDialogImage = dlg.holder;
    ms->purchaseSound = menuSound(camObj, SoundNames::purchase);
    ms->errorSound = menuSound(camObj, SoundNames::error);
    ms->installSound = menuSound(camObj, SoundNames::install);
}
