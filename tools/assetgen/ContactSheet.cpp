/*
 * Tiles image files into one labelled PNG for viewing side by side. Each file is loaded, scaled to
 * fit its cell, laid over a checker and given a caption or number underneath, and the sheet is
 * written once all cells are done. parseCellSize turns a size text into the two cell measures and
 * enforces their limits.
 */
#include "ContactSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Image.h"
#include "StrokeFont.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

bool parseCellSize(const std::string& text, int& width, int& height) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    // The count of matched fields tells the forms apart: \"96\" gives 1 and means a square,
    // \"96x64\" gives 3. \"96x\" gives 2 and \"96x64z\" gives 4, so both are refused. width and
    // height are only set on success.
    const int n = std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra);
    if (n == 1)
        h = w;
    else if (n != 3 || x != 'x')
        return false;
    if (w < 8 || h < 8 || w > 4096 || h > 4096) return false;
    width = w, height = h;
    return true;
}

bool writeContactSheet(const std::string& dir, const std::vector<std::string>& files, int columns, int cellW,
                       int cellH, const std::string& outFile) {
    // Rounds up, so 7 files in 3 columns take 3 rows. columns must be at least 1.
    const int rows = (static_cast<int>(files.size()) + columns - 1) / columns;
    const int label = std::min(cellW, cellH) / 6, pad = 6;
    const int cw = cellW + pad, ch = cellH + label + pad;
    Image sheet(columns * cw + pad, rows * ch + pad, hex(0x202430));
    for (size_t i = 0; i < files.size(); ++i) {
        std::string file = files[i], caption;
        // Splits at the first '=': \"a.png=Start\" loads a.png and prints Start.
        if (const size_t eq = file.find('='); eq != std::string::npos)
            caption = file.substr(eq + 1), file.resize(eq);
        int w = 0, h = 0, n = 0;
        // Asks for 4 channels whatever the file holds, which the stride of 4 below relies on. One
        // unreadable file ends the run before any sheet is written.
        unsigned char* px = stbi_load((dir + "/" + file).c_str(), &w, &h, &n, 4);
        if (!px) {
            std::fprintf(stderr, "assetgen: cannot read %s/%s\n", dir.c_str(), file.c_str());
            return false;
        }
        Image img(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* p = px + (static_cast<size_t>(y) * w + x) * 4;
                img.at(x, y) = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
            }
        stbi_image_free(px);
        const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        const float x0 = static_cast<float>(pad + col * cw), y0 = static_cast<float>(pad + row * ch);
        // The picture keeps its shape, centred in the cell.
        const float scale = std::min(static_cast<float>(cellW) / w, static_cast<float>(cellH) / h);
        // A 256 x 128 picture in a 96 x 96 cell scales by 0.375 to 96 x 48 and starts 24 pixels
        // down.
        const float dw = w * scale, dh = h * scale;
        const float px0 = x0 + std::floor((cellW - dw) / 2), py0 = y0 + std::floor((cellH - dh) / 2);
        // A checker behind the picture shows which parts are see-through.
        for (int y = 0; y < static_cast<int>(dh); ++y)
            for (int x = 0; x < static_cast<int>(dw); ++x)
                sheet.at(static_cast<int>(px0) + x, static_cast<int>(py0) + y) =
                    ((x / 8 + y / 8) % 2) ? hex(0x3a3f4d) : hex(0x30343f);
        // Box-filter the picture down to the cell so thin lines survive.
        for (int y = 0; y < static_cast<int>(dh); ++y)
            for (int x = 0; x < static_cast<int>(dw); ++x) {
                float r = 0, g = 0, b = 0, a = 0;
                // Source columns covered by this pixel: at scale 0.375, x = 1 averages columns 2
                // to 4. The max keeps at least one column when a small picture is enlarged.
                const int sx0 = static_cast<int>(x / scale),
                          sx1 = std::max(sx0 + 1, static_cast<int>((x + 1) / scale));
                const int sy0 = static_cast<int>(y / scale),
                          sy1 = std::max(sy0 + 1, static_cast<int>((y + 1) / scale));
                int count = 0;
                for (int sy = sy0; sy < sy1 && sy < h; ++sy)
                    for (int sx = sx0; sx < sx1 && sx < w; ++sx) {
                        const Rgba& p = img.at(sx, sy);
                        // Colours are weighted by alpha so that clear pixels don't tint the edges.
                        // One opaque red and one clear pixel give pure red blended at 0.5, not a
                        // darker red.
                        r += p.r * p.a;
                        g += p.g * p.a;
                        b += p.b * p.a;
                        a += p.a;
                        ++count;
                    }
                if (a > 0)
                    sheet.blend(static_cast<int>(px0) + x, static_cast<int>(py0) + y,
                                {r / a, g / a, b / a, 1}, a / count);
            }
        if (!caption.empty()) {
            // As large as the cell's width allows (a glyph and its gap are 5.6 heights in 6).
            const float size = std::min(label * 0.6f, cellW * 0.95f / (caption.size() * 5.6f / 6.0f));
            drawStrokeText(sheet, caption, x0 + cellW / 2.0f, y0 + cellH + label / 2.0f + 1, size, 1.0f,
                           rgb(0.85f, 0.88f, 0.95f));
            continue;
        }
        // Without a caption the label is the digits of the bare file name, so
        // \"set2/emblem_07.png\" shows 07. A name without digits shows its position in the list.
        std::string tag = file;
        const size_t slash = tag.find_last_of('/');
        if (slash != std::string::npos) tag = tag.substr(slash + 1);
        std::string digits;
        for (char c : tag)
            if (c >= '0' && c <= '9') digits += c;
        if (digits.empty()) digits = std::to_string(i);
        drawStrokeText(sheet, digits, x0 + cellW / 2.0f, y0 + cellH + label / 2.0f + 1, label * 0.6f, 1.0f,
                       rgb(0.85f, 0.88f, 0.95f));
    }
    return sheet.writeSheetPng(outFile);
}
