#pragma once
// The one place that includes the GL ES 3.0 headers, plus RAII owners for GL objects.
// Does: owns texture, framebuffer, renderbuffer, buffer, vertex-array, shader and program names; each is
// deleted when its owner goes. Does not: create a context (gl_context.h). Main thread, with the context current.
// A handle of 0 owns nothing and deletes nothing, so GL-free code (the null render backend) can hold them.
#include <GLES3/gl3.h>

#include <utility>

namespace vxr {

template <void (*Delete)(GLuint)>
class GlName {
public:
    GlName() = default;
    explicit GlName(GLuint name) : _name(name) {}
    ~GlName() { reset(); }
    GlName(const GlName&) = delete;
    GlName& operator=(const GlName&) = delete;
    GlName(GlName&& o) noexcept : _name(std::exchange(o._name, 0)) {}
    GlName& operator=(GlName&& o) noexcept {
        if (this != &o) {
            reset();
            _name = std::exchange(o._name, 0);
        }
        return *this;
    }
    GLuint get() const { return _name; }
    explicit operator bool() const { return _name != 0; }
    void reset(GLuint name = 0) {
        if (_name) Delete(_name);
        _name = name;
    }

private:
    GLuint _name = 0;
};

namespace gl_delete {
inline void texture(GLuint n) { glDeleteTextures(1, &n); }
inline void framebuffer(GLuint n) { glDeleteFramebuffers(1, &n); }
inline void renderbuffer(GLuint n) { glDeleteRenderbuffers(1, &n); }
inline void buffer(GLuint n) { glDeleteBuffers(1, &n); }
inline void vertex_array(GLuint n) { glDeleteVertexArrays(1, &n); }
inline void shader(GLuint n) { glDeleteShader(n); }
inline void program(GLuint n) { glDeleteProgram(n); }
}  // namespace gl_delete

using GlTexture = GlName<gl_delete::texture>;
using GlFramebuffer = GlName<gl_delete::framebuffer>;
using GlRenderbuffer = GlName<gl_delete::renderbuffer>;
using GlBuffer = GlName<gl_delete::buffer>;
using GlVertexArray = GlName<gl_delete::vertex_array>;
using GlShader = GlName<gl_delete::shader>;
using GlProgram = GlName<gl_delete::program>;

inline GlTexture gl_gen_texture() {
    GLuint n = 0;
    glGenTextures(1, &n);
    return GlTexture(n);
}
inline GlFramebuffer gl_gen_framebuffer() {
    GLuint n = 0;
    glGenFramebuffers(1, &n);
    return GlFramebuffer(n);
}
inline GlRenderbuffer gl_gen_renderbuffer() {
    GLuint n = 0;
    glGenRenderbuffers(1, &n);
    return GlRenderbuffer(n);
}
inline GlBuffer gl_gen_buffer() {
    GLuint n = 0;
    glGenBuffers(1, &n);
    return GlBuffer(n);
}
inline GlVertexArray gl_gen_vertex_array() {
    GLuint n = 0;
    glGenVertexArrays(1, &n);
    return GlVertexArray(n);
}

}  // namespace vxr
