/*
 * Keeps a surface's look partly in plain fields and partly in maps keyed by property name. The
 * named accessors route "_Color", "_EmissionColor" and "_MainTex" to the fields, so typed and
 * named access see one value. The blend mode lives in blend_ and is mirrored as the float "_Mode";
 * setBlend() and setFloat() update both. A name absent from its map reads as a neutral default:
 * white, 0 or a null texture.
 */
#include "platform/assets/Material.h"

Material::Material(std::string name, Color color) : name_(std::move(name)), color_(color) {}

std::shared_ptr<Material> Material::create(std::string name, Color color, Blend blend) {
    auto m = std::make_shared<Material>(std::move(name), color);
    // The constructor leaves "_Mode" unset, which reads as 0 (opaque); going through setBlend()
    // keeps the stored float in step with the field.
    m->setBlend(blend);
    return m;
}

std::shared_ptr<Material> Material::clone() const {
    // The maps are copied by value but textures by shared pointer, so a clone can be recoloured
    // alone while still drawing the same Texture objects.
    auto m = std::make_shared<Material>(*this);
    return m;
}

void Material::setBlend(Blend b) {
    blend_ = b;
    // Transparent and Additive both store 3, so passing that 3 back through setFloat() gives
    // Transparent.
    floats_["_Mode"] = b == Blend::Opaque ? 0.0f : b == Blend::Cutout ? 1.0f : 3.0f;
}

int Material::renderQueue() const {
    switch (blend_) {
        case Blend::Opaque:
            return 2000;
        case Blend::Cutout:
            return 2450;
        default:
            return 3000;
    }
}

void Material::setColor(std::string_view property, Color c) {
    if (property == "_Color")
        color_ = c;
    else if (property == "_EmissionColor")
        emission_ = c;
    else
        colors_[std::string(property)] = c;
}

Color Material::getColor(std::string_view property) const {
    if (property == "_Color") return color_;
    if (property == "_EmissionColor") return emission_;
    auto it = colors_.find(property);
    return it == colors_.end() ? Color::white() : it->second;
}

bool Material::hasColor(std::string_view property) const {
    return property == "_Color" || property == "_EmissionColor" || colors_.count(property) > 0;
}

void Material::setFloat(std::string_view property, float v) {
    if (property == "_Mode") {
        // Bands, not exact matches: 1 gives Cutout, 2 and 3 give Transparent, while the map below
        // keeps the number as passed.
        blend_ = v < 0.5f ? Blend::Opaque : v < 1.5f ? Blend::Cutout : Blend::Transparent;
    } else if (property == "_Glossiness") {
        glossiness_ = v;
    } else if (property == "_Cutoff") {
        cutoff_ = v;
    }
    floats_[std::string(property)] = v;
}

float Material::getFloat(std::string_view property) const {
    // Taken from the field because setGlossiness() leaves the map alone, so the map's copy may be
    // older.
    if (property == "_Glossiness") return glossiness_;
    if (property == "_Cutoff") return cutoff_;
    auto it = floats_.find(property);
    return it == floats_.end() ? 0.0f : it->second;
}

void Material::setTexture(std::string_view property, std::shared_ptr<Texture> t) {
    if (property == "_MainTex")
        mainTexture_ = std::move(t);
    else
        textures_[std::string(property)] = std::move(t);
}

std::shared_ptr<Texture> Material::getTexture(std::string_view property) const {
    if (property == "_MainTex") return mainTexture_;
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second;
}

void Material::setTextureScale(std::string_view property, Vec2 s) {
    if (property == "_MainTex") textureScale_ = s;
}

Vec2 Material::getTextureScale(std::string_view property) const {
    return property == "_MainTex" ? textureScale_ : Vec2(1, 1);
}

Color Material::finalColor() const {
    auto it = colors_.find("_Tint");
    if (it == colors_.end()) return color_;
    const Color& t = it->second;
    return {color_.r * t.r, color_.g * t.g, color_.b * t.b, color_.a * t.a};
}
