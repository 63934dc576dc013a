/*
 * Turns the text of a canvas shader into a linked GL program. Parsing comes first and makes no GL
 * calls: it lifts the uniform initialisers out as typed values and leaves code that GLSL ES
 * accepts. Building then compiles that code behind the fixed prelude, links it with the canvas's
 * own vertex stage and records the active uniforms. A default that does not parse is only noted in
 * the result, while a compile or link error ends the build with null.
 */
#include "platform/gfx/shader.h"

#include <cstdlib>
#include <regex>
#include <sstream>

#include "platform/gfx/texture.h"

namespace vxr {

namespace {

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// strtof stops at the first character it cannot use and a suffix as in "0.5f" is stepped over;
// anything left after that refuses the text, so "0.5 + 1.0" fails. The output is written only on
// success.
bool parse_float(const std::string& text, float* out) {
    std::string t = trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    float v = std::strtof(t.c_str(), &end);
    while (end && (*end == 'f' || *end == 'F')) ++end;
    if (!end || *end != '\0') return false;
    *out = v;
    return true;
}

bool parse_vector(const std::string& type, const std::string& value, int n, std::vector<float>* out) {
    std::string v = trim(value);
    if (v.rfind(type, 0) != 0) return false;
    v = trim(v.substr(type.size()));
    if (v.size() < 2 || v.front() != '(' || v.back() != ')') return false;
    std::stringstream parts(v.substr(1, v.size() - 2));
    std::string part;
    std::vector<float> comps;
    while (std::getline(parts, part, ',')) {
        float f = 0;
        if (!parse_float(part, &f)) return false;
        comps.push_back(f);
    }
    // A single component fills the whole vector as in GLSL, so vec4(1.0) gives four ones;
    // vec3(1.0, 2.0) is refused below because 2 is not 3.
    if (comps.size() == 1) comps.assign(n, comps[0]);
    if (static_cast<int>(comps.size()) != n) return false;
    *out = comps;
    return true;
}

// The result holds the variant member that matches the declared type. An int default of 32.0 is
// refused because strtol stops at the point, and types not listed here, such as ivec2, give no
// value.
std::optional<UniformValue> parse_default(const std::string& type, const std::string& value) {
    std::string v = trim(value);
    if (type == "float") {
        float f;
        if (parse_float(v, &f)) return f;
    } else if (type == "int") {
        char* end = nullptr;
        long i = std::strtol(v.c_str(), &end, 10);
        if (!v.empty() && end && *end == '\0') return static_cast<int>(i);
    } else if (type == "bool") {
        if (v == "true") return true;
        if (v == "false") return false;
    } else if (type == "vec2" || type == "vec3" || type == "vec4") {
        int n = type[3] - '0';
        std::vector<float> c;
        if (parse_vector(type, v, n, &c)) {
            if (n == 2) return Vec2{c[0], c[1]};
            if (n == 3) return Vec3{c[0], c[1], c[2]};
            return Vec4{c[0], c[1], c[2], c[3]};
        }
    }
    return std::nullopt;
}

GlShader compile(GLenum stage, const std::string& src, std::string* log) {
    GlShader shader(glCreateShader(stage));
    const char* text = src.c_str();
    glShaderSource(shader.get(), 1, &text, nullptr);
    glCompileShader(shader.get());
    GLint ok = 0;
    glGetShaderiv(shader.get(), GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(shader.get(), GL_INFO_LOG_LENGTH, &len);
        // The reported length counts the closing NUL and is 0 when there is no log, so the buffer
        // keeps at least one byte.
        std::string text_log(std::max(1, len), '\0');
        glGetShaderInfoLog(shader.get(), len, nullptr, text_log.data());
        if (log) *log = trim(text_log);
        return GlShader();
    }
    return shader;
}

}  // namespace

ShaderSource parse_shader_source(const std::string& text) {
    // uniform [precision] type name = value;   (one declaration per line)
    static const std::regex decl(
        R"(^(\s*uniform\s+(?:(?:highp|mediump|lowp)\s+)?(\w+)\s+(\w+))\s*=\s*([^;]*);(.*)$)");
    ShaderSource out;
    std::stringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::smatch m;
        // The whole line has to match. Group 1 is the declaration up to the name, 2 the type, 3
        // the name, 4 the initialiser and 5 what follows the semicolon; other lines pass through
        // unchanged.
        if (std::regex_match(line, m, decl)) {
            auto value = parse_default(m[2].str(), m[4].str());
            if (value) {
                // Preprocessor branches are not evaluated, so when two #if branches give the same
                // uniform a default, the later line wins.
                out.defaults[m[3].str()] = *value;
            } else {
                out.errors.push_back("line " + std::to_string(number) + ": default of " + m[3].str() +
                                     " does not parse: " + trim(m[4].str()));
            }
            // Done even when the default did not parse, since GLSL ES rejects a uniform
            // initialiser. Each input line yields one output line, which keeps the compiler's line
            // numbers true.
            line = m[1].str() + ";" + m[5].str();
        }
        out.code += line;
        out.code += '\n';
    }
    return out;
}

