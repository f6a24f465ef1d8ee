// GUIButton: the shared button of every screen: colours by state, a small zoom
// under the pointer, the hover sound, a localised caption and three callbacks
// (entered, left, pressed) that carry callBackParam. Level buttons (types 2 and
// 3, named "S1".."S100") colour themselves by the level's status; ability
// buttons (type 1) show their price until the ability is owned.
//
// The image recoloured is the Image on the button's object. On a phone nothing
// grows, recolours or sounds on hover; the callbacks still run.
#pragma once

#include <functional>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/ObjectRef.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/Selectable.h"

class AudioSource;
class ButtonFocus;
class Image;
class Text;

using CallBackFunction = std::function<void(int)>;

class GUIButton : public Component, public PointerHandler {
public:
    ObjectRef<Text> textObject;  // caption; may be absent
    int textID = 0;              // localised text code of the caption
    Color disabledCol{0.5f, 0.5f, 0.5f, 0.5f};
    Color normalCol{1, 1, 1, 1};
    Color hilightCol{1, 1, 1, 1};
    Color selectCol{0.8f, 0.8f, 0.8f, 1};
    float hiScale = 1.05f;
    bool playHiSound = true;
    bool animated = false;
    float animScale = 1, animAlpha = 1;
    Vec3 startScale{1}, newScale{1};
    double startTime = 0;
    int state = 0;  // 0 idle, 1 growing under the pointer, 2 shrinking back
    bool inside = false;
    int callBackParam = 0;
    CallBackFunction callBackEnter, callBackExit, callBackSelect;
    ObjectRef<AudioSource> guiAudioHover;
    bool active = true;
    int buttonType = 0;  // 0 plain, 1 ability, 2 and 3 level buttons
    int abilityNum = -1;
    ObjectRef<Text> price;  // price label of an ability button

    void start() override;
    void fixedUpdate() override;

    void makeActive(bool act, bool dimImage);
    void updateStatus();

    void MyMouseEnter();
    void MyMouseOver() {}
    void MyMouseExit();
    // The resting look at once, without the exit callback: for a button that
    // lost the keyboard focus by being hidden.
    void restLook();
    void MyMouseDown();
    void MyMouseUp();

    void onPointerEnter(const PointerEvent&) override { MyMouseEnter(); }
    void onPointerExit(const PointerEvent&) override { MyMouseExit(); }
    void onPointerDown(const PointerEvent&) override { MyMouseDown(); }
    void onPointerUp(const PointerEvent&) override { MyMouseUp(); }

    // The level number of a level button ("S12" is 12); 0 when the name holds none.
    static int levelNumberFromName(const std::string& name);

protected:
private:
    void setImageColor(Color c);
    static bool mobile();
};

// ButtonFocus: lets a GUIButton hold the keyboard focus. Reached with the keys,
// the button shows it (a bright ring round it and its look under the pointer)
// and Enter presses it, as a click would. Reached by a click it holds the focus
// quietly: Tab goes on from there, and Enter stays the screen's main button.
// An inactive button is passed over.
class ButtonFocus : public Selectable {
public:
    ObjectRef<GUIButton> button;

    // The focus is this button's and was reached with the keys.
    bool shown() const { return shown_ && isSelected(); }
    // MyMouseDown and MyMouseUp, as a click; nothing when the button is inactive.
    void press();

    void start() override;
    void update() override;
    void onSelect() override;
    void onDeselect() override;
    void onSelectionDropped() override;

    // The button of the current scene that shows the keyboard focus, if any:
    // Enter is its own then, not the screen's.
    static ButtonFocus* keyFocused();
    // Adds the focus to a button (once) and returns it.
    static ButtonFocus* add(GUIButton* button);
    // A dialog takes the focus while it is up and gives it back when it closes.
    static ObjectRef<Selectable> takeAway();
    static void giveBack(const ObjectRef<Selectable>& before);

protected:
private:
    void show(bool on);
    ObjectRef<GameObject> ring_;
    bool shown_ = false;
};
