/*
 * Drives a button that answers the pointer with colour, scale and callbacks, and lets the keyboard
 * reach the same button through ButtonFocus. The MyMouse methods set the colour at once; entering
 * and leaving also note a start and a target scale, which fixedUpdate then works through.
 * ButtonFocus calls those same methods when a shown focus arrives, leaves or is pressed, so keys
 * and pointer share one path. Its static methods let a dialog borrow the focus and return it.
 */
#include "frontend/GUIButton.h"

#include <algorithm>
#include <charconv>

#include "frontend/Currency.h"
#include "frontend/KeyHabits.h"
#include "frontend/UiKit.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "progress/AbilityCollection.h"
#include "progress/GameGlobals.h"
#include "progress/TavoLocalize.h"

bool GUIButton::mobile() { return Input::touchDevice(); }

void GUIButton::setImageColor(Color c) {
    if (Image* img = getComponent<Image>()) img->setColor(c);
}

// Skips the first character unchecked and wants all the rest to be a number from 1 to kLevelCount:
// "S1" gives 1, while "S1x" and "S0" give 0, which stands for no level.
int GUIButton::levelNumberFromName(const std::string& name) {
    if (name.size() < 2) return 0;
    int n = 0;
    const char* b = name.data() + 1;
    const char* e = name.data() + name.size();
    auto [p, ec] = std::from_chars(b, e, n);
    if (ec != std::errc() || p != e || n < 1 || n > GameGlobals::kLevelCount) return 0;
    return n;
}

void GUIButton::start() {
    inside = false;
    updateStatus();
    if (playHiSound) {
        guiAudioHover = gameObject().addComponent<AudioSource>(GameGlobals::hoverAudioClip, 1.0f);
    }
    if (textObject) textObject->setText(TavoLocalize::get(textID));
}

void GUIButton::updateStatus() {
    if (buttonType == 2 || buttonType == 3) {
        const int n = levelNumberFromName(gameObject().name());
        if (n == 0) return;  // a scene error: level buttons are "S" + the number
        // Level 5 is character 4 of the status string. A string too short for the level counts as
        // not done.
        const auto flag = [](const std::string& s, int i) { return i < int(s.size()) && s[i] == '1'; };
        const bool done = flag(GameGlobals::levelStatus, n - 1);
        const bool gold = flag(GameGlobals::goldLevelStatus, n - 1);
        if (buttonType == 3) {
            // Type 3 keeps the alpha the button already has; type 2 below brings its own.
            const float a = normalCol.a;
            if (!done)
                normalCol = Color(1, 0, 0, a);
            else if (gold)
                normalCol = Color(0.8f, 0.8f, 0, a);
            else
                normalCol = Color(0, 0.5f, 0, a);
        } else {
            if (!done)
                normalCol = Color(1, 0, 0, 0.7f);
            else if (gold)
                normalCol = Color(1, 1, 0, 0.8f);
            else
                normalCol = Color(0, 0.7f, 0, 0.7f);
        }
        setImageColor(normalCol);
    } else if (buttonType == 1) {
        const abilityData* a = AbilityCollection::get(abilityNum);
        if (price && a) {
            setAsCurrency(price.get(), a->price);
            Color c = price->color();
            // A purchased ability hides its price through alpha 0; the label stays enabled and its
            // text is still set.
            c.a = a->purchased ? 0.0f : 1.0f;
            price->setColor(c);
        }
    }
}

void GUIButton::makeActive(bool act, bool dimImage) {
    active = act;
    if (auto* f = getComponent<ButtonFocus>()) f->setInteractable(act);
    setImageColor(act || !dimImage ? normalCol : disabledCol);
    // Ends a zoom under way as well, because MyMouseExit does not shrink a button that has become
    // inactive.
    state = 0;
    gameObject().setLocalScale(Vec3(1));
}

void GUIButton::MyMouseEnter() {
    if (active) {
        if (callBackEnter) callBackEnter(callBackParam);
        if (!mobile()) {
            startScale = gameObject().localScale();
            newScale = Vec3(hiScale, hiScale, 1);
        }
        startTime = Time::time();
        state = 1;
        if (!mobile()) {
            setImageColor(hilightCol);
            if (playHiSound && guiAudioHover && guiAudioHover->clip()) guiAudioHover->play();
        }
    }
    // Tracked for inactive buttons too, so one that is activated under the pointer gets the
    // highlight colour on MyMouseUp.
    inside = true;
}

void GUIButton::MyMouseExit() {
    if (active) {
        if (callBackExit) callBackExit(callBackParam);
        // Starts from the scale reached so far, so leaving halfway through the zoom shrinks from
        // there without a jump.
        startScale = gameObject().localScale();
        newScale = Vec3(1);
        startTime = Time::time();
        state = 2;
        setImageColor(normalCol);
    }
    inside = false;
}

// Like MyMouseExit, but at once and without callBackExit.
void GUIButton::restLook() {
    inside = false;
    state = 0;
    gameObject().setLocalScale(Vec3(1));
    if (active) setImageColor(normalCol);
}

