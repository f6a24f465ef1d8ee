// ScenePass: the 3D view of one camera: the backdrop, opaque meshes, transparent
// meshes back to front, particles, trails, lines, world text and lens flares,
// lit by the lights that matter most to each mesh (up to the quality's count).
#pragma once

#include <epoxy/gl.h>

#include <memory>
#include <vector>

#include "platform/core/MathTypes.h"

class Camera;
class GameObject;
class GpuCache;
class Material;
class MeshRenderer;
class Scene;
class Shader;
class SpriteBatch;
class Texture;
struct GpuMesh;
struct RenderStats;

class ScenePass {
public:
    ScenePass(Shader& lit, Shader& backdrop, GLuint emptyVao, SpriteBatch& batch, GpuCache& cache,
              RenderStats& stats);
    ~ScenePass();

    // Into the bound frame buffer of sceneW x sceneH pixels, already cleared.
    void draw(const Scene& s, const Camera& cam, int sceneW, int sceneH);

private:
    struct DrawItem {
        MeshRenderer* renderer;
        Material* material;
        GpuMesh* mesh;
        float distance;
        int queue;
    };
    struct GpuLight {
        Vec4 pos, dir, color;
        Bounds reach;
        bool directional;
        float strength;
    };

    void gatherLights(const Scene& s);
    void uploadLightsFor(const Bounds& b);
    void drawMeshes(std::vector<DrawItem>& items, const Camera& cam, bool transparent, Color ambient);
    void drawBackdrop(const Scene& s, const Camera& cam);
    void drawLines(const Scene& s, const Camera& cam, bool onTop);
    void drawTrails(const Scene& s, const Camera& cam, float now);
    void drawParticles(const Scene& s, const Camera& cam);
    void drawTextMeshes(const Scene& s, const Camera& cam, bool onTop);
    void drawFlares(const Scene& s, const Camera& cam);
    static bool occluded(const Scene& s, Vec3 eye, Vec3 source, const GameObject& owner);

    Shader& lit;
    Shader& backdrop;
    GLuint emptyVao;
    SpriteBatch& batch;
    GpuCache& cache;
    RenderStats& stats;
    int sceneW = 0, sceneH = 0;

    std::shared_ptr<Texture> softDisc, glow, ring;
    std::vector<GpuLight> lights;
    std::vector<int> uploadedLights{-1};
};
