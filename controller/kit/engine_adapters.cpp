/*
 * Adapters that re-emit the clip and camera engines' signals as their own, and let a shader be
 * chosen by name.
 */
#include "controller/kit/engine_adapters.h"

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/shader_library.h"

namespace vxr {

// The lambdas capture this, so the adapter must stay at its address for as long as the engine can
// emit.
ClipEngineLane::ClipEngineLane(ClipEngine& engine) : _e(engine) {
    _e.clips_ready.connect([this](int n) { clips_ready.emit(n); });
    _e.clip_missing.connect([this](const std::string& d) { clip_missing.emit(d); });
    _e.clip_changed.connect([this](const std::string& name, int i, int n) { clip_changed.emit(name, i, n); });
    _e.active_texture_changed.connect([this](std::shared_ptr<Texture> t) { active_texture_changed.emit(t); });
    _e.swap_held.connect([this] { swap_held.emit(); });
    _e.clips_unplayable.connect([this] { clips_unplayable.emit(); });
}

CameraEngineCamera::CameraEngineCamera(CameraEngine& camera) : _c(camera) {
    _c.camera_failed.connect([this](const std::string& r) { camera_failed.emit(r); });
}

bool ShaderSlotStage::set_shader(const std::string& shader) {
    if (shader.empty()) {
        _s.set_shader(_gfx.shaders().passthrough());
        return true;
    }
    // The slot takes whatever load returns, even on a fallback; false tells the caller the named
    // shader is not the one showing.
    bool fell_back = false;
    _s.set_shader(_gfx.shaders().load(shader, &fell_back));
    return !fell_back;
}

}  // namespace vxr
