// KeyCurve: a value over time through keys with tangents (cubic Hermite
// between keys, held flat before the first and after the last).
#pragma once

#include <vector>

struct CurveKey {
    float time = 0, value = 0;
    float inTangent = 0, outTangent = 0;  // slope in value per second
};

class KeyCurve {
public:
    KeyCurve() = default;
    explicit KeyCurve(std::vector<CurveKey> keys);
    float evaluate(float time) const;
    const std::vector<CurveKey>& keys() const { return keys_; }

private:
    std::vector<CurveKey> keys_;  // by time
};
