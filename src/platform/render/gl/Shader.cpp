/*
 * Compiles a vertex and a fragment source, links them with fixed attribute slots and feeds uniform
 * values to the result. A program exists only after build returns true. The setters go through
 * location, which asks GL for a name once and then answers from its map. They write to whichever
 * program GL has in use, so use must come before them.
 */
#include "platform/render/gl/Shader.h"

#include <epoxy/gl.h>

#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Log.h"

namespace {
// Returns 0 on failure, after logging GL's message (cut to fit the 2048-byte buffer) and deleting
// the shader object, so the caller has nothing to release for that stage.
GLuint compile(GLenum type, const char* src, const std::string& name) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        Log::error("Shader " + name + (type == GL_VERTEX_SHADER ? " (vertex): " : " (fragment): ") + buf);
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

Shader::~Shader() {
    if (program_) glDeleteProgram(program_);
}

bool Shader::build(const std::string& name, const char* vertex, const char* fragment) {
    name_ = name;
    // Both stages compile before either is checked, so one failed build logs the errors of both.
    GLuint vs = compile(GL_VERTEX_SHADER, vertex, name), fs = compile(GL_FRAGMENT_SHADER, fragment, name);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    // Slots take effect only at link time, so these must stay above glLinkProgram.
    // SpriteBatch::flush fills slots 0, 2 and 3 by number; changing one here means changing it
    // there. Binding a name the shader does not declare is harmless.
    glBindAttribLocation(p, 0, "aPos");
    glBindAttribLocation(p, 1, "aNormal");
    glBindAttribLocation(p, 2, "aUV");
    glBindAttribLocation(p, 3, "aColor");
    glLinkProgram(p);
    // The shaders are still attached, so GL only marks them and frees them together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
        Log::error("Shader " + name + " (link): " + buf);
        glDeleteProgram(p);
        return false;
    }
    // Set only after a successful link, so a failed build leaves valid() answering as before.
    program_ = p;
    return true;
}

void Shader::use() const { glUseProgram(program_); }

// A name GL does not know gives -1, which is cached like any other result. glUniform calls ignore
// -1, so setting a uniform that was optimised away does nothing.
int Shader::location(const char* u) {
    auto it = locations_.find(u);
    if (it != locations_.end()) return it->second;
    const int loc = glGetUniformLocation(program_, u);
    locations_.emplace(u, loc);
    return loc;
}

// Also the overload for samplers, whose value is a texture unit number, not a texture name.
void Shader::set(const char* u, int v) { glUniform1i(location(u), v); }
void Shader::set(const char* u, float v) { glUniform1f(location(u), v); }
void Shader::set(const char* u, Vec2 v) { glUniform2f(location(u), v.x, v.y); }
void Shader::set(const char* u, Vec3 v) { glUniform3f(location(u), v.x, v.y, v.z); }
void Shader::set(const char* u, Vec4 v) { glUniform4f(location(u), v.x, v.y, v.z, v.w); }
// GL_FALSE means no transpose: glm stores columns first, as GL expects.
void Shader::set(const char* u, const glm::mat3& m) {
    glUniformMatrix3fv(location(u), 1, GL_FALSE, glm::value_ptr(m));
}
void Shader::set(const char* u, const Mat4& m) {
    glUniformMatrix4fv(location(u), 1, GL_FALSE, glm::value_ptr(m));
}
// The count check also keeps v[0] from being read when there are no elements.
void Shader::setArray(const char* u, const Vec4* v, int count) {
    if (count > 0) glUniform4fv(location(u), count, glm::value_ptr(v[0]));
}
