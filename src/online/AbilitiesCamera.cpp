/*
 * Builds and runs the ability shop. buildAbilitiesScene() makes the stage, the widgets and the
 * slot models and hands them to the camera component, whose start() then connects the grid buttons
 * and the dialog. Pressing an owned ability changes a slot at once, while a purchase waits for the
 * dialog's answer, with abilitySelectedIx carrying the choice across. The two slots live in
 * GameGlobals, so every change to them is followed by a redraw from there and an upload of the
 * record.
 */
#include "online/AbilitiesCamera.h"

#include <cmath>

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
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progress/AbilityCollection.h"
#include "progress/GameGlobals.h"
#include "progress/ResourceCatalog.h"
#include "progress/TavoLocalize.h"
#include "progress/TextCodes.h"

namespace {
void put(const ObjectRef<Text>& t, const std::string& s) {
    if (Text* x = t.get()) x->setText(s);
}
// Turns a slot's content into an index for the textures and materials: ability 4 stays 4, while -1
// (empty) and anything else outside 0..8 become 9, the empty look. The arrays are therefore never
// read out of range.
size_t slotIndex(int ability) { return ability >= 0 && ability < 9 ? size_t(ability) : 9; }
}  // namespace

// Lifts the model to `height` above its place at once; update() brings it down from there. A
// restart during a fall simply begins again from the top.
void SlotDrop::restart() {
    started_ = Time::time();
    falling_ = true;
    gameObject().setLocalPosition(rest + Vec3(0, height, 0));
}

void SlotDrop::update() {
    if (!falling_) return;
    // Capped at 1, so that a long frame still ends the fall exactly at `rest` and not below it.
    const float t = std::min(1.0f, float(Time::time() - started_) / duration);
    // Falls faster and faster, tumbling, and stops in its place.
    gameObject().setLocalPosition(rest + Vec3(0, height * (1 - t * t), 0));
    // Halfway (t = 0.5, height 3) the model is 2.25 above its place with an x angle of 200. At t =
    // 1 the angles are 20, 30, 45, the tilt the scene builder gives it, so a landed model looks
    // like one that never fell.
    gameObject().setLocalEulerAngles(Vec3(20 + 360 * (1 - t), 30, 45));
    if (t >= 1) falling_ = false;
}

std::string AbilitiesCamera::gridName(int i) {
    // Whole division gives the row and the remainder the column: i = 5 becomes "Ability23".
    return "Ability" + std::to_string(i / 3 + 1) + std::to_string(i % 3 + 1);
}

// The leading :: picks the free function; without it this method would call itself without end.
void AbilitiesCamera::setAsCurrency(Text* txt, long long val) { ::setAsCurrency(txt, val); }

bool AbilitiesCamera::dialogShown() const { return alertDialog && alertDialog->alertOn; }

void AbilitiesCamera::start() {
    // When startMenu() returns false nothing below is connected, so the buttons keep no callbacks
    // into this screen.
    if (!startMenu(SceneFlow::bootHasRun(), "Intro")) return;
    if (marble) marble->setMarbleType(GameGlobals::marbleSelected);
    setAsCurrency(playerCash.get(), GameGlobals::playerCash);
    for (int i = 0; i < 9; ++i) {
        GUIButton* b = abilityImages[size_t(i)].get();
        if (!b) continue;
        // The grid index doubles as the ability number, so the callbacks can pass it straight to
        // AbilityCollection.
        b->callBackParam = i;
        b->abilityNum = i;
        b->callBackEnter = [this](int p) { buttonCallBackEnter(p); };
        b->callBackExit = [this](int p) { buttonCallBackExit(p); };
        b->callBackSelect = [this](int p) { buttonCallBackSelect(p); };
        updateStatus(i);
    }
    updateAbilities();
    if (alertDialog) {
        // It hides itself when it starts (hiding it here, before that, would
        // leave its start to hide the first question asked).
        alertDialog->alertCallback = [this](int sel) { alertCallBack(sel); };
    }
    // The dialog's backing image is shown only while a question is open: buyOrEquipAbilityNum()
    // enables it and alertCallBack() disables it again.
    if (alertDialogImage) alertDialogImage->setEnabled(false);
    // A function instead of a stored flag, so that whoever asks gets the dialog's state at that
    // moment.
    if (focus) focus->blocked = [this] { return dialogShown(); };
}

void AbilitiesCamera::update() {
    // Back is ignored while a question is open, so the screen cannot leave with a purchase
    // unanswered.
    if (dialogShown()) return;
    if (backPressed()) doBack();
}