// UV and MODULATE must match the prelude's inputs in name and type, or linking fails. With scale
// 0.01 and offset -1, position 150 lands at 150 * 0.01 - 1 = 0.5 in clip space.
const char* canvas_vertex_source() {
    return R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec4 vxr_view;  // target pixels to clip space: xy scale, zw offset
out vec2 UV;
out vec4 MODULATE;
void main() {
    UV = a_uv;
    MODULATE = a_color;
    gl_Position = vec4(a_position * vxr_view.xy + vxr_view.zw, 0.0, 1.0);
}
)";
}

std::string canvas_fragment_prelude() {
    return "#version 300 es\n"
           "precision highp float;\n"
           "precision highp int;\n"
           "uniform sampler2D TEXTURE;\n"
           "uniform vec2 TEXTURE_PIXEL_SIZE;\n"
           "uniform vec2 ITEM_SIZE;\n"
           "uniform float TIME;\n"
           "in vec2 UV;\n"
           "in vec4 MODULATE;\n"
           "layout(location = 0) out vec4 COLOR;\n"
           "#line 1\n";
}

// Keep this in step with the uniforms in the vertex source and the prelude: one left out here
// would be listed by build() among the material's own.
bool ShaderProgram::is_builtin(const std::string& name) {
    return name == "TEXTURE" || name == "TEXTURE_PIXEL_SIZE" || name == "ITEM_SIZE" || name == "TIME" ||
           name == "vxr_view";
}

std::shared_ptr<ShaderProgram> ShaderProgram::build(const std::string& name, const ShaderSource& source,
                                                    std::string* log) {
    std::string stage_log;
    GlShader vs = compile(GL_VERTEX_SHADER, canvas_vertex_source(), &stage_log);
    if (!vs) {
        if (log) *log = "vertex: " + stage_log;
        return nullptr;
    }
    GlShader fs = compile(GL_FRAGMENT_SHADER, canvas_fragment_prelude() + source.code, &stage_log);
    if (!fs) {
        if (log) *log = stage_log;
        return nullptr;
    }
    auto p = std::shared_ptr<ShaderProgram>(new ShaderProgram());
    p->_name = name;
    p->_program.reset(glCreateProgram());
    glAttachShader(p->_program.get(), vs.get());
    glAttachShader(p->_program.get(), fs.get());
    glLinkProgram(p->_program.get());
    GLint ok = 0;
    glGetProgramiv(p->_program.get(), GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p->_program.get(), GL_INFO_LOG_LENGTH, &len);
        std::string text(std::max(1, len), '\0');
        glGetProgramInfoLog(p->_program.get(), len, nullptr, text.data());
        if (log) *log = "link: " + trim(text);
        return nullptr;
    }
    GLuint prog = p->_program.get();
    GLint count = 0;
    glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char buf[256];
        GLsizei len = 0;
        UniformInfo info;
        glGetActiveUniform(prog, static_cast<GLuint>(i), sizeof(buf), &len, &info.size, &info.type, buf);
        std::string uname(buf, static_cast<size_t>(len));
        // GL reports an array as "weights[0]"; cut to "weights", the name still finds the location
        // of the first element.
        if (auto br = uname.find('['); br != std::string::npos) uname.resize(br);
        info.location = glGetUniformLocation(prog, uname.c_str());
        if (is_builtin(uname) || info.location < 0) continue;
        p->_uniforms[uname] = info;
    }
    p->loc_view = glGetUniformLocation(prog, "vxr_view");
    p->loc_texture = glGetUniformLocation(prog, "TEXTURE");
    p->loc_texture_pixel_size = glGetUniformLocation(prog, "TEXTURE_PIXEL_SIZE");
    p->loc_item_size = glGetUniformLocation(prog, "ITEM_SIZE");
    p->loc_time = glGetUniformLocation(prog, "TIME");
    // Taken over unfiltered, so a default may name a uniform that the compiler dropped as unused
    // and that find() does not know.
    p->_defaults = source.defaults;
    return p;
}

// The pointer leads into this program's own map, so it is good only while the program is held.
const UniformInfo* ShaderProgram::find(const std::string& name) const {
    auto it = _uniforms.find(name);
    return it == _uniforms.end() ? nullptr : &it->second;
}

std::optional<UniformValue> ShaderProgram::default_value(const std::string& name) const {
    auto it = _defaults.find(name);
    if (it == _defaults.end()) return std::nullopt;
    return it->second;
}

}  // namespace vxr
