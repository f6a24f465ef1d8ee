/*
 * Keeps GPU copies of textures and meshes and uploads them again when their version changes; it
 * also builds render targets. texture() and mesh() upload on first use and return at once while
 * the copy is current. Textures are dropped when TextureLifetime reports them gone, meshes by a
 * periodic sweep. beginFrame() carries out both kinds of deletion and advances the frame count
 * that mesh() stamps on its entries.
 */
#include "platform/render/gl/GpuCache.h"

#include <cstddef>
#include <utility>

#include "platform/assets/Mesh.h"
#include "platform/assets/Texture.h"
#include "platform/core/MathTypes.h"

namespace {

// One interleaved vertex; mesh() describes this layout to GL with offsetof, so a changed field
// needs its attribute changed too.
struct MeshVertex {
    Vec3 pos, normal;
    Vec2 uv;
    Vec4 color;
};

Vec4 toVec4(Color c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

// ---- render targets -----------------------------------------------------------

void RenderTarget::release() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    // The same field names a texture or a renderbuffer, and each kind has its own delete call.
    if (color) {
        if (texture)
            glDeleteTextures(1, &color);
        else
            glDeleteRenderbuffers(1, &color);
    }
    if (depth) glDeleteRenderbuffers(1, &depth);
    *this = RenderTarget{};
}

// Can be called again to resize, as it frees the old buffers first. On false the objects stay
// until release() or the next make().
bool RenderTarget::make(int w, int h, GLenum format, int samplesWanted, bool withDepth) {
    release();
    width = w, height = h, samples = samplesWanted;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Multisampled colour goes to a renderbuffer, which shaders cannot sample; it has to be
    // resolved by a blit first.
    if (samples > 0) {
        texture = false;
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    } else {
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, format, w, h, 0, GL_RGBA,
                     format == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT, nullptr);
        // GL's default minifying filter expects mipmaps, and without them the texture would be
        // incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    }
    if (withDepth) {
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        // Depth must have the same sample count as colour, or the framebuffer is incomplete.
        if (samples > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}

// ---- the cache ------------------------------------------------------------------

GpuCache::GpuCache() { TextureLifetime::listen(this, &GpuCache::textureGone); }

GpuCache::~GpuCache() {
    // Comes first, so no notice reaches a cache that is being torn down.
    TextureLifetime::stopListening(this);
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.name);
    for (auto& [k, g] : meshes_) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
    }
}

// Only notes the id: the notice may come from a thread without the GL context, so deletion waits
// for beginFrame().
void GpuCache::textureGone(void* self, uint64_t id) {
    auto* cache = static_cast<GpuCache*>(self);
    std::lock_guard lock(cache->goneMutex_);
    cache->gone_.push_back(id);
}

void GpuCache::beginFrame() {
    ++frame_;
    std::vector<uint64_t> gone;
    {
        std::lock_guard lock(goneMutex_);
        // Swapping keeps the lock short; no GL call runs under it.
        gone.swap(gone_);
    }
    std::vector<GLuint> names;
    for (uint64_t id : gone)
        if (auto it = textures_.find(id); it != textures_.end()) {
            names.push_back(it->second.name);
            textures_.erase(it);
        }
    if (!names.empty()) glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
    if (frame_ % 300 == 0) sweepMeshes();
}

GLuint GpuCache::texture(const Texture* t) {
    if (!t) t = Texture::white().get();
    GpuTexture& g = textures_[t->id()];
    if (g.name && g.version == t->version()) return g.name;
    if (!g.name) glGenTextures(1, &g.name);
    glBindTexture(GL_TEXTURE_2D, g.name);
    // Rows are packed; at GL's default of 4, a one-channel row 5 pixels wide would be read as 8
    // bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool one = t->channels() == 1;
    glTexImage2D(GL_TEXTURE_2D, 0, one ? GL_R8 : GL_RGBA8, t->width(), t->height(), 0, one ? GL_RED : GL_RGBA,
                 GL_UNSIGNED_BYTE, t->data().data());
    if (one) {
        // One channel reads as white with the stored value as alpha.
        const GLint swz[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swz);
    }
    const bool linear = t->filter() == Texture::Filter::Linear;
    const bool mips = linear && !one && t->width() > 2 && t->height() > 2;
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mips     ? GL_LINEAR_MIPMAP_LINEAR
                    : linear ? GL_LINEAR
                             : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = t->wrap() == Texture::Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.version = t->version();
    return g.name;
}

// The result points into the cache; do not keep it past the next beginFrame(), whose sweep may
// erase it.
GpuMesh* GpuCache::mesh(const std::shared_ptr<Mesh>& m) {
    if (!m || m->triangles().empty() || m->vertices().empty()) return nullptr;
    GpuMesh& g = meshes_[m.get()];
    g.lastUsed = frame_;
    // Entries are keyed by address, and a new mesh can reuse a dead one's; the weak pointer tells
    // them apart even when the versions match.
    if (g.vao && g.version == m->version() && g.source.lock() == m) return &g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    g.source = m;
    g.version = m->version();
    const auto& v = m->vertices();
    const auto& n = m->normals();
    const auto& uv = m->uv();
    const auto& col = m->colors();
    std::vector<Vec3> normals;
    if (n.size() != v.size()) {
        normals.assign(v.size(), Vec3(0));
        const auto& t = m->triangles();
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            if (t[i] >= v.size() || t[i + 1] >= v.size() || t[i + 2] >= v.size()) continue;
            // The cross product's length is twice the triangle's area, so larger triangles weigh
            // more in the shared normal.
            const Vec3 f = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            for (int k = 0; k < 3; ++k) normals[t[i + k]] += f;
        }
        // Vertices without a usable triangle point up, as normalising a zero vector would give
        // NaN.
        for (Vec3& x : normals) x = glm::length(x) > 0 ? glm::normalize(x) : Vec3(0, 1, 0);
    }
    std::vector<MeshVertex> data(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        data[i].pos = v[i];
        data[i].normal = n.size() == v.size() ? n[i] : normals[i];
        data[i].uv = uv.size() == v.size() ? uv[i] : Vec2(0);
        data[i].color = col.size() == v.size() ? toVec4(col[i]) : Vec4(1);
    }
    std::vector<uint32_t> idx;
    idx.reserve(m->triangles().size());
    // An index out of range becomes 0, so the GPU does not read past the vertex buffer.
    for (uint32_t i : m->triangles()) idx.push_back(i < v.size() ? i : 0);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, data.size() * sizeof(MeshVertex), data.data(), GL_STATIC_DRAW);
    // The index buffer binding is stored in the bound vertex array, so g.vao has to be bound
    // first.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * 4, idx.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, pos));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, normal));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, uv));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, color));
    glBindVertexArray(0);
    g.count = static_cast<GLsizei>(idx.size());
    return &g;
}

void GpuCache::sweepMeshes() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        // With a sweep every 300 frames, a mesh last used in frame 300 survives frame 900 (600 is
        // not over 600) and goes at 1200.
        if (it->second.source.expired() || frame_ - it->second.lastUsed > 600) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}
