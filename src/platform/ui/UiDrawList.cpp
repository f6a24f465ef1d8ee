/*
 * Turns widgets and overlay commands into triangles grouped by texture and layer. UiDraw::canvases
 * opens a layer for each active canvas and lets its graphics append through drawInto, then adds
 * the visible carets; UiDraw::overlay appends one more layer. Whatever the source, the shapes end
 * in UiDrawList::quad, which extends the current run or starts another. Text and caret share one
 * rule for the pixel size, and the two must stay in step or the caret drifts from the letters.
 */
#include "platform/ui/UiDrawList.h"

#include <algorithm>
#include <cmath>

#include "platform/assets/Font.h"
#include "platform/assets/Texture.h"
#include "platform/common/Utf8.h"
#include "platform/core/GameObject.h"
#include "platform/core/Rect.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

void UiDrawList::clear() {
    vertices_.clear();
    runs_.clear();
    layers_.clear();
    widgets_ = 0;
}

// Records where the layer's runs will start; quad raises the count as it adds them.
void UiDrawList::beginLayer() { layers_.push_back({static_cast<uint32_t>(runs_.size()), 0}); }

void UiDrawList::quad(const std::shared_ptr<Texture>& texture, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 uv0,
                      Vec2 uv1, Vec4 color) {
    if (layers_.empty()) beginLayer();
    Layer& layer = layers_.back();
    // A layer's first quad starts a run even if the texture matches the previous layer's, so no
    // run crosses a layer boundary. The count is tested first because runs_ may still be empty,
    // when back() would be invalid.
    if (layer.runCount == 0 || runs_.back().texture != texture) {
        runs_.push_back({texture, static_cast<uint32_t>(vertices_.size()), 0});
        ++layer.runCount;
    }
    vertices_.push_back({a, uv0, color});
    vertices_.push_back({b, {uv0.x, uv1.y}, color});
    vertices_.push_back({c, uv1, color});
    vertices_.push_back({a, uv0, color});
    vertices_.push_back({c, uv1, color});
    vertices_.push_back({d, {uv1.x, uv0.y}, color});
    runs_.back().count += 6;
}

