// TextMesh: text standing in the world (shard values, the marble's read-outs),
// turned to face the camera. characterSize is the world height of one line.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/assets/Font.h"
#include "platform/core/MathTypes.h"

class TextMesh : public Component {
public:
    ~TextMesh() override;

    const std::string& text() const { return text_; }
    void setText(std::string t) { text_ = std::move(t); }
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    float characterSize() const { return characterSize_; }  // world units per line
    void setCharacterSize(float s) { characterSize_ = s; }
    int fontSize() const { return fontSize_; }  // pixels the glyphs are drawn at
    void setFontSize(int px) { fontSize_ = px; }
    TextAnchor anchor() const { return anchor_; }
    void setAnchor(TextAnchor a) { anchor_ = a; }
    bool faceCamera() const { return faceCamera_; }
    void setFaceCamera(bool on) { faceCamera_ = on; }
    bool onTop() const { return onTop_; }  // drawn over the scene, ignoring depth
    void setOnTop(bool on) { onTop_ = on; }
    const std::shared_ptr<Font>& font() const { return font_; }
    void setFont(std::shared_ptr<Font> f) { font_ = std::move(f); }
    std::shared_ptr<Font> resolvedFont() const { return font_ ? font_ : Font::defaultFont(); }

protected:
    void engineEnable() override;
    void engineDisable() override;

private:
    std::string text_;
    Color color_ = Color::white();
    float characterSize_ = 0.5f;
    int fontSize_ = 48;
    TextAnchor anchor_ = TextAnchor::MiddleCenter;
    bool faceCamera_ = true, onTop_ = false;
    std::shared_ptr<Font> font_;
};
