// ShaderSources: the GLSL programs of the GL renderer (OpenGL 3.3 core).
#pragma once

namespace ShaderSources {

// Lit surfaces: forward shading with up to 32 lights, texture, tint, emission,
// cut-out and the dissolve effect.
inline const char* kLitVertex = R"(#version 330 core
in vec3 aPos; in vec3 aNormal; in vec2 aUV; in vec4 aColor;
uniform mat4 uModel; uniform mat4 uViewProj; uniform mat3 uNormalMat; uniform vec4 uTexST;
out vec3 vWorld; out vec3 vNormal; out vec2 vUV; out vec4 vColor; out vec3 vLocal;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    vUV = aUV * uTexST.xy + uTexST.zw;
    vColor = aColor;
    vLocal = aPos;
    gl_Position = uViewProj * w;
}
)";

// The cut-out test uses the alpha of texture, tint and vertex colour multiplied. Dissolve compares
// noise below 1 with uDissolve * 1.1 - 0.05: at 0.5 the edge is 0.5, at 1 it is 1.05 and no
// fragment survives. The noise samples local position, so the pattern stays fixed to a moving
// mesh. Point and spot light falls to zero at its range: range 10 at distance 5 gives r = 0.75 and
// att = 0.5625 / 1.5 = 0.375. A spot with edge cosine 0.8 reaches full strength at 0.85.
// uLightCount must not exceed 32, the size of the arrays.
inline const char* kLitFragment = R"(#version 330 core
in vec3 vWorld; in vec3 vNormal; in vec2 vUV; in vec4 vColor; in vec3 vLocal;
uniform sampler2D uTex;
uniform vec4 uColor; uniform vec3 uEmission; uniform int uUnlit; uniform vec3 uAmbient;
uniform vec3 uCamPos; uniform float uGloss; uniform int uSpecular;
uniform int uLightCount;
uniform vec4 uLightPos[32];   // xyz position, w type (0 directional, 1 point, 2 spot)
uniform vec4 uLightDir[32];   // xyz direction the light shines, w cos of the cone's edge
uniform vec4 uLightColor[32]; // rgb colour times intensity, w range
uniform float uCutoff; uniform int uCutout;
uniform float uDissolve; uniform vec3 uDissolveEdge;
out vec4 fragColor;

float hash(vec3 p) { p = fract(p * 0.3183099 + 0.1); p *= 17.0; return fract(p.x * p.y * p.z * (p.x + p.y + p.z)); }
float noise(vec3 x) {
    vec3 i = floor(x); vec3 f = fract(x); f = f * f * (3.0 - 2.0 * f);
    return mix(mix(mix(hash(i), hash(i + vec3(1,0,0)), f.x), mix(hash(i + vec3(0,1,0)), hash(i + vec3(1,1,0)), f.x), f.y),
               mix(mix(hash(i + vec3(0,0,1)), hash(i + vec3(1,0,1)), f.x), mix(hash(i + vec3(0,1,1)), hash(i + vec3(1,1,1)), f.x), f.y), f.z);
}

