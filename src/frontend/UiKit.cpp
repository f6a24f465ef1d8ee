#include "frontend/UiKit.h"

#include <algorithm>
#include <cmath>

#include "frontend/GUIButton.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Texture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SafeArea.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "progress/LabelLocalizer.h"
#include "progress/TavoLocalize.h"

namespace UiKit {

namespace {
constexpr float kPi = 3.14159265f;

struct ButtonColours {
    Color normal, hilight, select, text;
};
ButtonColours coloursFor(Style s) {
    switch (s) {
        case Style::Primary:
            return {{0.98f, 0.66f, 0.18f, 0.97f},
                    {1.0f, 0.8f, 0.35f, 1},
                    {0.8f, 0.5f, 0.1f, 1},
                    {0.12f, 0.07f, 0.02f, 1}};
        case Style::Quiet:
            return {{0.25f, 0.3f, 0.42f, 0.7f},
                    {0.35f, 0.42f, 0.58f, 0.85f},
                    {0.2f, 0.24f, 0.34f, 0.9f},
                    Palette::text};
        case Style::Danger:
            return {{0.75f, 0.22f, 0.25f, 0.92f},
                    {0.9f, 0.32f, 0.34f, 1},
                    {0.6f, 0.15f, 0.18f, 1},
                    Palette::text};
        default:
            return {
                {0.1f, 0.45f, 0.75f, 0.94f}, {0.2f, 0.62f, 0.95f, 1}, {0.06f, 0.3f, 0.55f, 1}, Palette::text};
    }
}
}  // namespace

Root makeRoot(Scene& scene, int sortingOrder) {
    ui::CanvasDef cd = ui::defaultCanvasDef();
    cd.matchWidthOrHeight = 1;  // 720 units high on every screen
    cd.sortingOrder = sortingOrder;
    Root r;
    r.canvas = &ui::createCanvas(scene, cd)->gameObject();
    r.events = scene.findObjectOfType<EventSystem>(true);
    r.safe = &ui::createSafeArea(r.canvas)->gameObject();
    return r;
}

float rowHeight() { return Input::touchDevice() ? 64.0f : 52.0f; }

namespace {
template <class Def>
Def placed(Def d, const std::string& name, const Place& p) {
    d.name = name;
    d.anchorMin = d.anchorMax = p.anchor;
    d.pivot = p.pivot;
    d.position = p.position;
    d.size = p.size;
    return d;
}
}  // namespace

GameObject* box(GameObject* parent, const std::string& name, const Place& p) {
    return &ui::createElement(parent, placed(ui::defaultElementDef(), name, p))->gameObject();
}

Image* panel(GameObject* parent, const std::string& name, const Place& p, Color color) {
    ui::ImageDef d = placed(ui::defaultImageDef(), name, p);
    d.texture = roundedTexture();
    d.color = color;
    d.sliceBorder = Vec4(24);
    d.borderScale = 0.5f;
    return ui::createImage(parent, d);
}

Text* label(GameObject* parent, const std::string& name, const Place& p, const std::string& str, int fontSize,
            TextAnchor align, Color color) {
    ui::TextDef d = placed(ui::defaultTextDef(), name, p);
    d.text = str;
    d.fontSize = fontSize;
    d.alignment = align;
    d.color = color;
    d.shadowOffset = fontSize >= 22 ? 2.0f : 1.0f;
    Text* t = ui::createText(parent, d);
    auto* fit = t->gameObject().addComponent<FitText>();
    fit->maxSize = fontSize;
    fit->minSize = std::max(10, fontSize * 11 / 20);
    return t;
}

Text* localLabel(GameObject* parent, const std::string& name, const Place& p, int textID, int fontSize,
                 TextAnchor align, Color color) {
    Text* t = label(parent, name, p, "", fontSize, align, color);
    t->gameObject().addComponent<LabelLocalizer>(textID);
    return t;
}

GUIButton* button(GameObject* parent, const std::string& name, const Place& p, int textID, Style style,
                  std::function<void(int)> onSelect) {
    Image* img = panel(parent, name, p, Color::white());
    const ButtonColours c = coloursFor(style);
    Text* caption =
        label(&img->gameObject(), "Label", Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, p.size - Vec2(20, 6)},
              "", std::clamp(static_cast<int>(p.size.y * 0.4f), 16, 24), TextAnchor::MiddleCenter, c.text);
    caption->setWrap(false);
    caption->setShadowOffset(style == Style::Primary ? 0.0f : 1.5f);
    GUIButton* b = img->gameObject().addComponent<GUIButton>();
    b->textObject = caption;
    b->textID = textID;
    b->normalCol = c.normal;
    b->hilightCol = c.hilight;
    b->selectCol = c.select;
    b->disabledCol = Color(0.3f, 0.32f, 0.38f, 0.6f);
    b->callBackSelect = std::move(onSelect);
    img->setColor(c.normal);
    return b;
}

InputField* field(GameObject* parent, const std::string& name, const Place& p, int placeholderID,
                  bool password, int characterLimit) {
    ui::InputFieldDef d = placed(ui::defaultInputFieldDef(), name, p);
    d.texture = roundedTexture();
    d.sliceBorder = Vec4(24);
    d.borderScale = 0.5f;
    d.color = Palette::field;
    d.placeholder = TavoLocalize::get(placeholderID);
    d.fontSize = 21;
    d.textColor = Palette::text;
    d.placeholderColor = Color(1, 1, 1, 0.42f);
    d.padding = 14;
    d.contentType = password ? InputField::ContentType::Password : InputField::ContentType::Standard;
    d.characterLimit = characterLimit;
    InputField* f = ui::createInputField(parent, d);
    if (Text* t = f->textComponent()) t->setWrap(false);
    f->gameObject().addComponent<FieldFocusLook>();
    return f;
}