namespace {

Vec4 toVec4(Color c) { return {c.r, c.g, c.b, c.a}; }
// The third coordinate of 1 makes the matrix apply its translation as well.
Vec3 toScreen(const glm::mat3& m, Vec2 p) { return Vec3(Vec2(m * glm::vec3(p, 1)), 0); }

void drawImage(UiDrawList& out, const Image& img, const RectTransform::Frame& f) {
    Rect r = f.rect;
    const std::shared_ptr<Texture>& tex = img.texture();
    // Shrinks the longer side and centres the result: a square texture in a 200 x 100 rectangle
    // gives ra 2 against ta 1, so the width becomes 100 and x moves by 50.
    if (img.preserveAspect() && tex) {
        const float ta = static_cast<float>(tex->width()) / tex->height();
        const float ra = r.width / std::max(r.height, 1e-4f);
        if (ra > ta) {
            const float w = r.height * ta;
            r.x += (r.width - w) * 0.5f, r.width = w;
        } else {
            const float h = r.width / ta;
            r.y += (r.height - h) * 0.5f, r.height = h;
        }
    }
    const Vec4 col = toVec4(img.color());
    const Rect uv = img.uvRect();
    const Vec4 bd = img.sliceBorder();
    // Without a texture there is nothing to slice, and returning here also keeps the texture size
    // lookups below from a null pointer.
    if (!tex || (bd.x <= 0 && bd.y <= 0 && bd.z <= 0 && bd.w <= 0)) {
        out.quad(tex, toScreen(f.toScreen, r.min()), toScreen(f.toScreen, {r.x, r.y + r.height}),
                 toScreen(f.toScreen, r.max()), toScreen(f.toScreen, {r.x + r.width, r.y}), uv.min(),
                 uv.max(), col);
        return;
    }
    // Nine slices: corners keep their size.
    const float s = img.borderScale();
    // Each border is held to half the rectangle so opposite ones cannot cross. With borders of 20
    // at scale 1 in a width of 30, both become 15 and the middle column is left with no width.
    const float xs[4] = {r.x, r.x + std::min(bd.x * s, r.width / 2),
                         r.x + r.width - std::min(bd.z * s, r.width / 2), r.x + r.width};
    const float ys[4] = {r.y, r.y + std::min(bd.y * s, r.height / 2),
                         r.y + r.height - std::min(bd.w * s, r.height / 2), r.y + r.height};
    // Texture cuts use the unscaled border, so borderScale changes the size on screen but not
    // which texels a corner shows.
    const float us[4] = {0, bd.x / tex->width(), 1 - bd.z / tex->width(), 1};
    const float vs[4] = {0, bd.y / tex->height(), 1 - bd.w / tex->height(), 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Drops columns and rows that have no extent, such as the side of a missing border.
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            out.quad(tex, toScreen(f.toScreen, {xs[i], ys[j]}), toScreen(f.toScreen, {xs[i], ys[j + 1]}),
                     toScreen(f.toScreen, {xs[i + 1], ys[j + 1]}), toScreen(f.toScreen, {xs[i + 1], ys[j]}),
                     {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, col);
        }
}

// Lays a text out at the pixel size it shows at, in the element's own units.
void drawText(UiDrawList& out, Font& font, const std::string& str, int fontSize, TextAnchor anchor, bool wrap,
              float lineSpacing, Color color, const RectTransform::Frame& f, Vec2 offset) {
    // The length of the matrix's first column is the number of screen pixels per element unit
    // along x.
    const float s = std::max(glm::length(Vec2(f.toScreen[0])), 1e-3f);
    // Font size 24 at 1.5 pixels per unit is laid out at 36 pixels, and k = 24 / 36 brings the
    // result back to units. Past the 4 to 256 limits k still makes up the difference, so the text
    // keeps its size on screen and only its raster detail changes.
    const int px = std::clamp(static_cast<int>(std::lround(fontSize * s)), 4, 256);
    const float k = static_cast<float>(fontSize) / px;  // element units per laid-out pixel
    Font::LayoutOptions o;
    o.pixelSize = px;
    o.anchor = anchor;
    o.wrap = wrap;
    o.lineSpacing = lineSpacing;
    // The box goes to the font in layout pixels, so wrapping and alignment happen at the same
    // scale as the glyphs.
    o.box = f.rect.size() / k;
    Font::Layout lay = font.layout(str, o);
    const Vec4 col = toVec4(color);
    const Vec2 base = f.rect.min() + offset;
    for (const auto& q : lay.quads) {
        const Vec2 a = base + q.min * k, b = base + q.max * k;
        out.quad(lay.atlas, toScreen(f.toScreen, a), toScreen(f.toScreen, {a.x, b.y}),
                 toScreen(f.toScreen, b), toScreen(f.toScreen, {b.x, a.y}), q.uv0, q.uv1, col);
    }
}

}  // namespace

// ---- what each widget draws ------------------------------------------------------

bool Image::drawInto(UiDrawList& out, const RectTransform& rect) const {
    drawImage(out, *this, rect.frame());
    return true;
}

bool Text::drawInto(UiDrawList& out, const RectTransform& rect) const {
    auto font = resolvedFont();
    // Returning false keeps an empty label out of the widget count.
    if (!font || text().empty()) return false;
    const RectTransform::Frame f = rect.frame();
    // Drawn before the text so that the text covers it; y grows upwards, so the negative offset
    // puts it below and to the right.
    if (shadowOffset() > 0)
        drawText(out, *font, text(), fontSize(), alignment(), wrap(), lineSpacing(),
                 Color(0, 0, 0, color().a * 0.6f), f, Vec2(shadowOffset(), -shadowOffset()));
    drawText(out, *font, text(), fontSize(), alignment(), wrap(), lineSpacing(), color(), f, Vec2(0));
    return true;
}

// ---- the frame's lists ------------------------------------------------------------

namespace UiDraw {

std::optional<std::array<Vec3, 4>> caret(const InputField& field) {
    if (!field.isFocused()) return std::nullopt;
    Text* t = field.textComponent();
    if (!t || !t->isActiveAndEnabled()) return std::nullopt;
    auto font = t->resolvedFont();
    const RectTransform* rt = t->rectTransformIfAny();
    if (!font || !rt) return std::nullopt;
    const RectTransform::Frame f = rt->frame();
    // Same size calculation as drawText, so the widths measured below match the glyphs drawn.
    const float s = std::max(glm::length(Vec2(f.toScreen[0])), 1e-3f);
    const int px = std::clamp(static_cast<int>(std::lround(t->fontSize() * s)), 4, 256);
    const float k = static_cast<float>(t->fontSize()) / px;
    const std::u32string shown = utf8::decode(field.displayText());
    // The position counts code points, hence the decoding: cutting the UTF-8 bytes could split a
    // letter. Clamping covers a position beyond the displayed text.
    const int at = std::clamp(field.caretPosition(), 0, static_cast<int>(shown.size()));
    const float before = font->measureWidth(utf8::encode(shown.substr(0, at)), px) * k;
    const float total = font->measureWidth(utf8::encode(shown), px) * k;
    // The value is read as row * 3 + column, rows from the top and columns from the left: 4 gives
    // column 1 and row 1, the centre both ways. The text is taken to be a single line.
    const int a = static_cast<int>(t->alignment());
    const Rect& r = f.rect;
    const float x0 = a % 3 == 0 ? r.x : a % 3 == 1 ? r.center().x - total / 2 : r.x + r.width - total;
    const float lineH = font->lineHeight(px) * k;
    const float top = a / 3 == 0 ? r.y + r.height : a / 3 == 1 ? r.center().y + lineH / 2 : r.y + lineH;
    const float x = x0 + before;
    // At least 1.5 pixels wide on screen. For font size 20 the other term is 1.2 units, so at one
    // pixel per unit 1.5 wins, and at two pixels per unit 1.2 wins over 0.75.
    const float w = std::max(1.5f / s, t->fontSize() * 0.06f);
    return std::array<Vec3, 4>{
        toScreen(f.toScreen, {x, top - lineH * 0.9f}), toScreen(f.toScreen, {x, top - lineH * 0.1f}),
        toScreen(f.toScreen, {x + w, top - lineH * 0.1f}), toScreen(f.toScreen, {x + w, top - lineH * 0.9f})};
}

void canvases(const Scene& scene, UiDrawList& out) {
    for (Canvas* c : Canvas::inDrawOrder(scene)) {
        // An inactive canvas is skipped before beginLayer, so it leaves no empty layer.
        if (!c->gameObject().activeInHierarchy()) continue;
        out.beginLayer();
        for (Graphic* g : c->graphicsInOrder()) {
            if (g->color().a <= 0.001f) continue;
            const RectTransform* rt = g->rectTransformIfAny();
            if (rt && g->drawInto(out, *rt)) out.countWidget();
        }
        // Carets come after all the canvas's graphics, so none of them can cover one. The blink is
        // tested here because caret only checks the focus, not the visible half.
        for (InputField* field : c->gameObject().getComponentsInChildren<InputField>()) {
            if (!field->caretVisible()) continue;
            if (auto q = caret(*field)) {
                const Text* t = field->textComponent();
                out.quad(nullptr, (*q)[0], (*q)[1], (*q)[2], (*q)[3], Vec2(0), Vec2(1), toVec4(t->color()));
            }
        }
    }
}

void overlay(UiDrawList& out, Vec2 screenSize) {
    const auto& cmds = Overlay::commands();
    if (cmds.empty()) return;
    out.beginLayer();
    // Needed to flip y: on a screen 720 high, a rectangle at y 10 from the top with height 30
    // starts at 680 from the bottom.
    const float screenH = screenSize.y;
    for (const Overlay::Command& c : cmds) {
        // Overlay rectangles are top-left based.
        Rect r(c.rect.x, screenH - (c.rect.y + c.rect.height), c.rect.width, c.rect.height);
        if (c.texture) {
            Vec2 uv0(0), uv1(1);
            const float ta = static_cast<float>(c.texture->width()) / c.texture->height();
            const float ra = r.width / std::max(r.height, 1e-4f);
            if (c.scale == Overlay::ScaleMode::ScaleToFit) {
                if (ra > ta) {
                    const float w = r.height * ta;
                    r.x += (r.width - w) / 2;
                    r.width = w;
                } else {
                    const float h = r.width / ta;
                    r.y += (r.height - h) / 2;
                    r.height = h;
                }
            } else if (c.scale == Overlay::ScaleMode::ScaleAndCrop) {
                if (ra > ta) {
                    // Cropping keeps the rectangle and narrows the texture range: a square texture
                    // in a 200 x 100 rectangle gives v = 0.5, so v runs from 0.25 to 0.75.
                    const float v = ta / ra;
                    uv0.y = (1 - v) / 2;
                    uv1.y = 1 - uv0.y;
                } else {
                    const float u = ra / ta;
                    uv0.x = (1 - u) / 2;
                    uv1.x = 1 - uv0.x;
                }
            }
            out.quad(c.texture, Vec3(r.x, r.y, 0), Vec3(r.x, r.y + r.height, 0),
                     Vec3(r.x + r.width, r.y + r.height, 0), Vec3(r.x + r.width, r.y, 0), uv0, uv1,
                     toVec4(c.color));
        } else if (!c.text.empty()) {
            auto font = Font::defaultFont();
            if (!font) continue;
            // Builds a frame with no scaling, just a move to the rectangle's bottom-left corner,
            // so drawText treats one unit as one pixel and overlay font sizes are pixels.
            RectTransform::Frame f;
            f.rect = Rect(0, 0, r.width, r.height);
            f.toScreen = glm::mat3(1);
            f.toScreen[2] = glm::vec3(r.x, r.y, 1);
            drawText(out, *font, c.text, c.fontSize, c.anchor, true, 1, c.color, f, Vec2(0));
        }
    }
}

}  // namespace UiDraw
