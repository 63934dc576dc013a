/*
 * Finds, builds and caches canvas shaders by name. A request is looked up under a key made of the
 * name and its #define lines; on a miss the file is read, parsed and compiled. Whatever fails ends
 * at the passthrough shader, and that answer is cached like a success, so neither the file nor the
 * log is touched again for the same key.
 */
#include "platform/gfx/shader_library.h"

#include <fstream>
#include <sstream>

#include "platform/os/log.h"

namespace vxr {

namespace {

// Used when shaders/passthrough.glsl is missing or broken, so drawing never stops.
const char* BUILTIN_PASSTHROUGH = "void main() { COLOR = texture(TEXTURE, UV) * MODULATE; }\n";

bool valid_name(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

ShaderLibrary::ShaderLibrary(std::string dir) : _dir(std::move(dir)) {}

// Built on first use and then kept. The file in the folder is tried first, so it takes precedence
// over the built-in text.
const std::shared_ptr<ShaderProgram>& ShaderLibrary::passthrough() {
    if (_passthrough) return _passthrough;
    std::ifstream in(_dir + "/passthrough.glsl");
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        _passthrough = build("passthrough", text.str());
    }
    if (!_passthrough) {
        log_line("gfx", "shader passthrough: using the built-in copy");
        std::string log;
        _passthrough = ShaderProgram::build("passthrough", parse_shader_source(BUILTIN_PASSTHROUGH), &log);
    }
    return _passthrough;
}

std::shared_ptr<ShaderProgram> ShaderLibrary::build(const std::string& name, const std::string& text) {
    ShaderSource source = parse_shader_source(text);
    // A default that does not parse is logged but does not stop the build; the uniform merely goes
    // without one.
    for (const auto& e : source.errors) log_line("gfx", "shader %s: %s", name.c_str(), e.c_str());
    std::string log;
    auto program = ShaderProgram::build(name, source, &log);
    if (!program) log_line("gfx", "shader %s: compile error: %s", name.c_str(), log.c_str());
    return program;
}

std::shared_ptr<ShaderProgram> ShaderLibrary::load(const std::string& name, bool* fell_back) {
    return load(name, {}, fell_back);
}

std::shared_ptr<ShaderProgram> ShaderLibrary::load(const std::string& name, const std::vector<std::string>& defines,
                                                   bool* fell_back) {
    if (fell_back) *fell_back = false;
    if (name == "passthrough" && defines.empty()) return passthrough();
    std::string head;  // the defines, then the file's own line numbers again
    for (const auto& d : defines) head += "#define " + d + "\n";
    if (!head.empty()) head += "#line 1\n";
    // The order of the defines is part of the key: {"A", "B"} and {"B", "A"} are compiled and
    // cached separately.
    const std::string key = name + "\n" + head;
    auto it = _cache.find(key);
    if (it != _cache.end()) {
        // A cached passthrough looks like any other program, so _failed is what tells a fallback
        // from a real hit.
        if (fell_back) *fell_back = _failed.count(key) != 0;
        return it->second;
    }
    std::shared_ptr<ShaderProgram> program;
    // The check comes before the name is put into a path. A refused name is cached as a failure
    // too, so it is logged once per key.
    if (!valid_name(name)) {
        log_line("gfx", "shader name \"%s\" refused", name.c_str());
    } else {
        std::ifstream in(_dir + "/" + name + ".glsl");
        if (!in) {
            log_line("gfx", "shader %s: no file %s/%s.glsl", name.c_str(), _dir.c_str(), name.c_str());
        } else {
            std::stringstream text;
            text << in.rdbuf();
            program = build(name, head + text.str());
        }
    }
    if (!program) {
        log_line("gfx", "shader %s: falling back to passthrough", name.c_str());
        _failed[key] = true;
        program = passthrough();
        if (fell_back) *fell_back = true;
    }
    _cache[key] = program;
    return program;
}

std::shared_ptr<Material> ShaderLibrary::make_material(const std::string& name, const std::vector<std::string>& defines) {
    auto material = std::make_shared<Material>(load(name, defines));
    // The defaults come from the program that was loaded, so after a fallback they are
    // passthrough's and not those of the named file.
    for (const auto& [key, value] : material->shader()->defaults()) material->set_uniform(key, value);
    return material;
}

}  // namespace vxr
