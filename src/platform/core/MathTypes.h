// Vectors, quaternions, colours and bounds of the game world.
//
// The world is left-handed with y up: a camera looking along +z has +x on its
// right. Euler angles are in degrees and applied z first, then x, then y. The
// quaternion maths is the ordinary one; only the renderer and the input layer
// know about screen handedness and convert once.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;

// Colour with straight (not premultiplied) alpha, each channel 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }

    constexpr Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
    Vec4 toVec4() const { return {r, g, b, a}; }
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

// Rotation from Euler angles in degrees: z first, then x, then y.
inline Quat quatFromEuler(Vec3 degrees) {
    const Quat qx = glm::angleAxis(degrees.x * kDegToRad, Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(degrees.y * kDegToRad, Vec3(0, 1, 0));
    const Quat qz = glm::angleAxis(degrees.z * kDegToRad, Vec3(0, 0, 1));
    return qy * qx * qz;
}

// Euler angles in degrees, each in [0, 360), such that quatFromEuler gives q back.
Vec3 eulerFromQuat(const Quat& q);

// Wraps an angle in degrees into [0, 360).
inline float wrapDegrees(float a) {
    float r = std::fmod(a, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

// Axis-aligned box in world units.
struct Bounds {
    Vec3 center{0};
    Vec3 extents{0};  // half the size

    static Bounds fromMinMax(Vec3 mn, Vec3 mx) { return {(mn + mx) * 0.5f, (mx - mn) * 0.5f}; }
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }
    bool contains(Vec3 p) const {
        const Vec3 d = glm::abs(p - center);
        return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
    }
    void encapsulate(Vec3 p) { *this = fromMinMax(glm::min(min(), p), glm::max(max(), p)); }
    void encapsulate(const Bounds& b) {
        *this = fromMinMax(glm::min(min(), b.min()), glm::max(max(), b.max()));
    }
};