// Picture and model of a slot are taken from the same index, which keeps them alike. Call this
// after every change to abilityA or abilityB, since nothing here watches those globals.
void AbilitiesCamera::updateAbilities() {
    const auto show = [&](const ObjectRef<Image>& img, const ObjectRef<MeshRenderer>& model, int ability) {
        if (Image* i = img.get()) i->setTexture(abilitiesTextures[slotIndex(ability)]);
        if (MeshRenderer* m = model.get()) m->setSharedMaterial(modelMaterials[slotIndex(ability)]);
    };
    show(abilityA, abilityAModel, GameGlobals::abilityA);
    show(abilityB, abilityBModel, GameGlobals::abilityB);
}

void AbilitiesCamera::updateStatus(int ix) {
    GUIButton* b = abilityImages[size_t(ix)].get();
    const abilityData* a = AbilityCollection::get(ix);
    if (!b || !a) return;
    // An ability not owned is shown dimmed, with its price.
    b->normalCol = a->purchased ? Color(1, 1, 1, 1) : Color(0.5f, 0.5f, 0.5f, 0.75f);
    b->hilightCol = a->purchased ? Color(1, 1, 1, 1) : Color(0.75f, 0.75f, 0.75f, 0.9f);
    b->updateStatus();
    b->makeActive(b->active, false);
}

// Only the pointer's entry and exit change these two lines; an unknown ability leaves the previous
// text in place.
void AbilitiesCamera::buttonCallBackEnter(int k) {
    if (const abilityData* a = AbilityCollection::get(k)) {
        put(abilityName, a->name);
        put(abilityDesc, a->description);
    }
}

void AbilitiesCamera::buttonCallBackExit(int) {
    put(abilityName, "");
    put(abilityDesc, "");
}

void AbilitiesCamera::buttonCallBackSelect(int k) {
    if (dialogShown()) return;
    buyOrEquipAbilityNum(k);
}

// The renderer and its SlotDrop sit on the same object, so the stored renderer is enough to reach
// the drop.
void AbilitiesCamera::letAbilityAFall() {
    if (abilityAModel)
        if (auto* d = abilityAModel->getComponent<SlotDrop>()) d->restart();
}
void AbilitiesCamera::letAbilityBFall() {
    if (abilityBModel)
        if (auto* d = abilityBModel->getComponent<SlotDrop>()) d->restart();
}

// An owned ability goes into slot A if that is free, otherwise into slot B: with A = 2 and B = -1,
// pressing 5 sets B to 5 and drops B's model. One not owned is only asked about here; the purchase
// itself happens in alertCallBack().
void AbilitiesCamera::buyOrEquipAbilityNum(int k) {
    const abilityData* a = AbilityCollection::get(k);
    if (!a) return;
    // Removes the refusal left by an earlier press, which would otherwise stand beside a press
    // that succeeds.
    put(infoText, "");
    if (a->purchased) {
        // Already in a slot: without this check the same ability could fill both.
        if (GameGlobals::abilityA == k || GameGlobals::abilityB == k) return;
        if (GameGlobals::abilityA < 0) {
            GameGlobals::abilityA = k;
            letAbilityAFall();
        } else if (GameGlobals::abilityB < 0) {
            GameGlobals::abilityB = k;
            letAbilityBFall();
        } else {
            // Both slots are taken. Nothing is replaced; the player has to empty one first, and
            // with no change there is nothing to upload.
            playEffect(errSound.get());
            return;
        }
        updateAbilities();
        Shop::uploadRecord();
        playEffect(installSound.get());
        return;
    }
    // A balance equal to the price is enough, so with 50 shards an ability costing 50 still
    // reaches the question.
    if (GameGlobals::playerCash < a->price) {
        // On a phone a refused press stays silent; the line says why everywhere.
        if (!Input::touchDevice()) playEffect(errSound.get());
        put(infoText, TavoLocalize::get(TextCode::NotEnoughShards));
        return;
    }
    if (alertDialogImage) alertDialogImage->setEnabled(true);
    // Remembers what the question is about, because the dialog's answer brings only the selection.
    // Nothing has been paid at this point.
    abilitySelectedIx = k;
    if (alertDialog)
        alertDialog->showAlert(TavoLocalize::get(340),
                               TavoLocalize::get(69) + " \"" + a->name + "\" " + TavoLocalize::get(48) + " " +
                                   std::to_string(a->price) + " " + TavoLocalize::get(68),
                               abilitiesTextures[size_t(k)]);
}

