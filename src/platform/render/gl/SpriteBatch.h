// SpriteBatch: textured, coloured triangles gathered on the CPU and drawn in as
// few calls as the texture changes allow. Particles, trails, lines, world text,
// lens flares and the interface all draw through it.
#pragma once

#include <epoxy/gl.h>

#include <vector>

#include "platform/core/MathTypes.h"

class GpuCache;
class Shader;
class Texture;
struct RenderStats;

enum class BlendMode { None, Alpha, Additive };
void setBlend(BlendMode b);

struct SpriteVertex {
    Vec3 pos;
    Vec2 uv;
    Vec4 color;
};

class SpriteBatch {
public:
    SpriteBatch(Shader& shader, GpuCache& cache, RenderStats& stats);
    ~SpriteBatch();

    // Starts a batch: the sprite shader with this matrix and these blend and depth states.
    void begin(const Mat4& mvp, BlendMode blend, bool depthTest, bool depthWrite);
    // What follows uses this texture (none: white); a different one draws what came before.
    void useTexture(const Texture* t);
    // a bottom-left, b top-left, c top-right, d bottom-right
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 uv0, Vec2 uv1, Vec4 color);
    // A strip along the points, facing the camera, of the given widths and colours.
    void ribbon(const std::vector<Vec3>& pts, const std::vector<float>& widths,
                const std::vector<Color>& colors, Vec3 camPos, Vec3 camUp);
    void vertex(const SpriteVertex& v) { verts_.push_back(v); }
    // Draws what was gathered.
    void flush();

private:
    Shader& shader_;
    GpuCache& cache_;
    RenderStats& stats_;
    GLuint vao_ = 0, vbo_ = 0;
    size_t capacity_ = 0;
    std::vector<SpriteVertex> verts_;
    GLuint texture_ = 0;
};
