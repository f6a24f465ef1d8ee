#include "platform/assets/Font.h"

#include <ft2build.h>

#include "platform/assets/Resources.h"
#include "platform/common/Utf8.h"
#include "platform/core/Log.h"
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) Log::error("FreeType cannot start");
        return l;
    }();
    return lib;
}

// The platform's own font, shipped with the game's packages.
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}  // namespace

struct Font::SizeCache {
    std::shared_ptr<Texture> atlas;
    std::unordered_map<char32_t, Glyph> glyphs;
    int penX = 1, penY = 1, rowHeight = 0;
    float lineHeight = 0, ascender = 0;
};

Font::~Font() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

std::shared_ptr<Font> Font::fromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::warning("Font not found: " + path);
        return nullptr;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    return fromMemory(std::move(bytes), std::filesystem::path(path).stem().string());
}

std::shared_ptr<Font> Font::fromMemory(std::vector<unsigned char> bytes, std::string name) {
    if (!library() || bytes.empty()) return nullptr;
    std::shared_ptr<Font> f(new Font());
    f->bytes_ = std::move(bytes);
    f->name_ = std::move(name);
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library(), f->bytes_.data(), static_cast<FT_Long>(f->bytes_.size()), 0, &face) !=
        0) {
        Log::warning("Not a font: " + f->name_);
        return nullptr;
    }
    f->face_ = face;
    return f;
}

std::shared_ptr<Font> Font::defaultFont() {
    static std::shared_ptr<Font> font;
    static bool tried = false;
    if (tried) return font;
    tried = true;
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::path(Resources::root()) / "Fonts";
    std::vector<std::filesystem::path> found;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".ttf" || ext == ".otf") found.push_back(e.path());
    }
    std::sort(found.begin(), found.end());
    for (const auto& p : found)
        if ((font = fromFile(p.string()))) return font;
    font = fromFile(kSystemFont);
    if (!font) Log::error("No font: neither assets/Fonts nor the system font could be read");
    return font;
}

void Font::selectSize(int pixelSize) {
    if (selectedSize_ == pixelSize) return;
    FT_Set_Pixel_Sizes(static_cast<FT_Face>(face_), 0, pixelSize);
    selectedSize_ = pixelSize;
}

Font::SizeCache& Font::sizeCache(int pixelSize) {
    auto& slot = sizes_[pixelSize];
    if (!slot) {
        slot = std::make_unique<SizeCache>();
        const int side = pixelSize <= 24 ? 512 : pixelSize <= 64 ? 1024 : 2048;
        slot->atlas = std::make_shared<Texture>(side, side, 1, name_ + " " + std::to_string(pixelSize));
        std::fill(slot->atlas->mutableData().begin(), slot->atlas->mutableData().end(), 0);
        slot->atlas->setWrap(Texture::Wrap::Clamp);
        selectSize(pixelSize);
        const FT_Size_Metrics& m = static_cast<FT_Face>(face_)->size->metrics;
        slot->lineHeight = m.height / 64.0f;
        slot->ascender = m.ascender / 64.0f;
    }
    return *slot;
}

const Font::Glyph& Font::glyph(char32_t cp, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 4, 256);
    SizeCache& sc = sizeCache(pixelSize);
    if (auto it = sc.glyphs.find(cp); it != sc.glyphs.end()) return it->second;
    FT_Face face = static_cast<FT_Face>(face_);
    selectSize(pixelSize);
    FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index == 0 && cp != utf8::kReplacement) index = FT_Get_Char_Index(face, utf8::kReplacement);
    Glyph g;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) == 0) {
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        g.bearingX = slot->bitmap_left;
        g.bearingY = slot->bitmap_top;
        g.advance = slot->advance.x / 64.0f;
        Texture& atlas = *sc.atlas;
        const int side = atlas.width();
        if (sc.penX + g.width + 1 >= side) {
            sc.penX = 1;
            sc.penY += sc.rowHeight + 1;
            sc.rowHeight = 0;
        }
        if (sc.penY + g.height + 1 >= side) {
            // Atlas full: start it again; texts lay out anew each frame they draw.
            Log::warning("Font atlas full, restarting: " + atlas.name());
            std::fill(atlas.mutableData().begin(), atlas.mutableData().end(), 0);
            sc.glyphs.clear();
            sc.penX = sc.penY = 1;
            sc.rowHeight = 0;
        }
        auto& px = atlas.mutableData();
        // Atlas rows run bottom-up; the bitmap's first row is its top.
        for (int r = 0; r < g.height; ++r) {
            const int ay = sc.penY + (g.height - 1 - r);
            for (int c = 0; c < g.width; ++c)
                px[static_cast<size_t>(ay) * side + sc.penX + c] = bm.buffer[r * bm.pitch + c];
        }
        g.uv0 = Vec2(sc.penX, sc.penY) / static_cast<float>(side);
        g.uv1 = Vec2(sc.penX + g.width, sc.penY + g.height) / static_cast<float>(side);
        sc.penX += g.width + 1;
        sc.rowHeight = std::max(sc.rowHeight, g.height);
    }
    return sc.glyphs.emplace(cp, g).first->second;
}

