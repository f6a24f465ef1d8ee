// Font: a TrueType face rasterised by FreeType into glyph atlases, one per pixel
// size, and the layout of UTF-8 text into glyph quads.
//
// Text is decoded with the shared UTF-8 decoder (invalid bytes become U+FFFD), so the accents of English,
// Spanish, German, French and Italian come out as they are typed. The default
// font is the first .ttf/.otf under the assets' "Fonts" folder, else the system's
// DejaVu Sans. Layout positions are pixels with y up, the origin at the
// bottom-left of the box the text is aligned in.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/MathTypes.h"
#include "platform/assets/Texture.h"

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

class Font {
public:
    struct Glyph {
        int width = 0, height = 0;
        int bearingX = 0, bearingY = 0;  // pixels from the pen to the bitmap's left and top
        float advance = 0;
        Vec2 uv0{0}, uv1{0};  // in the atlas, uv0 bottom-left
    };
    struct Quad {
        Vec2 min, max;  // pixels
        Vec2 uv0, uv1;
    };
    struct Layout {
        std::vector<Quad> quads;
        Vec2 size{0};  // of the laid-out text block
        int lines = 0;
        std::shared_ptr<Texture> atlas;
    };
    struct LayoutOptions {
        int pixelSize = 24;
        TextAnchor anchor = TextAnchor::UpperLeft;
        Vec2 box{0};            // width, height to align in (0: the text's own size)
        bool wrap = false;      // break lines at spaces to fit box.x
        float lineSpacing = 1;  // times the font's line height
    };

    ~Font();
    // nullptr (and a log line) when the file is missing or not a font.
    static std::shared_ptr<Font> fromFile(const std::string& path);
    static std::shared_ptr<Font> fromMemory(std::vector<unsigned char> bytes, std::string name);
    static std::shared_ptr<Font> defaultFont();

    const std::string& name() const { return name_; }
    const Glyph& glyph(char32_t codepoint, int pixelSize);
    std::shared_ptr<Texture> atlas(int pixelSize);
    float lineHeight(int pixelSize);
    float ascender(int pixelSize);

    Layout layout(std::string_view utf8, const LayoutOptions& options);
    float measureWidth(std::string_view utf8, int pixelSize);

private:
    struct SizeCache;
    Font() = default;
    SizeCache& sizeCache(int pixelSize);
    void selectSize(int pixelSize);

    std::string name_;
    std::vector<unsigned char> bytes_;
    void* face_ = nullptr;  // FT_Face
    int selectedSize_ = 0;
    std::map<int, std::unique_ptr<SizeCache>> sizes_;
};
