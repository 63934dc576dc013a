/*
 * Turns a material's named values into GL uniform state on the current program. set_uniform stores
 * values without checking them against any shader, because the shader can be swapped later; types
 * are first compared in apply, at draw time. There each declared uniform goes through a chain: own
 * value, shader default, then zero, with samplers falling straight to the black texture. The
 * helpers above the methods return false on a kind mismatch, and that result moves apply on to the
 * next step of the chain.
 */
#include "platform/gfx/material.h"

#include <algorithm>
#include <vector>

#include "platform/gfx/texture.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

// Scalar view of bool / int / float values; false for other kinds.
bool as_number(const UniformValue& v, double* out) {
    // The comma operator stores the number and then yields true; on false, *out is left untouched.
    if (auto b = std::get_if<bool>(&v)) return *out = *b ? 1.0 : 0.0, true;
    if (auto i = std::get_if<int>(&v)) return *out = *i, true;
    if (auto f = std::get_if<float>(&v)) return *out = *f, true;
    return false;
}

void warn_type(const ShaderProgram& p, const std::string& name) {
    // The key joins shader and uniform name, so the same uniform name in two shaders warns once
    // for each.
    log_warn_once("gfx.uniform." + p.name() + "." + name, "gfx",
                  "shader %s: value for %s has the wrong type; default used", p.name().c_str(), name.c_str());
}

// Sets one non-sampler uniform from `v`; false if the kinds do not match.
bool set_value(const UniformInfo& u, const UniformValue& v) {
    double n = 0;
    // Switches on the type the program declares, not the type of the value, since GL rejects a
    // glUniform call that does not fit the declaration.
    switch (u.type) {
        case GL_FLOAT:
            if (u.size == 1 && as_number(v, &n)) return glUniform1f(u.location, static_cast<float>(n)), true;
            if (auto a = std::get_if<std::vector<float>>(&v)) {
                // The smaller count keeps GL from reading past the vector: for a float[4], six
                // values send four and three values send only the first three.
                GLsizei count = std::min<GLsizei>(u.size, static_cast<GLsizei>(a->size()));
                if (count > 0) glUniform1fv(u.location, count, a->data());
                return true;
            }
            return false;
        case GL_INT:
        case GL_BOOL:
            // Numbers are truncated toward zero on the way to int, so 2.7 arrives as 2 and a bool
            // uniform given 0.5 becomes false.
            if (u.size == 1 && as_number(v, &n)) return glUniform1i(u.location, static_cast<int>(n)), true;
            if (auto a = std::get_if<std::vector<int>>(&v)) {
                GLsizei count = std::min<GLsizei>(u.size, static_cast<GLsizei>(a->size()));
                if (count > 0) glUniform1iv(u.location, count, a->data());
                return true;
            }
            return false;
        case GL_FLOAT_VEC2:
            if (auto x = std::get_if<Vec2>(&v)) return glUniform2f(u.location, x->x, x->y), true;
            return false;
        case GL_FLOAT_VEC3:
            if (auto x = std::get_if<Vec3>(&v)) return glUniform3f(u.location, x->x, x->y, x->z), true;
            return false;
        case GL_FLOAT_VEC4:
            if (auto x = std::get_if<Vec4>(&v)) return glUniform4f(u.location, x->x, x->y, x->z, x->w), true;
            return false;
        default:
            return false;
    }
}

// Uniform values persist in the program between draws, so without this a material lacking a value
// would show what the previous material left there.
void set_zero(const UniformInfo& u) {
    switch (u.type) {
        case GL_FLOAT: {
            std::vector<float> z(static_cast<size_t>(u.size), 0.0f);
            glUniform1fv(u.location, u.size, z.data());
            break;
        }
        case GL_INT:
        case GL_BOOL: {
            std::vector<int> z(static_cast<size_t>(u.size), 0);
            glUniform1iv(u.location, u.size, z.data());
            break;
        }
        case GL_FLOAT_VEC2: glUniform2f(u.location, 0, 0); break;
        case GL_FLOAT_VEC3: glUniform3f(u.location, 0, 0, 0); break;
        case GL_FLOAT_VEC4: glUniform4f(u.location, 0, 0, 0, 0); break;
        default: break;
    }
}

}  // namespace

void Material::set_uniform(const std::string& name, UniformValue value) {
    if (ShaderProgram::is_builtin(name)) {
        log_warn_once("gfx.builtin." + name, "gfx", "uniform %s is built in; a material cannot set it",
                      name.c_str());
        return;
    }
    _values[name] = std::move(value);
}

std::optional<UniformValue> Material::uniform(const std::string& name) const {
    auto it = _values.find(name);
    if (it != _values.end()) return it->second;
    if (_shader) return _shader->default_value(name);
    return std::nullopt;
}

int Material::apply(const Texture& black, int first_unit, const Texture* forbidden) const {
    // No shader uses no units, so the caller's next free unit is unchanged.
    if (!_shader) return first_unit;
    int unit = first_unit;
    for (const auto& [name, info] : _shader->uniforms()) {
        auto own = _values.find(name);
        const UniformValue* v = own != _values.end() ? &own->second : nullptr;
        if (info.type == GL_SAMPLER_2D) {
            const Texture* tex = &black;
            if (v) {
                if (auto t = std::get_if<std::shared_ptr<Texture>>(v)) {
                    // The pointer test catches the target itself; the handle test catches another
                    // Texture object that resolves to the target's own GL name. A null or invalid
                    // texture also stays black, without a warning.
                    if (*t && (*t)->valid() && t->get() != forbidden &&
                        !(forbidden && (*t)->gl_handle() == forbidden->own_gl_handle()))
                        tex = t->get();
                } else {
                    warn_type(*_shader, name);
                }
            }
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, tex->gl_handle());
            glUniform1i(info.location, unit);
            // Advances even when black was bound, so every sampler has its own unit: starting at
            // 1, two samplers take 1 and 2 and the result is 3.
            ++unit;
            continue;
        }
        // A mismatched own value warns and then falls through to the default, exactly as if it
        // were absent.
        if (v && set_value(info, *v)) continue;
        if (v) warn_type(*_shader, name);
        auto d = _shader->defaults().find(name);
        if (d != _shader->defaults().end() && set_value(info, d->second)) continue;
        set_zero(info);
    }
    // Leaves unit 0 active, so a later glBindTexture does not replace a sampler's texture on the
    // last unit used.
    glActiveTexture(GL_TEXTURE0);
    return unit;
}

}  // namespace vxr