// Closes the dialog whatever the answer was, then buys only for selection 1. The purchase does not
// equip the ability; that takes another press on its button.
void AbilitiesCamera::alertCallBack(int selection) {
    if (alertDialog) alertDialog->hideAlert();
    if (alertDialogImage) alertDialogImage->setEnabled(false);
    const int k = abilitySelectedIx;
    // Cleared before acting, so an answer that arrives without a new question finds -1 and buys
    // nothing.
    abilitySelectedIx = -1;
    if (selection != 1 || k < 0) return;
    // The outcome of this call decides, not the balance checked before the question. Too few
    // shards puts up the same line as there; other refusals leave the text as it is.
    const Shop::Outcome got = Shop::buyAbility(k);
    if (got != Shop::Outcome::Bought) {
        if (got == Shop::Outcome::TooFewShards) put(infoText, TavoLocalize::get(TextCode::NotEnoughShards));
        return;
    }
    playEffect(purchaseSound.get());
    // The balance and the button are drawn from stored values, so both are refreshed after the
    // purchase: the price leaves the balance and the button loses its dimmed colours.
    setAsCurrency(playerCash.get(), GameGlobals::playerCash);
    Shop::uploadRecord();
    updateStatus(k);
}

// Runs the same steps even for a slot that is already empty, including the drop, the upload and
// the sound.
void AbilitiesCamera::emptySlot(int slot) {
    if (dialogShown()) return;
    // A reference, so that the one assignment below clears the global of the chosen slot.
    int& s = slot == 0 ? GameGlobals::abilityA : GameGlobals::abilityB;
    s = -1;
    if (slot == 0)
        letAbilityAFall();
    else
        letAbilityBFall();
    updateAbilities();
    Shop::uploadRecord();
    playEffect(removeSound.get());
}

void AbilitiesCamera::doBack() { startPreviousTrack(); }
void AbilitiesCamera::startPreviousTrack() { loadScene(MenuFlow::backTarget()); }

// ---- the scene -----------------------------------------------------------------

