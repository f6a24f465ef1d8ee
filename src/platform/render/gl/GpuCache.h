// GpuCache: the GPU copies of what the renderer draws. Textures are keyed by
// their id and meshes by their object; each is uploaded again when its version
// changes, and dropped when its owner is gone (textures at once, meshes that
// went unused for ten seconds). Also the frame buffers the passes draw into.
// Everything here belongs to the one GL context current when it was made.
#pragma once

#include <epoxy/gl.h>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class Mesh;
class Texture;

struct GpuMesh {
    std::weak_ptr<Mesh> source;
    uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    int lastUsed = 0;
};

// A frame buffer with one colour attachment and an optional depth buffer.
struct RenderTarget {
    GLuint fbo = 0, color = 0, depth = 0;  // color: texture, or renderbuffer when multisampled
    int width = 0, height = 0, samples = 0;
    bool texture = true;

    // False when the driver calls the buffer incomplete.
    bool make(int w, int h, GLenum format, int samples, bool depth);
    void release();
};

class GpuCache {
public:
    GpuCache();
    ~GpuCache();
    GpuCache(const GpuCache&) = delete;
    GpuCache& operator=(const GpuCache&) = delete;

    // Once per frame: deletes the copies of textures that are gone, and now and
    // then meshes no longer drawn.
    void beginFrame();
    // The texture's GPU name, uploaded when new or changed; white for none.
    GLuint texture(const Texture* t);
    // Null for an empty mesh.
    GpuMesh* mesh(const std::shared_ptr<Mesh>& m);
    int textureCount() const { return static_cast<int>(textures_.size()); }

private:
    struct GpuTexture {
        GLuint name = 0;
        uint64_t version = 0;
    };
    static void textureGone(void* self, uint64_t id);
    void sweepMeshes();

    std::unordered_map<uint64_t, GpuTexture> textures_;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::mutex goneMutex_;
    std::vector<uint64_t> gone_;
    int frame_ = 0;
};
