/*
 * Shows a long text through a fixed box by putting only the visible lines into the view. setText()
 * caps and wraps the text into lines_, scrollTo() picks the first line, and show() writes the
 * visible slice and places the thumb. lateUpdate() wraps again when the box width or font size
 * changes, and update() turns wheel, keys and touch into scrolling.
 */
#include "frontend/TextScrollBox.h"

#include <algorithm>
#include <cmath>

#include "platform/assets/Font.h"
#include "platform/common/Utf8.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

std::string TextScrollBox::capped(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    const std::string ellipsis = "\xE2\x80\xA6";
    // Room is kept for the three bytes of the ellipsis: with maxBytes 10 the text is cut at byte
    // 7, or earlier if that falls inside a letter.
    size_t cut = maxBytes > ellipsis.size() ? maxBytes - ellipsis.size() : 0;
    // Back off to the start of a letter.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + ellipsis;
}

void TextScrollBox::setText(const std::string& text) {
    text_ = capped(text);
    first_ = 0;
    // No real width equals -1, so if wrap() has to give up for want of a view, lateUpdate() wraps
    // once one is there.
    wrappedWidth_ = -1;
    wrap();
    show();
}

int TextScrollBox::visibleLines() const {
    const Text* t = view.get();
    const RectTransform* rt = t ? t->rectTransformIfAny() : nullptr;
    if (!t || !rt) return 1;
    auto font = t->resolvedFont();
    const float lh = font ? font->lineHeight(t->fontSize()) * t->lineSpacing() : t->fontSize() * 1.2f;
    // Only whole lines count, and at least one, so scrolling still works in a box lower than a
    // line.
    return std::max(1, static_cast<int>(std::floor(rt->rect().height / std::max(lh, 1.0f))));
}

// Any line number may be passed. With 40 lines and 10 visible, first_ stays within 0 to 30; a text
// that fits stays at 0.
void TextScrollBox::scrollTo(int line) {
    const int last = std::max(0, lineCount() - visibleLines());
    first_ = std::clamp(line, 0, last);
    show();
}

void TextScrollBox::wrap() {
    Text* t = view.get();
    const RectTransform* rt = t ? t->rectTransformIfAny() : nullptr;
    if (!t || !rt) return;
    const float width = rt->rect().width;
    // Remembers what this wrap was made for; lateUpdate() compares against these two values.
    wrappedWidth_ = width;
    wrappedSize_ = t->fontSize();
    lines_.clear();
    auto font = t->resolvedFont();
    const auto fits = [&](const std::string& s) {
        // Without a font nothing can be measured, so every line counts as fitting and only line
        // breaks split the text.
        return !font || font->measureWidth(s, t->fontSize()) <= width;
    };
    size_t start = 0;
    // The <= lets an empty text through once, giving one empty line; a text ending in a line break
    // likewise gets a last empty line.
    while (start <= text_.size()) {
        size_t end = text_.find('\n', start);
        if (end == std::string::npos) end = text_.size();
        std::string para = text_.substr(start, end - start);
        if (!para.empty() && para.back() == '\r') para.pop_back();
        std::string line;
        size_t i = 0;
        while (i < para.size()) {
            size_t sp = para.find(' ', i);
            if (sp == std::string::npos) sp = para.size();
            std::string word = para.substr(i, sp - i);
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (fits(candidate) || line.empty()) {
                line = candidate;
                // A single word wider than the box is broken between letters.
                while (!fits(line)) {
                    // Decoded to whole code points so that a cut never splits a UTF-8 sequence. n
                    // stops at 1, so each pass takes off at least one letter even if none fits.
                    std::u32string cps = utf8::decode(line);
                    size_t n = cps.size();
                    while (n > 1 && !fits(utf8::encode(cps.substr(0, n)))) --n;
                    lines_.push_back(utf8::encode(cps.substr(0, n)));
                    line = utf8::encode(cps.substr(n));
                }
            } else {
                lines_.push_back(line);
                line = word;
            }
            i = sp + 1;
        }
        lines_.push_back(line);
        if (end == text_.size()) break;
        start = end + 1;
    }
}

void TextScrollBox::show() {
    Text* t = view.get();
    if (!t) return;
    const int n = visibleLines();
    std::string out;
    for (int i = first_; i < std::min(lineCount(), first_ + n); ++i) {
        if (!out.empty()) out += "\n";
        out += lines_[i];
    }
    t->setText(out);
    if (Image* th = thumb.get()) {
        const bool needed = lineCount() > n;
        th->setEnabled(needed);
        if (needed) {
            RectTransform& r = th->rectTransform();
            const float share = static_cast<float>(n) / lineCount();
            const float pos = static_cast<float>(first_) / std::max(1, lineCount() - n);
            // With 40 lines, 10 visible and first_ 15, share is 0.25 and pos 0.5, so the thumb
            // spans 0.375 to 0.625. Anchors count from the bottom, hence the 1 - at the front.
            r.setAnchors(Vec2(0, 1 - pos * (1 - share) - share), Vec2(1, 1 - pos * (1 - share)));
        }
    }
}

void TextScrollBox::lateUpdate() {
    Text* t = view.get();
    const RectTransform* rt = t ? t->rectTransformIfAny() : nullptr;
    if (rt && (rt->rect().width != wrappedWidth_ || t->fontSize() != wrappedSize_)) {
        wrap();
        // The line number is kept, not the place in the text; scrollTo() brings it back into range
        // if there are now fewer lines.
        scrollTo(first_);
    }
}

void TextScrollBox::update() {
    const RectTransform* rt = getComponent<RectTransform>();
    if (!rt) return;
    const bool over = rt->containsScreenPoint(Input::mousePosition());
    if (!over) {
        // Drops the unfinished part of a drag, so it does not carry over to the next one.
        dragCarry_ = 0;
        return;
    }
    const float wheel = Input::mouseScrollDelta().y;
    if (wheel != 0) scrollBy(wheel > 0 ? -3 : 3);
    if (Input::getKeyDown(Key::Down)) scrollBy(1);
    if (Input::getKeyDown(Key::Up)) scrollBy(-1);
    // A finger drags the text along with it.
    if (Input::touchCount() == 1) {
        const Touch touch = Input::getTouch(0);
        const Text* t = view.get();
        const float lh = t ? t->fontSize() * 1.2f : 20;
        // Screen movement is divided by the vertical scale to get the box's own units. Whole line
        // heights become scroll steps and the rest is carried on: with lh 24, a drag of 60 scrolls
        // two lines and keeps 12.
        dragCarry_ +=
            touch.deltaPosition.y / (rt->frame().toScreen[1][1] > 0 ? rt->frame().toScreen[1][1] : 1);
        while (dragCarry_ > lh) dragCarry_ -= lh, scrollBy(1);
        while (dragCarry_ < -lh) dragCarry_ += lh, scrollBy(-1);
    }
}
