/*
 * Replays a prepared list of interface vertices through the sprite batch, one begin and flush per
 * layer, so later layers cover earlier ones.
 */
#include "platform/render/gl/UiPass.h"

#include <glm/ext/matrix_clip_space.hpp>

#include "platform/render/gl/SpriteBatch.h"
#include "platform/ui/UiDrawList.h"

void drawUiList(SpriteBatch& batch, const UiDrawList& list, int screenW, int screenH) {
    if (list.layers().empty()) return;
    // Puts y = 0 at the bottom of the screen, so positions count pixels upwards.
    const Mat4 ortho = glm::ortho(0.0f, static_cast<float>(screenW), 0.0f, static_cast<float>(screenH));
    const auto& verts = list.vertices();
    const auto& runs = list.runs();
    for (const UiDrawList::Layer& layer : list.layers()) {
        batch.begin(ortho, BlendMode::Alpha, false, false);
        for (uint32_t r = layer.firstRun; r < layer.firstRun + layer.runCount; ++r) {
            const UiDrawList::Run& run = runs[r];
            batch.useTexture(run.texture.get());
            for (uint32_t i = run.first; i < run.first + run.count; ++i)
                batch.vertex({verts[i].position, verts[i].uv, verts[i].color});
        }
        // Needed inside the loop: the next begin clears vertices still waiting.
        batch.flush();
    }
}