Image* icon(GameObject* parent, const std::string& name, const Place& p, std::shared_ptr<Texture> texture) {
    Image* img = box(parent, name, p)->addComponent<Image>(std::move(texture));
    img->setPreserveAspect(true);
    img->setRaycastTarget(false);
    return img;
}

std::shared_ptr<Texture> roundedTexture() {
    static std::shared_ptr<Texture> t = [] {
        const int size = 64;
        const float radius = 22;
        auto tex = std::make_shared<Texture>(size, size, 4, "UiRounded");
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float cx = std::clamp(x + 0.5f, radius, size - radius);
                const float cy = std::clamp(y + 0.5f, radius, size - radius);
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                const float a = std::clamp(radius - d, 0.0f, 1.0f);
                const float rim = std::clamp(1.0f - std::abs(radius - 1.5f - d) / 1.3f, 0.0f, 1.0f);
                const float shade = 0.86f + 0.14f * (static_cast<float>(y) / size);
                const float v = std::min(1.0f, shade + rim * 0.14f);
                tex->setPixel(x, y, Color(v, v, v, a));
            }
        tex->setWrap(Texture::Wrap::Clamp);
        return tex;
    }();
    return t;
}

std::shared_ptr<Texture> ringTexture() {
    static std::shared_ptr<Texture> t = [] {
        const int size = 64;
        const float radius = 22;
        auto tex = std::make_shared<Texture>(size, size, 4, "UiRing");
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float cx = std::clamp(x + 0.5f, radius, size - radius);
                const float cy = std::clamp(y + 0.5f, radius, size - radius);
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                // A band about 3 px wide just inside the edge, soft on both sides.
                const float a = std::clamp(1.6f - std::abs(radius - 2.5f - d) / 1.2f, 0.0f, 1.0f);
                tex->setPixel(x, y, Color(1, 1, 1, std::min(a, 1.0f)));
            }
        tex->setWrap(Texture::Wrap::Clamp);
        return tex;
    }();
    return t;
}

std::shared_ptr<Texture> gemIcon() {
    // The shard as the shops and the level draw it.
    static std::shared_ptr<Texture> t = Resources::loadTexture("Interface/Shard");
    return t;
}

std::shared_ptr<Texture> personIcon() {
    static std::shared_ptr<Texture> t = [] {
        const int n = 64;
        auto tex = std::make_shared<Texture>(n, n, 4, "UiPerson");
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float px = x + 0.5f - n / 2.0f, py = y + 0.5f;
                const float head = std::hypot(px, py - 44) - 11;
                const float body = std::max(std::hypot(px, (py - 8) * 1.1f) - 24, 4.0f - py + 4);
                const float d = std::min(head, body);
                tex->setPixel(x, y, Color(1, 1, 1, std::clamp(0.5f - d, 0.0f, 1.0f)));
            }
        return tex;
    }();
    return t;
}

std::shared_ptr<Texture> starIcon() {
    static std::shared_ptr<Texture> t = [] {
        const int n = 64;
        auto tex = std::make_shared<Texture>(n, n, 4, "UiStar");
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float dx = x + 0.5f - n / 2.0f, dy = y + 0.5f - n / 2.0f;
                const float r = std::hypot(dx, dy) / (n / 2.0f), ang = std::atan2(dy, dx);
                const float edge = 0.5f + 0.22f * std::cos(5 * (ang - kPi / 2));
                const float a = std::clamp((edge * 0.95f - r) * 30, 0.0f, 1.0f);
                tex->setPixel(x, y, Color(1, 0.85f, 0.3f, a));
            }
        return tex;
    }();
    return t;
}

}  // namespace UiKit

void FieldFocusLook::lateUpdate() {
    const InputField* f = getComponent<InputField>();
    Image* img = getComponent<Image>();
    if (!f || !img) return;
    if (!f->interactable())
        img->setColor(Color(0.85f, 0.92f, 1.0f, 0.07f));
    else
        img->setColor(f->isFocused() ? Color(0.45f, 0.85f, 1.0f, 0.3f) : UiKit::Palette::field);
}

int FitText::fittingSize(const Text& text, Vec2 box, int maxSize, int minSize) {
    auto font = text.resolvedFont();
    if (!font || text.text().empty() || box.x <= 0 || box.y <= 0) return maxSize;
    for (int size = maxSize; size > minSize; --size) {
        Font::LayoutOptions o;
        o.pixelSize = size;
        o.wrap = text.wrap();
        o.box = box;
        o.lineSpacing = text.lineSpacing();
        const Font::Layout lay = font->layout(text.text(), o);
        // A little room to spare: the screen lays the text out at its own pixel size.
        const bool fits = lay.size.x <= box.x * 0.96f && lay.size.y <= box.y + 0.5f;
        if (fits) return size;
    }
    return minSize;
}

void FitText::lateUpdate() {
    Text* t = getComponent<Text>();
    RectTransform* rt = getComponent<RectTransform>();
    if (!t || !rt) return;
    const Vec2 size = rt->rect().size();
    if (t->text() == last_ && size == lastBox_) return;
    last_ = t->text();
    lastBox_ = size;
    t->setFontSize(fittingSize(*t, size, maxSize, minSize));
}
