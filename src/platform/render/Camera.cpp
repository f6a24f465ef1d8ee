/*
 * Finds a scene's main camera and converts points between the world and the screen. Both
 * directions use the same view and projection matrices, worked out on each call from the object's
 * transform, the clip planes and the aspect, so a change to any of these counts at once. Screen
 * points are viewport points times the screen size, and screenToWorldPoint walks along the ray of
 * screenPointToRay.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "platform/core/ActiveComponents.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/system/Screen.h"

Camera::~Camera() { ActiveComponents<Camera>::remove(this); }
void Camera::engineEnable() { ActiveComponents<Camera>::add(this); }
void Camera::engineDisable() { ActiveComponents<Camera>::remove(this); }

Camera* Camera::main() { return mainIn(SceneManager::activeScene()); }

Camera* Camera::mainIn(const Scene& scene) {
    for (Camera* c : ActiveComponents<Camera>::all())
        if (&c->scene() == &scene && c->gameObject().compareTag("MainCamera") &&
            !c->gameObject().isDestroyed())
            return c;
    // A camera added before it went live (or outside a running engine).
    for (GameObject* o : scene.findAllWithTag("MainCamera"))
        if (Camera* c = o->getComponent<Camera>()) return c;
    return nullptr;
}

void Camera::setFieldOfView(float degrees) { fov_ = std::clamp(degrees, 1.0f, 179.0f); }
void Camera::setNearClipPlane(float d) { near_ = std::max(d, 0.001f); }
// Clamped against the near plane as it is now, so set near first: with near at 5, a far of 2
// becomes 5.01.
void Camera::setFarClipPlane(float d) { far_ = std::max(d, near_ + 0.01f); }

float Camera::aspect() const {
    if (aspect_ > 0) return aspect_;
    return static_cast<float>(Screen::width()) / static_cast<float>(std::max(Screen::height(), 1));
}

void Camera::lookAt(Vec3 worldTarget, Vec3 worldUp) { gameObject().lookAt(worldTarget, worldUp); }

Mat4 Camera::viewMatrix() const {
    const GameObject& o = gameObject();
    const Vec3 eye = o.position();
    return glm::lookAtLH(eye, eye + o.forward(), o.up());
}

Mat4 Camera::projectionMatrix() const {
    return glm::perspectiveLH_NO(fov_ * kDegToRad, aspect(), near_, far_);
}

Vec3 Camera::worldToViewportPoint(Vec3 world) const {
    const Vec4 view = viewMatrix() * Vec4(world, 1);
    const Vec4 clip = projectionMatrix() * view;
    // With this projection w equals the depth along the view axis, so it nears 0 for points level
    // with the eye, and the floor keeps the division finite. Behind the camera w is negative and x
    // and y come out mirrored; callers must look at z.
    const float w = std::abs(clip.w) < 1e-6f ? 1e-6f : clip.w;
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    const Vec3 v = worldToViewportPoint(world);
    return {v.x * Screen::width(), v.y * Screen::height(), v.z};
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
    const Ray r = screenPointToRay(Vec2(screen));
    // z is measured along the view axis, not along the ray.
    const float along = glm::dot(r.direction, gameObject().forward());
    // Dividing by the cosine turns depth into distance along the ray: 60 degrees off the axis,
    // along is 0.5, so a depth of 10 needs t = 20.
    const float t = along > 1e-6f ? screen.z / along : screen.z;
    return gameObject().position() + r.direction * t;
}

Ray Camera::screenPointToRay(Vec2 screen) const {
    const float nx = screen.x / std::max(Screen::width(), 1) * 2 - 1;
    const float ny = screen.y / std::max(Screen::height(), 1) * 2 - 1;
    const Mat4 inv = glm::inverse(viewProjectionMatrix());
    // The pixel is unprojected at depths -1 and 1, the near and far planes of the NO projection;
    // the inverse leaves a w that must be divided out.
    Vec4 a = inv * Vec4(nx, ny, -1, 1), b = inv * Vec4(nx, ny, 1, 1);
    const Vec3 pa = Vec3(a) / a.w, pb = Vec3(b) / b.w;
    return {pa, glm::normalize(pb - pa)};  // from the near plane
}
