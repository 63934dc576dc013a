#pragma once
// ShaderLibrary: canvas shaders loaded by name from the shaders folder (<dir>/<name>.glsl; the file
// contract is in shader.h), compiled once and shared.
// Does: name checks (letters, digits, '_' and '-' only, so a name never walks out of the folder); a file
// that is missing or does not compile is logged once and answered with the passthrough shader; fresh
// materials that carry the file's uniform defaults; variants of a file compiled with #define lines in front,
// for choices fixed per use (a video's pixel layout), so the GPU runs one path instead of branching per pixel.
// Does not: watch files. Main thread, context current.
//
//   ShaderLibrary shaders(VXR_SOURCE_DIR "/shaders");
//   auto fx = shaders.make_material("pixelate");
//   auto yuv = shaders.make_material("yuv_to_rgb", {"NV12"});
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/material.h"
#include "platform/gfx/shader.h"

namespace vxr {

class ShaderLibrary {
public:
    explicit ShaderLibrary(std::string dir);

    // The compiled shader, or passthrough when it cannot be had (`*fell_back` says which).
    std::shared_ptr<ShaderProgram> load(const std::string& name, bool* fell_back = nullptr);
    // The same with `defines` ("NV12", "BITS 10") as #define lines before the file's text; cached per
    // name and defines. No defines is load(name).
    std::shared_ptr<ShaderProgram> load(const std::string& name, const std::vector<std::string>& defines,
                                        bool* fell_back = nullptr);
    // Builds a program from text (tests, generated shaders); null and a log line on failure.
    std::shared_ptr<ShaderProgram> build(const std::string& name, const std::string& text);
    // A new material on `name`'s shader with the file's defaults as its values.
    std::shared_ptr<Material> make_material(const std::string& name, const std::vector<std::string>& defines = {});

    const std::shared_ptr<ShaderProgram>& passthrough();
    const std::string& dir() const { return _dir; }

private:
    std::string _dir;
    std::map<std::string, std::shared_ptr<ShaderProgram>> _cache;  // failures map to passthrough
    std::map<std::string, bool> _failed;
    std::shared_ptr<ShaderProgram> _passthrough;
};

}  // namespace vxr
