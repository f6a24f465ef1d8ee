// UiDrawList: one frame's interface as textured quads in screen pixels (from the
// bottom-left), in drawing order and split into layers: one per root canvas,
// and one for the overlay. UiDraw fills it from the widgets; the GL renderer
// draws it and the null renderer can keep it for tests, so neither knows any
// widget, and where text, slices and the caret land is checked headless.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/MathTypes.h"

class InputField;
class Scene;
class Texture;

struct UiVertex {
    Vec3 position;  // pixels; z is 0
    Vec2 uv;
    Vec4 color;
};

class UiDrawList {
public:
    // Consecutive vertices drawn with one texture (none: plain white).
    struct Run {
        std::shared_ptr<Texture> texture;
        uint32_t first = 0, count = 0;
    };
    struct Layer {
        uint32_t firstRun = 0, runCount = 0;
    };

    void clear();
    void beginLayer();
    // Two triangles; a bottom-left, b top-left, c top-right, d bottom-right.
    void quad(const std::shared_ptr<Texture>& texture, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 uv0, Vec2 uv1,
              Vec4 color);
    void countWidget() { ++widgets_; }

    const std::vector<UiVertex>& vertices() const { return vertices_; }
    const std::vector<Run>& runs() const { return runs_; }
    const std::vector<Layer>& layers() const { return layers_; }
    int widgets() const { return widgets_; }  // graphics drawn, for the renderer's statistics

private:
    std::vector<UiVertex> vertices_;
    std::vector<Run> runs_;
    std::vector<Layer> layers_;
    int widgets_ = 0;
};

namespace UiDraw {

// The scene's root canvases in drawing order, one layer each: their graphics
// back to front, then the caret of a focused input field.
void canvases(const Scene& scene, UiDrawList& out);
// This frame's overlay commands as one layer (none when nothing was drawn).
void overlay(UiDrawList& out, Vec2 screenSize);
// Where a focused field's caret goes: corners bottom-left, top-left, top-right,
// bottom-right in screen pixels (drawn in the blink's visible half); nothing
// when the field is not focused or has no text widget showing.
std::optional<std::array<Vec3, 4>> caret(const InputField& field);

}  // namespace UiDraw