void main() {
    vec4 albedo = texture(uTex, vUV) * uColor * vColor;
    if (uCutout == 1 && albedo.a < uCutoff) discard;
    vec3 emission = uEmission;
    if (uDissolve > 0.0) {
        float n = noise(vLocal * 4.0) * 0.7 + noise(vLocal * 11.0) * 0.3;
        float edge = uDissolve * 1.1 - 0.05;
        if (n < edge) discard;
        float glow = 1.0 - smoothstep(0.0, 0.08, n - edge);
        emission += uDissolveEdge * glow * 3.0;
    }
    vec3 color;
    if (uUnlit == 1) {
        color = albedo.rgb;
    } else {
        vec3 N = normalize(vNormal);
        if (!gl_FrontFacing) N = -N;
        vec3 V = normalize(uCamPos - vWorld);
        float hemi = 0.65 + 0.35 * N.y;
        vec3 light = uAmbient * hemi;
        vec3 spec = vec3(0.0);
        float shininess = mix(8.0, 96.0, clamp(uGloss, 0.0, 1.0));
        for (int i = 0; i < uLightCount; ++i) {
            vec3 L; float att = 1.0;
            int type = int(uLightPos[i].w + 0.5);
            if (type == 0) {
                L = -normalize(uLightDir[i].xyz);
            } else {
                vec3 d = uLightPos[i].xyz - vWorld;
                float dist = length(d);
                L = d / max(dist, 1e-4);
                float r = clamp(1.0 - pow(dist / uLightColor[i].w, 2.0), 0.0, 1.0);
                att = r * r / (1.0 + dist * dist * 0.02);
                if (type == 2) {
                    float c = dot(-L, normalize(uLightDir[i].xyz));
                    float outer = uLightDir[i].w;
                    att *= smoothstep(outer, mix(outer, 1.0, 0.25), c);
                }
            }
            float ndl = max(dot(N, L), 0.0);
            light += uLightColor[i].rgb * ndl * att;
            if (uSpecular == 1 && ndl > 0.0) {
                vec3 H = normalize(L + V);
                spec += uLightColor[i].rgb * pow(max(dot(N, H), 0.0), shininess) * att * uGloss * 0.6;
            }
        }
        color = albedo.rgb * light + spec;
    }
    fragColor = vec4(color + emission, albedo.a);
}
)";

// Coloured, textured triangles: lines, trails, particles, world text, the
// interface and the overlay. One-channel textures read as white with alpha.
inline const char* kSpriteVertex = R"(#version 330 core
in vec3 aPos; in vec2 aUV; in vec4 aColor;
uniform mat4 uMVP;
out vec2 vUV; out vec4 vColor;
void main() { vUV = aUV; vColor = aColor; gl_Position = uMVP * vec4(aPos, 1.0); }
)";

// Colour leaves here not multiplied by alpha; setBlend's source factor GL_SRC_ALPHA does that, so
// multiplying here too would darken soft edges. Nothing here treats one-channel textures
// specially: GL samples a plain red texture as (r, 0, 0, 1), so reading it as white with alpha
// depends on the swizzle set on the texture itself. With the white texture the result is simply
// the interpolated vertex colour. Fragments with zero alpha are not discarded, so in a batch that
// writes depth they still write it. The inputs must keep the names and types that kSpriteVertex
// outputs.
inline const char* kSpriteFragment = R"(#version 330 core
in vec2 vUV; in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUV) * vColor; }
)";

// Full-screen passes share one vertex program: a triangle covering the screen.
inline const char* kFullscreenVertex = R"(#version 330 core
out vec2 vUV;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    vUV = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

// The space backdrop: gradient, nebulae and stars by view direction.
inline const char* kBackdropFragment = R"(#version 330 core
in vec2 vUV;
uniform mat4 uInvViewProj; uniform vec3 uCamPos;
uniform vec3 uZenith; uniform vec3 uHorizon; uniform vec3 uNebulaA; uniform vec3 uNebulaB;
uniform float uNebula; uniform float uStars; uniform float uStarBright; uniform int uStarLayers;
uniform vec3 uSunDir; uniform vec3 uSunColor; uniform float uSeed;
out vec4 fragColor;

