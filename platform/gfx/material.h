#pragma once
// Material: a shader program plus uniform values by name. The identity that drawables and effects hold.
// Does: keeps its values (and its identity) when given a new shader; applies, at draw time, exactly the
// uniforms the current program declares: the material's own value, else the shader file's default, else
// zero (samplers: the 1x1 black texture). Values for names the program does not declare are kept but
// not applied; they apply again once a shader declares them. A value of the wrong type is skipped with a
// warning (once per name) and the default is used.
// Does not: compile (shader.h) or load files (shader_library.h). Main thread.
//
//   auto fx = library.make_material("rgb_shift");   // carries the file's defaults
//   fx->set_uniform("intensity", 0.8f);
//   fx->set_shader(library.load("pixelate"));        // intensity 0.8 stays
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/shader.h"

namespace vxr {

class Texture;

class Material {
public:
    explicit Material(std::shared_ptr<ShaderProgram> shader = nullptr) : _shader(std::move(shader)) {}
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    void set_shader(std::shared_ptr<ShaderProgram> shader) { _shader = std::move(shader); }
    const std::shared_ptr<ShaderProgram>& shader() const { return _shader; }

    void set_uniform(const std::string& name, UniformValue value);
    void clear_uniform(const std::string& name) { _values.erase(name); }
    // The material's own value, else the current shader's default; empty when neither has one.
    std::optional<UniformValue> uniform(const std::string& name) const;
    bool has_own_value(const std::string& name) const { return _values.count(name) != 0; }
    const std::map<std::string, UniformValue>& values() const { return _values; }

    // GL: with the program in use, sets every uniform it declares. Samplers take texture units from
    // `first_unit` on. Returns the next free unit. `forbidden` (the target being drawn) reads as black,
    // since a target must not sample its own attachment.
    int apply(const Texture& black, int first_unit, const Texture* forbidden = nullptr) const;

private:
    std::shared_ptr<ShaderProgram> _shader;
    std::map<std::string, UniformValue> _values;
};

}  // namespace vxr
