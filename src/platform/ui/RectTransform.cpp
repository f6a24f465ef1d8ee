/*
 * Works out where interface elements lie on screen. A frame pairs a rectangle in local units, with
 * the pivot at the origin, with a matrix from those units to screen pixels. frameOf() builds it by
 * recursion from the outermost canvas, or the bare screen, down to the element, with within()
 * adding one level at a time. Sizes, corners and hit tests all start from such a frame, computed
 * anew on each query. layoutChain() and frameAlong() split the same work into a recorded path and
 * its replay.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/system/Screen.h"
#include "platform/ui/Canvas.h"

namespace {
glm::mat3 translate2(Vec2 t) {
    glm::mat3 m(1);
    // glm matrices are indexed by column first, so this sets the translation column.
    m[2] = glm::vec3(t, 1);
    return m;
}
glm::mat3 scale2(Vec2 s) {
    glm::mat3 m(1);
    m[0][0] = s.x;
    m[1][1] = s.y;
    return m;
}
glm::mat3 rotate2(float radians) {
    glm::mat3 m(1);
    const float c = std::cos(radians), s = std::sin(radians);
    m[0][0] = c, m[0][1] = s;
    m[1][0] = -s, m[1][1] = c;
    return m;
}

// The nearest ancestor that lays out its children: an element or a canvas.
const GameObject* layoutParent(const GameObject& o) {
    for (const GameObject* p = o.parent(); p; p = p->parent())
        if (p->getComponent<RectTransform>() || p->getComponent<Canvas>()) return p;
    return nullptr;
}
}  // namespace

namespace {
RectTransform::Frame screenFrame() {
    const Vec2 screen(Screen::width(), Screen::height());
    return {glm::mat3(1), Rect(0, 0, screen.x, screen.y)};
}
// Puts the origin at the screen centre and divides the size by the scale. With 1920x1080 pixels
// and scale 2 the canvas measures 960x540 units, and its corner (480, 270) maps to pixel (1920,
// 1080).
RectTransform::Frame canvasFrame(const Canvas& canvas) {
    const Vec2 screen(Screen::width(), Screen::height());
    const float s = canvas.scaleFactor();
    const Vec2 size = screen / s;
    return {translate2(screen * 0.5f) * scale2(Vec2(s)), Rect(-size.x / 2, -size.y / 2, size.x, size.y)};
}
}  // namespace

// Places an element in its parent's frame. The anchors pick a box inside the parent and sizeDelta_
// is added to that box's size: in a 960x540 parent, anchors (0,0) to (1,1) with a delta of
// (-20,-20) give 940x520.
RectTransform::Frame RectTransform::within(const Frame& pf, const GameObject& o) const {
    const Vec2 pmin = pf.rect.min(), psize = pf.rect.size();
    const Vec2 a0 = pmin + psize * anchorMin_, a1 = pmin + psize * anchorMax_;
    const Vec2 size = (a1 - a0) + sizeDelta_;
    // The object's local position is the offset of the pivot from the pivot's point within the
    // anchor box.
    const Vec2 pivotPos = a0 + (a1 - a0) * pivot_ + anchoredPosition();
    const Vec3 sc = o.localScale();
    const Vec3 right = o.localRotation() * Vec3(1, 0, 0);
    // Only the turn in the screen plane counts, read from where the rotated x axis points.
    const float angle = std::atan2(right.y, right.x);
    Frame f;
    f.rect = Rect(-size.x * pivot_.x, -size.y * pivot_.y, size.x, size.y);
    // Applied right to left: scale, rotate, move to the pivot, then the parent's mapping. Another
    // order would turn or stretch the element's offset too. Scale stays in the matrix and leaves
    // the rectangle's size alone.
    f.toScreen = pf.toScreen * translate2(pivotPos) * rotate2(angle) * scale2(Vec2(sc.x, sc.y));
    return f;
}

RectTransform::Frame RectTransform::frameOf(const GameObject* o) {
    if (!o) return screenFrame();
    const Canvas* canvas = o->getComponent<Canvas>();
    const GameObject* parent = layoutParent(*o);
    // Only a canvas with no layout parent takes its size from the screen; a nested one is laid out
    // like any other element.
    if (canvas && !parent) return canvasFrame(*canvas);
    const RectTransform* rt = o->getComponent<RectTransform>();
    const Frame pf = frameOf(parent);
    if (!rt) return pf;  // a plain object inside the interface passes its parent's frame on
    return rt->within(pf, *o);
}

// Records the path that frameOf() would climb, so that frameAlong() can repeat the layout without
// searching for parents and components. A chain goes stale when objects on the path are moved to
// another parent or destroyed.
RectTransform::LayoutChain RectTransform::layoutChain(const GameObject* o) {
    LayoutChain chain;
    for (const GameObject* cur = o; cur;) {
        const Canvas* canvas = cur->getComponent<Canvas>();
        const GameObject* parent = layoutParent(*cur);
        if (canvas && !parent) {
            chain.canvas = canvas;
            break;
        }
        chain.links.push_back({cur, cur->getComponent<RectTransform>()});
        cur = parent;
    }
    // Collected from the element outwards, but each frame needs its parent's first.
    std::reverse(chain.links.begin(), chain.links.end());
    return chain;
}

// Must agree with frameOf(): same starting frame, same within() steps, and links without a
// RectTransform pass the frame on unchanged.
RectTransform::Frame RectTransform::frameAlong(const LayoutChain& chain) {
    Frame f = chain.canvas ? canvasFrame(*chain.canvas) : screenFrame();
    for (const LayoutChain::Link& l : chain.links)
        if (l.rect) f = l.rect->within(f, *l.object);
    return f;
}

void RectTransform::layoutChanged() { gameObject().scene().structureChanged(); }

RectTransform::Frame RectTransform::frame() const { return frameOf(&gameObject()); }

Vec2 RectTransform::anchoredPosition() const {
    const Vec3 p = gameObject().localPosition();
    return {p.x, p.y};
}

void RectTransform::setAnchoredPosition(Vec2 p) {
    const Vec3 old = gameObject().localPosition();
    // The depth shares the same vector and must survive a move in the plane.
    gameObject().setLocalPosition(Vec3(p, old.z));
}

// Both anchors share one point, so the anchor box is empty and the size delta is the full size.
void RectTransform::place(Vec2 anchor, Vec2 pivot, Vec2 position, Vec2 size) {
    set(anchorMin_, anchor);
    set(anchorMax_, anchor);
    set(pivot_, pivot);
    set(sizeDelta_, size);
    setAnchoredPosition(position);
}

// Stretches over the parent with the given margins. For 10 left and 30 right in a parent 100 wide,
// the size delta is -40 and the position -10: the element is 60 wide, spanning -40 to 20 in a
// parent spanning -50 to 50.
void RectTransform::fill(float left, float bottom, float right, float top) {
    set(anchorMin_, Vec2(0, 0));
    set(anchorMax_, Vec2(1, 1));
    set(pivot_, Vec2(0.5f, 0.5f));
    set(sizeDelta_, Vec2(-(left + right), -(bottom + top)));
    setAnchoredPosition(Vec2((left - right) * 0.5f, (bottom - top) * 0.5f));
}

Rect RectTransform::rect() const { return frame().rect; }

std::array<Vec3, 4> RectTransform::getLocalCorners() const {
    const Rect r = rect();
    return {Vec3(r.x, r.y, 0), Vec3(r.x, r.y + r.height, 0), Vec3(r.x + r.width, r.y + r.height, 0),
            Vec3(r.x + r.width, r.y, 0)};
}

// Corners in screen pixels with z 0, in the order of getLocalCorners(): bottom-left, top-left,
// top-right, bottom-right.
std::array<Vec3, 4> RectTransform::getWorldCorners() const {
    const Frame f = frame();
    std::array<Vec3, 4> out;
    const Vec2 c[4] = {f.rect.min(),
                       {f.rect.x, f.rect.y + f.rect.height},
                       f.rect.max(),
                       {f.rect.x + f.rect.width, f.rect.y}};
    for (int i = 0; i < 4; ++i) out[i] = Vec3(Vec2(f.toScreen * glm::vec3(c[i], 1)), 0);
    return out;
}

// The upright box around the corners, so a turned element gets a larger one: a 100 pixel square at
// 45 degrees yields about 141.
Rect RectTransform::screenRect() const {
    const auto c = getWorldCorners();
    Vec2 mn(c[0]), mx(c[0]);
    for (const Vec3& p : c) mn = glm::min(mn, Vec2(p)), mx = glm::max(mx, Vec2(p));
    return Rect::fromMinMax(mn, mx);
}

Vec2 RectTransform::screenToLocal(Vec2 screen) const {
    const Frame f = frame();
    const float det = glm::determinant(f.toScreen);
    // A collapsed frame has no inverse; the huge coordinates lie far outside ordinary rectangles.
    if (std::abs(det) < 1e-12f) return Vec2(1e30f);  // scaled to nothing
    return Vec2(glm::inverse(f.toScreen) * glm::vec3(screen, 1));
}

void RectTransform::setScreenPosition(Vec2 screen) {
    // The pivot sits at anchor point + anchoredPosition in the parent's units.
    const Frame pf = frameOf(layoutParent(gameObject()));
    // With a collapsed parent no position would reach the point, so the element stays put.
    if (std::abs(glm::determinant(pf.toScreen)) < 1e-12f) return;
    const Vec2 inParent = Vec2(glm::inverse(pf.toScreen) * glm::vec3(screen, 1));
    const Vec2 a0 = pf.rect.min() + pf.rect.size() * anchorMin_;
    const Vec2 a1 = pf.rect.min() + pf.rect.size() * anchorMax_;
    // Reverses the pivot step of within(): what remains after subtracting the anchor point is the
    // anchored position.
    setAnchoredPosition(inParent - (a0 + (a1 - a0) * pivot_));
}

bool RectTransform::containsScreenPoint(Vec2 screen) const { return contains(frame(), screen); }

// Takes the point back into local units, so turned and scaled elements are tested by their true
// shape rather than their bounding box. An element scaled to nothing holds no point.
bool RectTransform::contains(const Frame& f, Vec2 screen) {
    if (std::abs(glm::determinant(f.toScreen)) < 1e-12f) return false;
    const Vec2 local = Vec2(glm::inverse(f.toScreen) * glm::vec3(screen, 1));
    return f.rect.contains(local);
}

Canvas* RectTransform::canvas() const {
    Canvas* found = nullptr;
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        if (Canvas* c = o->getComponent<Canvas>()) found = c;
    return found;
}
