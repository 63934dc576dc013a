#pragma once
// Canvas shaders: how a shader file becomes a GL program, and what every canvas shader gets built in.
//
// The file contract (shaders/<name>.glsl, GLSL ES 3.00):
//   - A file holds the fragment stage only, without a #version line; the vertex stage is the canvas's own.
//     The loader puts this prelude in front (line numbers in errors are the file's own):
//         #version 300 es
//         precision highp float;  precision highp int;
//         uniform sampler2D TEXTURE;        // the item's texture; a 1x1 black one when the item has none
//         uniform vec2 TEXTURE_PIXEL_SIZE;  // 1 / TEXTURE's size in texels
//         uniform vec2 ITEM_SIZE;           // the drawn item's size in target pixels
//         uniform float TIME;               // seconds, the canvas clock (animated effects)
//         in vec2 UV;                       // 0..1 over the item's texture, (0,0) = top-left
//         in vec4 MODULATE;                 // the item's modulate colour (straight alpha)
//         out vec4 COLOR;                   // write the result here (straight alpha; blending is normal)
//     and the file defines main(). Other sampler2D uniforms are the material's; when not set they read the
//     1x1 black texture. textureSize() works as usual.
//   - Defaults: GLSL ES has no uniform initialisers, so a declaration may carry one that the loader parses
//     and strips:  uniform float intensity = 0.5;   uniform int steps = 32;   uniform bool invert = false;
//     uniform vec2 cells = vec2(8.0, 8.0);   uniform vec4 tint = vec4(1.0);
//     One declaration per line. A fresh material from the library carries these defaults.
//   - Names in capitals are the built-ins above; a material never sets them.
//   - Example: shaders/passthrough.glsl.
//
// Does: compile and link, list the program's active uniforms (arrays by their base name).
// Does not: hold uniform values (material.h) or find files (shader_library.h). Main thread, context current.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/gfx/geometry.h"
#include "platform/gfx/gl.h"

namespace vxr {

class Texture;

// A uniform's value. Scalars convert among bool, int and float when applied; vectors, arrays and
// textures must match the declared type.
using UniformValue = std::variant<bool, int, float, Vec2, Vec3, Vec4, std::vector<int>, std::vector<float>,
                                  std::shared_ptr<Texture>>;

struct UniformInfo {
    GLint location = -1;
    GLenum type = 0;  // GL_FLOAT, GL_FLOAT_VEC2, GL_INT, GL_BOOL, GL_SAMPLER_2D, ...
    GLint size = 1;   // array length, 1 for a plain uniform
};

// The parsed file: the GLSL with initialisers stripped, and the defaults they gave.
struct ShaderSource {
    std::string code;
    std::map<std::string, UniformValue> defaults;
    std::vector<std::string> errors;  // initialisers that did not parse (the declaration is kept)
};
ShaderSource parse_shader_source(const std::string& text);

// The canvas's vertex stage and the prelude in front of every fragment file.
const char* canvas_vertex_source();
std::string canvas_fragment_prelude();

class ShaderProgram {
public:
    // Compiles a fragment file (already parsed) against the canvas vertex stage. On failure returns null
    // and fills `log` with the compiler's words.
    static std::shared_ptr<ShaderProgram> build(const std::string& name, const ShaderSource& source,
                                                std::string* log);

    const std::string& name() const { return _name; }
    GLuint gl_handle() const { return _program.get(); }
    const std::map<std::string, UniformInfo>& uniforms() const { return _uniforms; }
    const UniformInfo* find(const std::string& name) const;
    const std::map<std::string, UniformValue>& defaults() const { return _defaults; }
    std::optional<UniformValue> default_value(const std::string& name) const;

    // Built-in locations, -1 when the shader does not use them.
    GLint loc_view = -1, loc_texture = -1, loc_texture_pixel_size = -1, loc_item_size = -1, loc_time = -1;

    static bool is_builtin(const std::string& name);

private:
    ShaderProgram() = default;
    std::string _name;
    GlProgram _program;
    std::map<std::string, UniformInfo> _uniforms;  // declared and active, built-ins excluded
    std::map<std::string, UniformValue> _defaults;
};

}  // namespace vxr
