/*
 * Connects engine classes to the controller's ports: engine signals are passed on with their
 * arguments unchanged, and a chosen effect becomes a shader and history switches on the slot.
 */
#include "controller/engine_adapters.h"

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/material.h"
#include "platform/gfx/shader_library.h"

namespace vxr {

ClipEngineLane::ClipEngineLane(ClipEngine& engine) : _e(engine) {
    _e.clips_ready.connect([this](int n) { clips_ready.emit(n); });
    _e.clip_missing.connect([this](const std::string& d) { clip_missing.emit(d); });
    _e.clip_changed.connect([this](const std::string& name, int i, int n) { clip_changed.emit(name, i, n); });
    _e.active_texture_changed.connect([this](std::shared_ptr<Texture> t) { active_texture_changed.emit(t); });
    _e.swap_held.connect([this] { swap_held.emit(); });
}

CameraEngineCamera::CameraEngineCamera(CameraEngine& camera) : _c(camera) {
    _c.camera_failed.connect([this](const std::string& r) { camera_failed.emit(r); });
}

bool ShaderSlotStage::apply_effect(const EffectSpec& effect) {
    bool fell_back = false;
    if (effect.shader.empty()) {
        _s.set_shader(_gfx.shaders().passthrough());
        // An effect without a shader is treated like a failed load: both histories stay off
        // whatever its flags say, and the caller gets false.
        fell_back = true;
    } else {
        _s.set_shader(_gfx.shaders().load(effect.shader, &fell_back));
    }
    _s.set_history_enabled(effect.history && !fell_back);
    _s.set_slice_history_enabled(effect.slices && !fell_back);
    _has_shader = !fell_back;
    return _has_shader;
}

bool ShaderSlotStage::set_uniform(const std::string& name, float value) {
    const auto& m = _s.get_shader_material();
    // False means nothing was set, because the effect has no shader of its own running or the slot
    // has no material.
    if (!_has_shader || !m) return false;
    m->set_uniform(name, value);
    return true;
}

}  // namespace vxr
