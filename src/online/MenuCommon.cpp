/*
 * Holds the steps that the shop and option screens share, so that each screen supplies its own
 * item index, object names and callbacks. A purchase runs through take(), which works on
 * GameGlobals::playerCash and the item's own flag and then has the collection write its state
 * back. Sending the record is a separate call, to be made after a purchase returned Bought. The
 * remaining functions choose the scene for Back and build widgets on objects that the caller's
 * scene owns.
 */
#include "online/MenuCommon.h"

#include "frontend/AlertDialog.h"
#include "frontend/GUIButton.h"
#include "frontend/KeyFocus.h"
#include "frontend/UiKit.h"
#include "online/AccountSync.h"
#include "platform/assets/Material.h"
#include "platform/assets/Resources.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progress/AbilityCollection.h"
#include "progress/EmblemsCollection.h"
#include "progress/GameGlobals.h"
#include "progress/GameSettings.h"
#include "progress/MarbleCollection.h"
#include "progress/ResourceCatalog.h"
#include "progress/TextCodes.h"

namespace Shop {

namespace {
// The checks run before anything changes, so every refusal leaves cash and item as they were. A
// price equal to the cash is accepted: 500 shards and a price of 500 leave 0. writeBack gets no
// item and must run after the flag is set, or the collection would write the state from before the
// purchase.
template <class Item>
Outcome take(Item* item, void (*writeBack)()) {
    if (!item) return Outcome::NotForSale;
    if (item->purchased) return Outcome::AlreadyOwned;
    if (GameGlobals::playerCash < item->price) return Outcome::TooFewShards;
    GameGlobals::playerCash -= item->price;
    item->purchased = true;
    writeBack();
    return Outcome::Bought;
}
}  // namespace

Outcome buyMarble(int index) { return take(MarbleCollection::get(index), &MarbleCollection::writeToGlobal); }

Outcome buyAbility(int index) {
    return take(AbilityCollection::get(index), &AbilityCollection::writeToGlobal);
}

// Emblems below kFirstForSale are refused before the lookup, so they can't be bought even when the
// player has enough shards.
Outcome buyEmblem(int index) {
    if (index < EmblemsCollection::kFirstForSale) return Outcome::NotForSale;
    return take(EmblemsCollection::get(index), &EmblemsCollection::writeToGlobal);
}

// An empty nickname means there is no account to send to: the purchase stays in the local state
// and a warning is logged.
void uploadRecord() {
    if (GameGlobals::playerName.empty()) {
        Log::warning("updateAccountDataExtended: no nickname, nothing sent");
        return;
    }
    AccountSync::updateAccountDataExtended(GameGlobals::playerName);
}

}  // namespace Shop

namespace MenuFlow {

// Reading the target uses it up: the flag is cleared on the first call, so a second call returns
// "Base". Call it once, when the screen is really being left. The stored level number counts from
// 0 and the scene names from 1, so 4 leads to levelSceneName(5).
std::string backTarget() {
    if (!GameGlobals::calledFromLevel) return "Base";
    GameGlobals::calledFromLevel = false;
    // The daily challenge has no level number (-1): back into it, not a "Track 000".
    if (GameGlobals::calledFromLevelNumber < 0) return "Challenge";
    return GameGlobals::levelSceneName(GameGlobals::calledFromLevelNumber + 1);
}

}  // namespace MenuFlow