std::shared_ptr<Texture> Font::atlas(int pixelSize) { return sizeCache(std::clamp(pixelSize, 4, 256)).atlas; }

float Font::lineHeight(int pixelSize) { return sizeCache(std::clamp(pixelSize, 4, 256)).lineHeight; }
float Font::ascender(int pixelSize) { return sizeCache(std::clamp(pixelSize, 4, 256)).ascender; }

float Font::measureWidth(std::string_view utf8, int pixelSize) {
    float w = 0, best = 0;
    for (char32_t c : utf8::decode(utf8)) {
        if (c == '\n') {
            best = std::max(best, w);
            w = 0;
            continue;
        }
        w += glyph(c, pixelSize).advance;
    }
    return std::max(best, w);
}

Font::Layout Font::layout(std::string_view utf8, const LayoutOptions& o) {
    Layout out;
    const int size = std::clamp(o.pixelSize, 4, 256);
    out.atlas = atlas(size);
    const std::u32string text = utf8::decode(utf8);

    // Break into lines of code points, wrapping at spaces when asked.
    std::vector<std::u32string> lines(1);
    std::vector<float> widths(1, 0.0f);
    size_t lastSpace = std::u32string::npos;
    for (char32_t c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            lines.emplace_back();
            widths.push_back(0);
            lastSpace = std::u32string::npos;
            continue;
        }
        const float adv = glyph(c, size).advance;
        std::u32string& line = lines.back();
        if (o.wrap && o.box.x > 0 && widths.back() + adv > o.box.x && !line.empty() && c != ' ') {
            std::u32string carry;
            if (lastSpace != std::u32string::npos) {
                carry = line.substr(lastSpace + 1);
                line.erase(lastSpace);
            }
            float lw = 0;
            for (char32_t k : line) lw += glyph(k, size).advance;
            widths.back() = lw;
            lines.push_back(carry);
            float cw = 0;
            for (char32_t k : carry) cw += glyph(k, size).advance;
            widths.push_back(cw);
            lastSpace = std::u32string::npos;
        }
        if (c == ' ') lastSpace = lines.back().size();
        lines.back().push_back(c);
        widths.back() += adv;
    }

    const SizeCache& sc = sizeCache(size);
    const float lineH = sc.lineHeight * o.lineSpacing;
    out.lines = static_cast<int>(lines.size());
    float maxW = 0;
    for (float w : widths) maxW = std::max(maxW, w);
    out.size = Vec2(maxW, lineH * (out.lines - 1) + sc.lineHeight);
    const Vec2 box(o.box.x > 0 ? o.box.x : maxW, o.box.y > 0 ? o.box.y : out.size.y);

    const int a = static_cast<int>(o.anchor);
    const int col = a % 3, row = a / 3;  // row 0 upper, 1 middle, 2 lower
    float top;                           // y of the first line's top
    if (row == 0)
        top = box.y;
    else if (row == 1)
        top = box.y * 0.5f + out.size.y * 0.5f;
    else
        top = out.size.y;

    for (size_t li = 0; li < lines.size(); ++li) {
        float x = col == 0 ? 0 : col == 1 ? (box.x - widths[li]) * 0.5f : box.x - widths[li];
        const float baseline = std::round(top - sc.ascender - lineH * li);
        x = std::round(x);
        for (char32_t c : lines[li]) {
            const Glyph& g = glyph(c, size);
            if (g.width > 0 && g.height > 0) {
                Quad q;
                q.min = Vec2(x + g.bearingX, baseline + g.bearingY - g.height);
                q.max = q.min + Vec2(g.width, g.height);
                q.uv0 = g.uv0;
                q.uv1 = g.uv1;
                out.quads.push_back(q);
            }
            x += g.advance;
        }
    }
    return out;
}
