// Text: a UTF-8 label in its element's rectangle: size in canvas units, colour,
// alignment, wrapping at the rectangle's width.
#pragma once

#include <memory>
#include <string>

#include "platform/assets/Font.h"
#include "platform/ui/Graphic.h"

class Text : public Graphic {
public:
    Text() = default;
    explicit Text(std::string text, int fontSize = 24) : text_(std::move(text)), size_(fontSize) {}

    const std::string& text() const { return text_; }
    void setText(std::string t) { text_ = std::move(t); }
    int fontSize() const { return size_; }
    void setFontSize(int s) { size_ = s < 1 ? 1 : s; }
    TextAnchor alignment() const { return alignment_; }
    void setAlignment(TextAnchor a) { alignment_ = a; }
    bool wrap() const { return wrap_; }
    void setWrap(bool on) { wrap_ = on; }
    float lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(float s) { lineSpacing_ = s; }
    // A dark copy drawn under the text, offset by this many canvas units (0: none).
    float shadowOffset() const { return shadow_; }
    void setShadowOffset(float d) { shadow_ = d; }
    const std::shared_ptr<Font>& font() const { return font_; }
    void setFont(std::shared_ptr<Font> f) { font_ = std::move(f); }
    std::shared_ptr<Font> resolvedFont() const { return font_ ? font_ : Font::defaultFont(); }

    // Width of the text on one line, in canvas units.
    float preferredWidth() const;

    bool drawInto(UiDrawList& out, const RectTransform& rect) const override;

private:
    std::string text_;
    int size_ = 24;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    bool wrap_ = true;
    float lineSpacing_ = 1;
    float shadow_ = 0;
    std::shared_ptr<Font> font_;
};