ConfirmDialog makeConfirmDialog(Scene& s, const std::string& name) {
    using namespace UiKit;
    Root top = makeRoot(s, 10);
    top.canvas->setName(name + "Canvas");
    const float row = rowHeight();
    // The shade is far larger than the panel, so it dims the whole screen behind the question. It
    // is a sibling of the panel, not its parent, which is why the dialog gets it separately as
    // AlertObject.
    GameObject* shade =
        box(top.safe, name + "Shade", Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {4000, 4000}});
    shade->addComponent<Image>()->setColor(Color(0, 0, 0, 0.6f));
    Image* p =
        panel(top.safe, name, Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {660, 330}}, Palette::glassLight);
    auto* dlg = p->gameObject().addComponent<AlertDialog>();
    dlg->AlertObject = shade;
    Text* t = label(&p->gameObject(), name + "Title", Place{{0.5f, 1}, {0.5f, 1}, {0, -20}, {610, 44}}, "",
                    28, TextAnchor::MiddleCenter, Palette::gold);
    Text* c = label(&p->gameObject(), name + "Text", Place{{0, 1}, {0, 1}, {190, -78}, {440, 140}}, "", 21,
                    TextAnchor::UpperLeft);
    Image* pic =
        icon(&p->gameObject(), name + "Image", Place{{0, 1}, {0, 1}, {34, -74}, {140, 140}}, nullptr);
    dlg->TitleObject = &t->gameObject();
    dlg->TextObject = &c->gameObject();
    dlg->AlertTitleText = t;
    dlg->AlertContentText = c;
    dlg->AlertImage = pic;
    // The buttons are children of the panel that carries dlg, so the raw pointer in their
    // callbacks belongs to the same object tree. OK and Cancel mirror each other about the panel's
    // centre, 10 units to each side.
    GUIButton* ok = button(&p->gameObject(), name + "OK", Place{{0.5f, 0}, {1, 0}, {-10, 22}, {220, row}},
                           TextCode::Buy, Style::Primary, [dlg](int) { dlg->doAlertOK(); });
    GUIButton* cancel =
        button(&p->gameObject(), name + "Cancel", Place{{0.5f, 0}, {0, 0}, {10, 22}, {220, row}},
               TextCode::Cancel, Style::Normal, [dlg](int) { dlg->doAlertCancel(); });
    // While up, Tab walks the dialog's own two buttons.
    auto* keys = p->gameObject().addComponent<KeyFocus>();
    keys->add(ok);
    keys->add(cancel);
    dlg->OKObject = &p->gameObject();
    // The panel is the dialog's image: the screen enables it while a question is open.
    return {dlg, p};
}

AudioSource* menuSound(GameObject* owner, const char* resource) {
    return owner->addComponent<AudioSource>(Resources::loadAudioClip(resource), 1.0f);
}

// The setting is read at each call, so switching effects off applies from the next sound on. A
// null sound is ignored.
void playEffect(AudioSource* sound) {
    if (sound && GameSettings::efxEnabled) sound->play();
}

GUIButton* arrowButton(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 position, float size,
                       bool right, std::function<void(int)> onSelect) {
    using namespace UiKit;
    GUIButton* b = button(parent, name, Place{anchor, {0.5f, 0.5f}, position, {size, size}},
                          right ? TextCode::Next : TextCode::Previous, Style::Normal, std::move(onSelect));
    // The caption is blanked before the link to it is dropped, because afterwards the button no
    // longer leads to the text object. The icon then takes its place at 60% of the button, so a
    // size of 50 gives a picture of 30.
    if (Text* caption = b->textObject.get()) caption->setText("");
    b->textObject = nullptr;
    icon(&b->gameObject(), name + "Icon",
         Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {size * 0.6f, size * 0.6f}},
         Resources::loadTexture(right ? TextureNames::arrowRight : TextureNames::arrowLeft));
    return b;
}

// Each call creates ten new materials, so a change to one set does not touch another screen's set.
std::array<std::shared_ptr<Material>, 10> abilityModelMaterials() {
    std::array<std::shared_ptr<Material>, 10> out;
    for (int i = 0; i < 10; ++i) {
        out[i] = Material::create("AbilityModel" + std::to_string(i), Color::white());
        out[i]->setGlossiness(0.85f);
        out[i]->setMainTexture(Resources::loadTexture(ResourceCatalog::ability(i)));
        // The empty slot at index 9 gets no emission, so it looks duller than the nine abilities.
        if (i < 9) out[i]->setEmission(Color(0.18f, 0.2f, 0.25f, 1));
    }
    return out;
}