void buildAbilitiesScene(Scene& s) {
    using namespace UiKit;
    MenuStage stage = buildMenuStage(s, {}, 0, 0);
    auto* ac = stage.camera->addComponent<AbilitiesCamera>();
    ac->target = stage.target;
    ac->marble = stage.marble;
    ac->distanceFromTarget = 8;
    ac->heightAboveGround = 2.2f;
    ac->headingAngle = 1.2f;
    ac->orbitingAngleDelta = 0.0015f;
    // Loaded before the widgets, which take their pictures from this array; entry 9 is the empty
    // slot's.
    for (int i = 0; i < 10; ++i)
        ac->abilitiesTextures[size_t(i)] = Resources::loadTexture(ResourceCatalog::ability(i));
    ac->modelMaterials = abilityModelMaterials();
    // Side 0 is slot A, left of the marble's stage centre at x = -1.4; side 1 is slot B at +1.4.
    for (int side = 0; side < 2; ++side) {
        GameObject* m = s.createObject(side == 0 ? "AbilityAModel" : "AbilityBModel", stage.target);
        m->setLocalScale(Vec3(0.5f));
        // Begins with the empty look; start() puts in the real one through updateAbilities().
        auto* r = m->addComponent<MeshRenderer>(Primitives::box(), ac->modelMaterials[9]);
        auto* drop = m->addComponent<SlotDrop>();
        drop->rest = Vec3(side == 0 ? -1.4f : 1.4f, 1.1f, 0);
        // Set here as well as in `rest`, because SlotDrop moves the model only after a restart().
        m->setLocalPosition(drop->rest);
        m->setLocalEulerAngles(Vec3(20, 30, 45));
        (side == 0 ? ac->abilityAModel : ac->abilityBModel) = r;
    }

    Root ui = makeRoot(s);
    auto* focus = ui.canvas->addComponent<KeyFocus>();
    ac->focus = focus;
    const float row = rowHeight();
    localLabel(ui.safe, "TitleText", Place{{0, 1}, {0, 1}, {44, -26}, {600, 64}}, TextCode::AbilitiesTitle,
               48, TextAnchor::MiddleLeft);
    // Three cells need four gaps, counting both edges: with 132 the panel is 3 * 132 + 4 * 14 =
    // 452 wide, with the larger touch cells 506.
    const float cell = Input::touchDevice() ? 150 : 132, gap = 14;
    Image* grid = panel(ui.safe, "AbilityGrid",
                        Place{{0, 0.5f}, {0, 0.5f}, {36, -10}, {3 * cell + 4 * gap, 3 * cell + 4 * gap}});
    for (int i = 0; i < 9; ++i) {
        // y runs downwards as negative values from the panel's top edge. Button 5 (column 2, row
        // 1) lands at x = 14 + 2 * 146 = 306 and y = -14 - 146 = -160.
        const float x = gap + float(i % 3) * (cell + gap), y = -gap - float(i / 3) * (cell + gap);
        GUIButton* b =
            button(&grid->gameObject(), AbilitiesCamera::gridName(i),
                   Place{{0, 1}, {0, 1}, {x, y}, {cell, cell}}, TextCode::Price, Style::Normal, {});
        // The caption button() made is blanked and then detached from the button, since an icon
        // and a price label take its place.
        if (Text* caption = b->textObject.get()) caption->setText("");
        b->textObject = nullptr;
        b->buttonType = 1;
        b->abilityNum = i;
        icon(&b->gameObject(), AbilitiesCamera::gridName(i) + "Icon",
             Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 8}, {cell * 0.66f, cell * 0.66f}},
             ac->abilitiesTextures[size_t(i)]);
        b->price = label(&b->gameObject(), AbilitiesCamera::gridName(i) + "Price",
                         Place{{0.5f, 0}, {0.5f, 0}, {0, 4}, {cell - 10, 26}}, "", 18,
                         TextAnchor::MiddleCenter, Palette::gold);
        ac->abilityImages[size_t(i)] = b;
        // Focus positions are row, then column. The grid takes rows and columns 0 to 2, which
        // leaves columns 3 and 4 for the slots and the back button.
        focus->add(b, i / 3, i % 3);
    }

    Image* slots = panel(ui.safe, "SlotPanel", Place{{1, 1}, {1, 1}, {-30, -110}, {420, 230}});
    for (int side = 0; side < 2; ++side) {
        const float x = side == 0 ? 40 : 230;
        localLabel(&slots->gameObject(), side == 0 ? "SlotALabel" : "SlotBLabel",
                   Place{{0, 1}, {0, 1}, {x, -12}, {150, 32}}, side == 0 ? TextCode::SlotA : TextCode::SlotB,
                   22, TextAnchor::MiddleCenter, Palette::dim);
        // `side` is captured by value: the callback runs long after this loop has ended.
        GUIButton* slot = button(&slots->gameObject(), side == 0 ? "AbilityA" : "AbilityB",
                                 Place{{0, 1}, {0, 1}, {x, -50}, {150, 150}}, TextCode::EmptySlot,
                                 Style::Quiet, [ac, side](int) { ac->emptySlot(side); });
        if (Text* caption = slot->textObject.get()) caption->setText("");
        slot->textObject = nullptr;
        Image* pic = icon(&slot->gameObject(), side == 0 ? "AbilityAImage" : "AbilityBImage",
                          Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {112, 112}}, ac->abilitiesTextures[9]);
        (side == 0 ? ac->abilityA : ac->abilityB) = pic;
        // Both slots share row 0, slot A in column 3 and slot B in column 4, right of the grid's
        // top row.
        focus->add(slot, side == 0 ? 0 : 0, 3 + side);
    }
    Image* info = panel(ui.safe, "InfoPanel", Place{{1, 0}, {1, 0}, {-30, 110}, {420, 200}});
    ac->abilityName =
        label(&info->gameObject(), "abilityName", Place{{0.5f, 1}, {0.5f, 1}, {0, -14}, {380, 40}}, "", 26,
              TextAnchor::MiddleCenter, Palette::gold);
    ac->abilityDesc =
        label(&info->gameObject(), "abilityDesc", Place{{0.5f, 1}, {0.5f, 1}, {0, -60}, {380, 120}}, "", 19,
              TextAnchor::UpperCenter, Palette::text);
    ac->infoText = label(ui.safe, "infoText", Place{{1, 0}, {1, 0}, {-30, 320}, {420, 34}}, "", 20,
                         TextAnchor::MiddleCenter, Palette::warning);
    Image* cash = panel(ui.safe, "CashPanel", Place{{1, 1}, {1, 1}, {-30, -26}, {330, 70}});
    icon(&cash->gameObject(), "CashIcon", Place{{0, 0.5f}, {0, 0.5f}, {18, 0}, {38, 38}}, gemIcon());
    ac->playerCash = label(&cash->gameObject(), "playerCash", Place{{0, 0.5f}, {0, 0.5f}, {66, 0}, {250, 44}},
                           "", 30, TextAnchor::MiddleLeft, Palette::accent);
    GUIButton* back = button(ui.safe, "BackButton", Place{{1, 0}, {1, 0}, {-30, 30}, {220, row}},
                             TextCode::Back, Style::Quiet, [ac](int) { ac->doBack(); });
    focus->add(back, 3, 3);

    ConfirmDialog dlg = makeConfirmDialog(s, "alertDialog");
    // Only the references are stored here; start() attaches the callback that receives the answer.
    ac->alertDialog = dlg.dialog;
    ac->alertDialogImage = dlg.holder;
    ac->errSound = menuSound(stage.camera, SoundNames::error);
    ac->installSound = menuSound(stage.camera, SoundNames::install);
    ac->removeSound = menuSound(stage.camera, SoundNames::uninstall);
    ac->purchaseSound = menuSound(stage.camera, SoundNames::purchase);
}
