// Light: a directional, point or spot light on its object (it shines along the
// object's forward). Intensity 0 switches it off without disabling it.
// A scene's ambient light is set here too; it belongs to that scene.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"

class Light : public Component {
public:
    enum class Type { Directional, Point, Spot };

    explicit Light(Type type = Type::Point) : type_(type) {}
    ~Light() override;

    Type type() const { return type_; }
    void setType(Type t) { type_ = t; }
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    float intensity() const { return intensity_; }
    void setIntensity(float i) { intensity_ = i < 0 ? 0 : i; }
    float range() const { return range_; }  // world units (point and spot)
    void setRange(float r) { range_ = r < 0.01f ? 0.01f : r; }
    float spotAngle() const { return spotAngle_; }  // full cone, degrees
    void setSpotAngle(float a) { spotAngle_ = a; }

    // The ambient light of a scene; each scene starts with the default.
    static Color ambient(const Scene& scene);
    static void setAmbient(Scene& scene, Color c);

protected:
    void engineEnable() override;
    void engineDisable() override;

private:
    Type type_;
    Color color_ = Color::white();
    float intensity_ = 1, range_ = 10, spotAngle_ = 30;
};
