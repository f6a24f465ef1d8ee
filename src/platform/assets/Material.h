// Material: how a surface looks: colour, main texture with scale and offset,
// opaque or transparent, emission, and named properties.
//
// Named properties follow the shader vocabulary the game uses: colours such as
// "_Color" (the main colour), "_Tint" (multiplies the main colour),
// "_EmissionColor"; floats such as "_Mode" (0 opaque, 1 cut-out, 2 fade,
// 3 transparent: above 1 the surface blends), "_Glossiness", "_Metallic";
// textures "_MainTex". Unknown names are kept and read back, and do nothing.
// Materials are shared: a change shows on every renderer that draws it
// (MeshRenderer::ownMaterial() gives a renderer its own copy first).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/assets/Texture.h"
#include "platform/core/MathTypes.h"

class Material {
public:
    enum class Blend { Opaque, Cutout, Transparent, Additive };

    explicit Material(std::string name = "Material", Color color = Color::white());
    static std::shared_ptr<Material> create(std::string name, Color color = Color::white(),
                                            Blend blend = Blend::Opaque);
    std::shared_ptr<Material> clone() const;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    const std::shared_ptr<Texture>& mainTexture() const { return mainTexture_; }
    void setMainTexture(std::shared_ptr<Texture> t) { mainTexture_ = std::move(t); }
    Vec2 mainTextureScale() const { return textureScale_; }
    void setMainTextureScale(Vec2 s) { textureScale_ = s; }
    Vec2 mainTextureOffset() const { return textureOffset_; }
    void setMainTextureOffset(Vec2 o) { textureOffset_ = o; }

    Blend blend() const { return blend_; }
    void setBlend(Blend b);
    bool transparent() const { return blend_ == Blend::Transparent || blend_ == Blend::Additive; }
    void setTransparent(bool on) { setBlend(on ? Blend::Transparent : Blend::Opaque); }
    Color emission() const { return emission_; }
    void setEmission(Color c) { emission_ = c; }
    bool unlit() const { return unlit_; }  // ignores lights (glowing parts, backdrop props)
    void setUnlit(bool on) { unlit_ = on; }
    float glossiness() const { return glossiness_; }
    void setGlossiness(float g) { glossiness_ = g; }
    float cutoff() const { return cutoff_; }  // alpha under which cut-out pixels vanish
    void setCutoff(float c) { cutoff_ = c; }
    int renderQueue() const;  // 2000 opaque, 2450 cut-out, 3000 transparent

    // Named properties (see above).
    void setColor(std::string_view property, Color c);
    Color getColor(std::string_view property) const;
    bool hasColor(std::string_view property) const;
    void setFloat(std::string_view property, float v);
    float getFloat(std::string_view property) const;
    void setTexture(std::string_view property, std::shared_ptr<Texture> t);
    std::shared_ptr<Texture> getTexture(std::string_view property) const;
    void setTextureScale(std::string_view property, Vec2 s);
    Vec2 getTextureScale(std::string_view property) const;

    // The colour drawn: main colour times "_Tint" when set.
    Color finalColor() const;

private:
    std::string name_;
    Color color_;
    std::shared_ptr<Texture> mainTexture_;
    Vec2 textureScale_{1, 1};
    Vec2 textureOffset_{0, 0};
    Blend blend_ = Blend::Opaque;
    Color emission_{0, 0, 0, 1};
    bool unlit_ = false;
    float glossiness_ = 0.5f;
    float cutoff_ = 0.5f;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
};