void GUIButton::MyMouseDown() {
    if (!active) return;
    setImageColor(selectCol);
    if (callBackSelect) callBackSelect(callBackParam);
}

void GUIButton::MyMouseUp() {
    if (!active) return;
    setImageColor(inside ? hilightCol : normalCol);
}

void GUIButton::fixedUpdate() {
    if (mobile()) return;
    if (state != 1 && state != 2) return;
    const Vec3 current = gameObject().localScale();
    if (current != newScale) {
        // The zoom takes 0.1 s: after 0.05 s t is 0.5, and a hiScale of 1.1 shows as 1.05. The cap
        // at 1 keeps a late step from overshooting.
        const float t = float(std::min(10.0 * (Time::time() - startTime), 1.0));
        gameObject().setLocalScale(startScale + (newScale - startScale) * t);
    }
    // Only the way back ends in state 0; a highlighted button stays in state 1 until it is left or
    // reset.
    if (state == 2 && gameObject().localScale() == newScale) state = 0;
}

// ---- keyboard focus --------------------------------------------------------------

ButtonFocus* ButtonFocus::add(GUIButton* b) {
    if (!b) return nullptr;
    auto* f = b->getComponent<ButtonFocus>();
    if (!f) f = b->gameObject().addComponent<ButtonFocus>();
    f->button = b;
    // Copied here because makeActive can only update a focus that already exists.
    f->setInteractable(b->active);
    return f;
}

void ButtonFocus::start() {
    // The ring sits just outside the button and takes no clicks.
    GameObject* ring = UiKit::box(&gameObject(), "FocusRing", UiKit::Place{});
    auto* rt = ring->getComponent<RectTransform>();
    // Stretched over the button, so the size delta makes the ring 12 units wider and higher at any
    // button size.
    rt->setAnchors(Vec2(0, 0), Vec2(1, 1));
    rt->setSizeDelta(Vec2(12, 12));
    auto* img = ring->addComponent<Image>(UiKit::ringTexture());
    img->setSliceBorder(Vec4(24));
    img->setBorderScale(0.5f);
    img->setColor(UiKit::Palette::focus);
    img->setRaycastTarget(false);
    ring_ = ring;
    // The focus may have arrived before the ring was made, so the ring takes up the present state.
    ring->setActive(shown());
}

void ButtonFocus::show(bool on) {
    if (GameObject* r = ring_.get()) r->setActive(on);
    GUIButton* b = button.get();
    if (!b) return;
    if (on)
        b->MyMouseEnter();
    else
        b->MyMouseExit();
}

void ButtonFocus::onSelect() {
    // A click also selects: that focus is held, not shown.
    shown_ = !Input::getMouseButtonDown(0);
    if (shown_) show(true);
}

void ButtonFocus::onDeselect() {
    // A focus that came with a click never called MyMouseEnter from here, so there is nothing to
    // undo.
    if (shown_) show(false);
    shown_ = false;
}

void ButtonFocus::onSelectionDropped() {
    // Hidden with the focus: shown again later, it must not look reached.
    if (GUIButton* b = button.get(); b && shown_) b->restLook();
    shown_ = false;
    if (GameObject* r = ring_.get()) r->setActive(false);
}

void ButtonFocus::update() {
    if (shown_ && !isSelected()) onSelectionDropped();  // dropped without a word
    // Enter is taken only while the focus is shown; otherwise it stays for a dialog to take.
    if (shown() && KeyHabits::take(Key::Return)) press();
}

void ButtonFocus::press() {
    GUIButton* b = button.get();
    if (!b || !b->active || !b->isActiveAndEnabled()) return;
    b->MyMouseDown();
    // The select callback may have deactivated or hidden the button, so this is checked again
    // before the release colour goes on.
    if (b->active && b->isActiveAndEnabled()) b->MyMouseUp();
}

ButtonFocus* ButtonFocus::keyFocused() {
    EventSystem* es = EventSystem::current();
    auto* f = es ? dynamic_cast<ButtonFocus*>(es->currentSelected()) : nullptr;
    // A focus held by a click, or one on a button that is not interactable, does not count, and
    // Enter is then left to the dialog.
    return f && f->shown() && f->interactable() ? f : nullptr;
}

ObjectRef<Selectable> ButtonFocus::takeAway() {
    EventSystem* es = EventSystem::current();
    if (!es) return {};
    // Has to be read before the selection is cleared on the next line.
    ObjectRef<Selectable> before = es->currentSelected();
    es->setSelected(nullptr);
    return before;
}

void ButtonFocus::giveBack(const ObjectRef<Selectable>& before) {
    EventSystem* es = EventSystem::current();
    Selectable* s = before.get();
    // The old control gets the focus back only if it is still live and nothing else was selected
    // in the meantime; a newer selection wins.
    if (es && s && Selectable::isLive(s) && !es->currentSelected()) es->setSelected(s);
}
