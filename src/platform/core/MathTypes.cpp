#include "platform/core/MathTypes.h"

Vec3 eulerFromQuat(const Quat& q) {
    // R = Ry * Rx * Rz; m[col][row].
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float r12 = m[2][1];
    float x, y, z;
    if (std::abs(r12) < 0.9999995f) {
        x = std::asin(-r12);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: y and z turn about the same axis.
        x = r12 < 0 ? 1.5707963f : -1.5707963f;
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {wrapDegrees(x * kRadToDeg), wrapDegrees(y * kRadToDeg), wrapDegrees(z * kRadToDeg)};
}
