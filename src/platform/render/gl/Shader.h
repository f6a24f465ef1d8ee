// Shader: a compiled and linked GLSL program with its uniform locations cached.
// Needs a current OpenGL 3.3 context; the programs' sources live beside the
// renderer as string literals.
#pragma once

#include <string>
#include <unordered_map>

#include "platform/core/MathTypes.h"

class Shader {
public:
    Shader() = default;
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // False (and the compiler's message in the log) when the sources do not build.
    bool build(const std::string& name, const char* vertex, const char* fragment);
    bool valid() const { return program_ != 0; }
    void use() const;
    int location(const char* uniform);

    void set(const char* u, int v);
    void set(const char* u, float v);
    void set(const char* u, Vec2 v);
    void set(const char* u, Vec3 v);
    void set(const char* u, Vec4 v);
    void set(const char* u, const glm::mat3& m);
    void set(const char* u, const Mat4& m);
    void setArray(const char* u, const Vec4* v, int count);

private:
    unsigned program_ = 0;
    std::string name_;
    std::unordered_map<std::string, int> locations_;
};
