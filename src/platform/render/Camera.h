// Camera: the eye the scene is drawn from, on its object's transform.
//
// The camera looks along its object's forward (+z) with +x to the right and +y
// up, the world being left-handed. Screen points are pixels from the bottom-left
// corner, as pointer positions are. The scene's main camera is the camera on
// the object tagged "MainCamera".
#pragma once

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"

class Scene;

struct Ray {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};  // unit length
    Vec3 getPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
public:
    enum class ClearFlags { Backdrop, SolidColor, DepthOnly };

    ~Camera() override;

    // The camera on the active object tagged "MainCamera" of the active scene (or of `scene`).
    static Camera* main();
    static Camera* mainIn(const Scene& scene);

    float fieldOfView() const { return fov_; }  // vertical, degrees
    void setFieldOfView(float degrees);
    float nearClipPlane() const { return near_; }
    void setNearClipPlane(float d);
    float farClipPlane() const { return far_; }
    void setFarClipPlane(float d);
    // Width over height; follows the screen unless set.
    float aspect() const;
    void setAspect(float a) { aspect_ = a; }
    void resetAspect() { aspect_ = 0; }

    ClearFlags clearFlags() const { return clear_; }
    void setClearFlags(ClearFlags f) { clear_ = f; }
    Color backgroundColor() const { return background_; }
    void setBackgroundColor(Color c) { background_ = c; }
    int depth() const { return depth_; }  // cameras draw in rising depth
    void setDepth(int d) { depth_ = d; }

    void lookAt(Vec3 worldTarget, Vec3 worldUp = Vec3(0, 1, 0));

    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;
    Mat4 viewProjectionMatrix() const { return projectionMatrix() * viewMatrix(); }

    // x, y in screen pixels, z the distance in front of the camera (negative behind).
    Vec3 worldToScreenPoint(Vec3 world) const;
    // x, y in 0..1 from the bottom-left, z as above.
    Vec3 worldToViewportPoint(Vec3 world) const;
    // The point at screen (x, y) lying z units in front of the camera.
    Vec3 screenToWorldPoint(Vec3 screen) const;
    // From the camera through the screen point.
    Ray screenPointToRay(Vec2 screen) const;

protected:
    void engineEnable() override;
    void engineDisable() override;

private:
    float fov_ = 60, near_ = 0.3f, far_ = 1000, aspect_ = 0;
    ClearFlags clear_ = ClearFlags::Backdrop;
    Color background_{0.02f, 0.02f, 0.05f, 1};
    int depth_ = 0;
};
