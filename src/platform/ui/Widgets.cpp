/*
 * Builds interface objects from definition structs. The create functions for elements go through
 * makeElement, which adds the child and its RectTransform, then attach their own components and
 * copy the remaining fields. Buttons and input fields are composites: they put an Image on their
 * own object and call createText for child labels. A null parent stops the work at makeElement,
 * and the null result is passed on to the caller.
 */
#include "platform/ui/Widgets.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/SafeArea.h"

namespace ui {

// Insets become a size change and a shift of the centre. With 10, 20, 30, 40 in a 300 x 200
// parent, size is (-40, -60) and position (-10, -10): the element is 260 x 140 and spans x 10 to
// 270 and y 20 to 160.
void ElementDef::stretch(float left, float bottom, float right, float top) {
    anchorMin = Vec2(0, 0);
    anchorMax = Vec2(1, 1);
    pivot = Vec2(0.5f, 0.5f);
    size = Vec2(-(left + right), -(bottom + top));
    position = Vec2((left - right) * 0.5f, (bottom - top) * 0.5f);
}

// The empty braces take the values from the struct's member initialisers, so defaults are changed
// there.
ElementDef defaultElementDef() { return {}; }

CanvasDef defaultCanvasDef() { return {}; }

ImageDef defaultImageDef() {
    ImageDef d;
    d.name = "Image";
    return d;
}

PanelDef defaultPanelDef() {
    PanelDef d;
    d.name = "Panel";
    d.stretch();
    d.color = Color(0.05f, 0.07f, 0.12f, 0.8f);
    return d;
}

TextDef defaultTextDef() {
    TextDef d;
    d.name = "Text";
    d.size = Vec2(200, 40);
    return d;
}

ButtonDef defaultButtonDef() {
    ButtonDef d;
    d.name = "Button";
    d.size = Vec2(160, 50);
    return d;
}

InputFieldDef defaultInputFieldDef() {
    InputFieldDef d;
    d.name = "InputField";
    d.size = Vec2(300, 50);
    return d;
}

namespace {

GameObject* makeElement(GameObject* parent, const ElementDef& def, const char* what) {
    if (!parent) {
        Log::error(std::string("ui::create") + what + ": \"" + def.name + "\" needs a parent");
        return nullptr;
    }
    GameObject* o = parent->addChild(def.name);
    // Hidden before its components come, so none is enabled until it is shown.
    if (!def.active) o->setActive(false);
    auto* rt = o->addComponent<RectTransform>();
    rt->setAnchors(def.anchorMin, def.anchorMax);
    rt->setPivot(def.pivot);
    // Size and position have meaning only relative to the anchors and pivot: the same size is
    // absolute with equal anchors and an addition with spread ones.
    rt->setSizeDelta(def.size);
    rt->setAnchoredPosition(def.position);
    if (def.scale != Vec2(1, 1)) o->setLocalScale(Vec3(def.scale, 1));
    if (def.rotation != 0) o->setLocalEulerAngles(Vec3(0, 0, def.rotation));
    return o;
}

// The background and caption fields that buttons and input fields share by name.
template <class Def>
Image* addBackground(GameObject* o, const Def& def, Color color) {
    auto* img = o->addComponent<Image>(def.texture);
    img->setColor(color);
    img->setSliceBorder(def.sliceBorder);
    img->setBorderScale(def.borderScale);
    return img;
}

// A child text filling its parent, inset at the sides.
template <class Def>
TextDef captionOf(const Def& def, const std::string& name, float inset) {
    TextDef t = defaultTextDef();
    t.name = name;
    t.stretch(inset, 0, inset, 0);
    t.fontSize = def.fontSize;
    t.alignment = def.textAlignment;
    t.font = def.font;
    return t;
}

}  // namespace

Canvas* createCanvas(Scene& scene, const CanvasDef& def) {
    GameObject* o = scene.createObject(def.name);
    auto* c = o->addComponent<Canvas>();
    c->setScaleMode(def.scaleMode);
    c->setReferenceResolution(def.referenceResolution);
    c->setMatchWidthOrHeight(def.matchWidthOrHeight);
    c->setSortingOrder(def.sortingOrder);
    if (def.receivesPointer) o->addComponent<GraphicRaycaster>();
    // One event system serves the whole scene, so a second canvas finds the first one's and adds
    // none.
    if (def.eventSystem && !scene.findObjectOfType<EventSystem>(true))
        scene.createObject("EventSystem")->addComponent<EventSystem>();
    return c;
}

RectTransform* createSafeArea(GameObject* parent, const std::string& name) {
    ElementDef d;
    d.name = name;
    // Starts out filling the parent; the SafeArea component then replaces the anchors with the
    // safe rectangle's.
    d.stretch();
    GameObject* o = makeElement(parent, d, "SafeArea");
    if (!o) return nullptr;
    o->addComponent<SafeArea>();
    return o->getComponent<RectTransform>();
}

RectTransform* createElement(GameObject* parent, const ElementDef& def) {
    GameObject* o = makeElement(parent, def, "Element");
    return o ? o->getComponent<RectTransform>() : nullptr;
}

Image* createImage(GameObject* parent, const ImageDef& def) {
    GameObject* o = makeElement(parent, def, "Image");
    if (!o) return nullptr;
    auto* img = o->addComponent<Image>(def.texture);
    img->setColor(def.color);
    img->setPreserveAspect(def.preserveAspect);
    img->setUvRect(def.uvRect);
    img->setSliceBorder(def.sliceBorder);
    img->setBorderScale(def.borderScale);
    img->setRaycastTarget(def.raycastTarget);
    return img;
}

// A PanelDef is an ImageDef with other defaults, so nothing is lost in the call; a missing parent
// is logged under createImage.
Image* createPanel(GameObject* parent, const PanelDef& def) { return createImage(parent, def); }

Text* createText(GameObject* parent, const TextDef& def) {
    GameObject* o = makeElement(parent, def, "Text");
    if (!o) return nullptr;
    auto* t = o->addComponent<Text>(def.text, def.fontSize);
    t->setColor(def.color);
    t->setAlignment(def.alignment);
    t->setWrap(def.wrap);
    t->setLineSpacing(def.lineSpacing);
    t->setShadowOffset(def.shadowOffset);
    t->setFont(def.font);
    t->setRaycastTarget(def.raycastTarget);
    return t;
}

Button* createButton(GameObject* parent, const ButtonDef& def) {
    GameObject* o = makeElement(parent, def, "Button");
    if (!o) return nullptr;
    // The image starts in the normal state's colour, the same set that setColors hands to the
    // button below.
    addBackground(o, def, def.colors.normal);
    auto* b = o->addComponent<Button>();
    b->setColors(def.colors);
    b->setTransition(def.transition);
    b->setHoverScale(def.hoverScale);
    b->setInteractable(def.interactable);
    b->onClick = def.onClick;
    b->onPointerEntered = def.onPointerEntered;
    b->onPointerLeft = def.onPointerLeft;
    // An empty text creates no child at all, so a caption wanted later needs its own createText
    // call.
    if (!def.text.empty()) {
        TextDef caption = captionOf(def, "Text", 4);
        caption.text = def.text;
        caption.color = def.textColor;
        caption.shadowOffset = def.textShadowOffset;
        createText(o, caption);
    }
    return b;
}

InputField* createInputField(GameObject* parent, const InputFieldDef& def) {
    GameObject* o = makeElement(parent, def, "InputField");
    if (!o) return nullptr;
    addBackground(o, def, def.color);
    auto* f = o->addComponent<InputField>();
    TextDef line = captionOf(def, "Placeholder", def.padding);
    // Both labels stay on one line, which the caret's placement in UiDraw::caret relies on.
    line.wrap = false;
    line.text = def.placeholder;
    line.color = def.placeholderColor;
    // Cannot be null here, since o exists and is the parent; the dereference below depends on
    // that.
    Text* hint = createText(o, line);
    // The same def is reused for the second label, so font, padding and alignment match and the
    // typed text sits where the hint was.
    line.name = "Text";
    line.text.clear();
    line.color = def.textColor;
    f->setTextComponent(createText(o, line));
    f->setPlaceholder(&hint->gameObject());
    f->setContentType(def.contentType);
    f->setCharacterLimit(def.characterLimit);
    // Set after the text component, content type and limit, so the field already has them when the
    // initial text arrives. The def's handlers are stored only afterwards, so this call cannot
    // reach them.
    f->setText(def.text);
    f->onValueChanged = def.onValueChanged;
    f->onEndEdit = def.onEndEdit;
    f->onSubmit = def.onSubmit;
    return f;
}

}  // namespace ui