float hash13(vec3 p) { p = fract(p * 0.1031); p += dot(p, p.zyx + 31.32); return fract((p.x + p.y) * p.z); }
vec3 hash33(vec3 p) {
    p = fract(p * vec3(0.1031, 0.1030, 0.0973));
    p += dot(p, p.yxz + 33.33);
    return fract((p.xxy + p.yxx) * p.zyx);
}
float noise(vec3 x) {
    vec3 i = floor(x); vec3 f = fract(x); f = f * f * (3.0 - 2.0 * f);
    return mix(mix(mix(hash13(i), hash13(i + vec3(1,0,0)), f.x), mix(hash13(i + vec3(0,1,0)), hash13(i + vec3(1,1,0)), f.x), f.y),
               mix(mix(hash13(i + vec3(0,0,1)), hash13(i + vec3(1,0,1)), f.x), mix(hash13(i + vec3(0,1,1)), hash13(i + vec3(1,1,1)), f.x), f.y), f.z);
}
float fbm(vec3 p) { float a = 0.5, s = 0.0; for (int i = 0; i < 5; ++i) { s += a * noise(p); p *= 2.03; a *= 0.5; } return s; }
float stars(vec3 dir, float scale, float density) {
    vec3 p = dir * scale;
    vec3 cell = floor(p);
    vec3 f = fract(p);
    float h = hash13(cell + uSeed);
    if (h > density) return 0.0;
    vec3 c = hash33(cell + uSeed * 1.7) * 0.8 + 0.1;
    float d = length(f - c);
    float size = 0.06 + 0.08 * hash13(cell * 3.1);
    return smoothstep(size, 0.0, d) * (0.4 + 0.6 * hash13(cell * 7.3));
}
void main() {
    vec4 far = uInvViewProj * vec4(vUV * 2.0 - 1.0, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCamPos);
    float up = clamp(dir.y * 0.5 + 0.5, 0.0, 1.0);
    vec3 col = mix(uHorizon, uZenith, smoothstep(0.3, 0.9, up));
    float n1 = fbm(dir * 2.2 + uSeed);
    float n2 = fbm(dir * 3.7 - uSeed * 0.5);
    float neb = smoothstep(0.45, 0.85, n1);
    col += uNebulaA * neb * uNebula;
    col += uNebulaB * smoothstep(0.5, 0.9, n2) * uNebula * 0.8;
    float s = stars(dir, 60.0, 0.12 * uStars);
    if (uStarLayers > 1) s += stars(dir, 130.0, 0.10 * uStars) * 0.8;
    if (uStarLayers > 2) s += stars(dir, 260.0, 0.08 * uStars) * 0.6;
    col += vec3(0.9, 0.95, 1.0) * s * uStarBright * (1.0 - neb * 0.5);
    float sd = max(dot(dir, normalize(uSunDir)), 0.0);
    col += uSunColor * (pow(sd, 600.0) * 4.0 + pow(sd, 40.0) * 0.35 + pow(sd, 6.0) * 0.06);
    fragColor = vec4(col, 1.0);
}
)";

// Bloom: keep what is brighter than the threshold.
inline const char* kBrightFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uTex; uniform float uThreshold;
out vec4 fragColor;
void main() {
    vec3 c = texture(uTex, vUV).rgb;
    float b = max(c.r, max(c.g, c.b));
    float k = max(b - uThreshold, 0.0) / max(b, 1e-4);
    fragColor = vec4(c * k, 1.0);
}
)";

// Bloom: one direction of a separable blur.
inline const char* kBlurFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uTex; uniform vec2 uStep;
out vec4 fragColor;
void main() {
    const float w[5] = float[](0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);
    vec3 c = texture(uTex, vUV).rgb * w[0];
    for (int i = 1; i < 5; ++i) {
        c += texture(uTex, vUV + uStep * float(i)).rgb * w[i];
        c += texture(uTex, vUV - uStep * float(i)).rgb * w[i];
    }
    fragColor = vec4(c, 1.0);
}
)";

// The scene onto the screen: bloom added, vignette, gentle tone mapping.
inline const char* kCompositeFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uScene; uniform sampler2D uBloom;
uniform float uBloomIntensity; uniform float uVignette;
out vec4 fragColor;
void main() {
    vec3 c = texture(uScene, vUV).rgb;
    if (uBloomIntensity > 0.0) c += texture(uBloom, vUV).rgb * uBloomIntensity;
    if (uVignette > 0.0) {
        vec2 d = vUV - 0.5;
        c *= 1.0 - uVignette * smoothstep(0.25, 0.75, length(d) * 1.2);
    }
    if (uBloomIntensity > 0.0) {
        // Soft shoulder above 0.8 so glowing highlights do not clip hard.
        vec3 over = max(c - 0.8, 0.0);
        c = min(c, 0.8) + over / (1.0 + over * 5.0);
    }
    fragColor = vec4(c, 1.0);
}
)";

}  // namespace ShaderSources
