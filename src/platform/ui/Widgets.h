// Widgets: a screen built from definition structs. Each def comes from its
// default...Def() with every field set to a usable value, so a call site names
// only what differs, then one create call makes the object with its
// RectTransform and components under a parent (a canvas or any element):
//
//   ui::ButtonDef play = ui::defaultButtonDef();
//   play.name = "Play";
//   play.text = "Play";
//   play.pin(ui::kBottom);          // anchor and pivot at the parent's bottom centre
//   play.position = {0, 40};        // canvas units from there
//   play.onClick = [this] { doPlay(); };
//   Button* b = ui::createButton(canvas, play);
//
// Positions and sizes are canvas units (RectTransform.h); colours are
// (r, g, b, a) in 0..1; font sizes are canvas units. What a def does not cover
// is set on the returned component afterwards.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/assets/Font.h"
#include "platform/assets/Texture.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Rect.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

class GameObject;
class Scene;

namespace ui {

// Points of the parent's rectangle (and of the element, as a pivot).
inline const Vec2 kCenter{0.5f, 0.5f}, kTop{0.5f, 1}, kBottom{0.5f, 0}, kLeft{0, 0.5f}, kRight{1, 0.5f};
inline const Vec2 kTopLeft{0, 1}, kTopRight{1, 1}, kBottomLeft{0, 0}, kBottomRight{1, 0};

// Where an element sits in its parent; shared by every def below.
struct ElementDef {
    std::string name = "Element";
    bool active = true;
    Vec2 anchorMin{0.5f, 0.5f};  // 0..1 of the parent's rectangle
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};  // 0..1 of the element: the point placed, scaled and turned about
    Vec2 position{0, 0};     // the pivot's offset from the anchors
    Vec2 size{100, 100};     // with spread anchors, added to their span
    Vec2 scale{1, 1};
    float rotation = 0;  // degrees, counter-clockwise

    // Anchor and pivot at the same point: the element's corner or edge sits on
    // the parent's, `position` away.
    void pin(Vec2 point) { anchorMin = anchorMax = pivot = point; }
    // Fills the parent, inset by these amounts.
    void stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
};

struct CanvasDef {
    std::string name = "Canvas";
    Canvas::ScaleMode scaleMode = Canvas::ScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1280, 720};
    float matchWidthOrHeight = 0.5f;  // 0 follows the width, 1 the height
    int sortingOrder = 0;             // higher draws later, on top
    bool receivesPointer = true;      // adds a GraphicRaycaster
    bool eventSystem = true;          // adds an "EventSystem" object when the scene has none
};

struct ImageDef : ElementDef {
    std::shared_ptr<Texture> texture;  // none: a plain colour
    Color color = Color::white();
    bool preserveAspect = false;
    Rect uvRect{0, 0, 1, 1};
    Vec4 sliceBorder{0};  // texture pixels (left, bottom, right, top); 0 stretches all
    float borderScale = 1;
    bool raycastTarget = true;
};

// A background for a group of elements: an image that fills its parent unless placed.
struct PanelDef : ImageDef {};

struct TextDef : ElementDef {
    std::string text;
    int fontSize = 24;
    Color color = Color::white();
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1;
    float shadowOffset = 0;      // canvas units; 0 draws no shadow
    std::shared_ptr<Font> font;  // none: the default font
    bool raycastTarget = false;  // labels let the pointer through to what is under them
};

struct ButtonDef : ElementDef {
    // The background.
    std::shared_ptr<Texture> texture;
    Vec4 sliceBorder{0};
    float borderScale = 1;
    Button::Colors colors;
    Button::Transition transition = Button::Transition::ColorTint;
    float hoverScale = 1;
    bool interactable = true;
    // The caption, a child "Text" filling the button (none when text is empty).
    std::string text;
    int fontSize = 24;
    Color textColor = Color::white();
    TextAnchor textAlignment = TextAnchor::MiddleCenter;
    float textShadowOffset = 0;
    std::shared_ptr<Font> font;
    // Events.
    std::function<void()> onClick;
    std::function<void()> onPointerEntered, onPointerLeft;
};

struct InputFieldDef : ElementDef {
    // The box.
    std::shared_ptr<Texture> texture;
    Color color = Color::white();
    Vec4 sliceBorder{0};
    float borderScale = 1;
    // Its text, in a child "Text", and the hint shown while it is empty, in "Placeholder".
    std::string text;
    std::string placeholder;
    int fontSize = 20;
    Color textColor = Color::black();
    Color placeholderColor{0.2f, 0.2f, 0.2f, 0.5f};
    TextAnchor textAlignment = TextAnchor::MiddleLeft;
    float padding = 10;  // between the box's edges and its text
    std::shared_ptr<Font> font;
    InputField::ContentType contentType = InputField::ContentType::Standard;
    int characterLimit = 0;  // letters; 0 no limit
    // Events.
    std::function<void(const std::string&)> onValueChanged, onEndEdit, onSubmit;
};

ElementDef defaultElementDef();
CanvasDef defaultCanvasDef();
ImageDef defaultImageDef();
PanelDef defaultPanelDef();  // fills the parent, dark and slightly transparent
TextDef defaultTextDef();
ButtonDef defaultButtonDef();          // 160 x 50
InputFieldDef defaultInputFieldDef();  // 300 x 50, white with dark text

// A root object with the canvas (and its ray caster and the scene's event system).
Canvas* createCanvas(Scene& scene, const CanvasDef& def);
// A child of the canvas that keeps to the screen's safe area, filling it.
RectTransform* createSafeArea(GameObject* parent, const std::string& name = "SafeArea");

// Each makes a child of `parent` and returns its main component; nullptr (and a
// log line) without a parent.
RectTransform* createElement(GameObject* parent, const ElementDef& def);  // an empty group
Image* createImage(GameObject* parent, const ImageDef& def);
Image* createPanel(GameObject* parent, const PanelDef& def);
Text* createText(GameObject* parent, const TextDef& def);
Button* createButton(GameObject* parent, const ButtonDef& def);
InputField* createInputField(GameObject* parent, const InputFieldDef& def);

// The same under the object of a component (a Canvas, an Image, a RectTransform...).
inline GameObject* objectOf(const Component* c) { return c ? &c->gameObject() : nullptr; }
inline RectTransform* createElement(const Component* parent, const ElementDef& def) {
    return createElement(objectOf(parent), def);
}
inline RectTransform* createSafeArea(const Component* parent, const std::string& name = "SafeArea") {
    return createSafeArea(objectOf(parent), name);
}
inline Image* createImage(const Component* parent, const ImageDef& def) {
    return createImage(objectOf(parent), def);
}
inline Image* createPanel(const Component* parent, const PanelDef& def) {
    return createPanel(objectOf(parent), def);
}
inline Text* createText(const Component* parent, const TextDef& def) {
    return createText(objectOf(parent), def);
}
inline Button* createButton(const Component* parent, const ButtonDef& def) {
    return createButton(objectOf(parent), def);
}
inline InputField* createInputField(const Component* parent, const InputFieldDef& def) {
    return createInputField(objectOf(parent), def);
}

}  // namespace ui
