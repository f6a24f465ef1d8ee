#include "online/MenuCommon.h"

#include <cstdlib>

#include "frontend/AlertDialog.h"
#include "frontend/GUIButton.h"
#include "frontend/KeyHabits.h"
#include "frontend/UiKit.h"
#include "online/AccountSync.h"
#include "platform/assets/Material.h"
#include "platform/assets/Resources.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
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

Outcome buyEmblem(int index) {
    if (index < EmblemsCollection::kFirstForSale) return Outcome::NotForSale;
    return take(EmblemsCollection::get(index), &EmblemsCollection::writeToGlobal);
}

void uploadRecord() {
    if (GameGlobals::playerName.empty()) {
        Log::warning("updateAccountDataExtended: no nickname, nothing sent");
        return;
    }
    AccountSync::updateAccountDataExtended(GameGlobals::playerName);
}

}  // namespace Shop

namespace MenuFlow {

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
    button(&p->gameObject(), name + "OK", Place{{0.5f, 0}, {1, 0}, {-10, 22}, {220, row}}, TextCode::Buy,
           Style::Primary, [dlg](int) { dlg->doAlertOK(); });
    button(&p->gameObject(), name + "Cancel", Place{{0.5f, 0}, {0, 0}, {10, 22}, {220, row}},
           TextCode::Cancel, Style::Normal, [dlg](int) { dlg->doAlertCancel(); });
    dlg->OKObject = &p->gameObject();
    // The panel is the dialog's image: the screen enables it while a question is open.
    return {dlg, p};
}

AudioSource* menuSound(GameObject* owner, const char* resource) {
    return owner->addComponent<AudioSource>(Resources::loadAudioClip(resource), 1.0f);
}

void playEffect(AudioSource* sound) {
    if (sound && GameSettings::efxEnabled) sound->play();
}

GUIButton* arrowButton(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 position, float size,
                       bool right, std::function<void(int)> onSelect) {
    using namespace UiKit;
    GUIButton* b = button(parent, name, Place{anchor, {0.5f, 0.5f}, position, {size, size}},
                          right ? TextCode::Next : TextCode::Previous, Style::Normal, std::move(onSelect));
    if (Text* caption = b->textObject.get()) caption->setText("");
    b->textObject = nullptr;
    icon(&b->gameObject(), name + "Icon",
         Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {size * 0.6f, size * 0.6f}},
         Resources::loadTexture(right ? TextureNames::arrowRight : TextureNames::arrowLeft));
    return b;
}

std::array<std::shared_ptr<Material>, 10> abilityModelMaterials() {
    std::array<std::shared_ptr<Material>, 10> out;
    for (int i = 0; i < 10; ++i) {
        out[i] = Material::create("AbilityModel" + std::to_string(i), Color::white());
        out[i]->setGlossiness(0.85f);
        out[i]->setMainTexture(Resources::loadTexture(ResourceCatalog::ability(i)));
        if (i < 9) out[i]->setEmission(Color(0.18f, 0.2f, 0.25f, 1));
    }
    return out;
}

// ---- keyboard focus ----------------------------------------------------------

void MenuFocus::add(GUIButton* button, int row, int col) {
    Item it;
    it.button = button;
    it.row = row;
    it.col = col;
    items_.push_back(it);
}

void MenuFocus::clear() {
    if (GUIButton* b = focused()) b->MyMouseExit();
    items_.clear();
    current_ = -1;
}

bool MenuFocus::usable(const Item& item) const {
    GUIButton* b = item.button.get();
    return b && b->active && b->gameObject().activeInHierarchy() && b->enabled();
}

GUIButton* MenuFocus::focused() const {
    if (current_ < 0 || current_ >= int(items_.size())) return nullptr;
    return usable(items_[size_t(current_)]) ? items_[size_t(current_)].button.get() : nullptr;
}

void MenuFocus::moveTo(int index) {
    if (index == current_) return;
    if (GUIButton* old = focused()) old->MyMouseExit();
    current_ = index;
    if (GUIButton* b = focused()) b->MyMouseEnter();
}

void MenuFocus::focus(GUIButton* button) {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].button.get() == button) moveTo(int(i));
}

void MenuFocus::arrow(int dx, int dy) {
    if (!arrowsMove || current_ < 0 || !focused()) {
        if (onEdge) onEdge(dx, dy);
        return;
    }
    const Item& from = items_[size_t(current_)];
    // The nearest usable button that way.
    int best = -1, bestMain = 0, bestSide = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (int(i) == current_ || !usable(items_[i])) continue;
        const int dc = items_[i].col - from.col, dr = from.row - items_[i].row;  // rows grow downwards
        const int ahead = dx != 0 ? dc * dx : dr * dy;
        const int side = std::abs(dx != 0 ? dr : dc);
        // Left and right stay in the row: past its end is the grid's edge.
        if (ahead <= 0 || (dx != 0 && dr != 0)) continue;
        if (best < 0 || side < bestSide || (side == bestSide && ahead < bestMain))
            best = int(i), bestMain = ahead, bestSide = side;
    }
    if (best < 0) {
        if (onEdge) onEdge(dx, dy);
        return;
    }
    moveTo(best);
}

void MenuFocus::update() {
    if (blocked && blocked()) return;
    if (Input::getKeyDown(Key::Tab)) {
        const int n = int(items_.size());
        if (n == 0) return;
        const int step = Input::shiftHeld() ? -1 : 1;
        int i = current_ < 0 ? (step > 0 ? -1 : n) : current_;
        for (int k = 0; k < n; ++k) {
            i = (i + step + n) % n;
            if (usable(items_[size_t(i)])) {
                moveTo(i);
                break;
            }
        }
        return;
    }
    if (Input::getKeyDown(Key::Left)) arrow(-1, 0);
    if (Input::getKeyDown(Key::Right)) arrow(1, 0);
    if (Input::getKeyDown(Key::Up)) arrow(0, 1);
    if (Input::getKeyDown(Key::Down)) arrow(0, -1);
    if (GUIButton* b = focused(); b && KeyHabits::take(Key::Return)) {
        b->MyMouseDown();
        b->MyMouseUp();
    }
}
