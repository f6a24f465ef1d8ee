/*
 * Keys are put in time order once, on construction, so evaluation can scan forward to the pair
 * around a time and blend it.
 */
#include "frontend/KeyCurve.h"

#include <algorithm>

KeyCurve::KeyCurve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

float KeyCurve::evaluate(float t) const {
    if (keys_.empty()) return 0;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    size_t i = 1;
    while (keys_[i].time < t) ++i;
    const CurveKey& a = keys_[i - 1];
    const CurveKey& b = keys_[i];
    const float span = b.time - a.time;
    if (span <= 0) return b.value;
    const float s = (t - a.time) / span;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // Tangents are slopes per second, so the span scales them; halfway, at s = 0.5, the four
    // weights are 0.5, 0.125, 0.5 and -0.125.
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}
