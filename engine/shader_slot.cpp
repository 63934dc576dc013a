/*
 * Draws the input through one long-lived material into the stage target, with the overlay on top,
 * or lets the target stand in for its input when a draw would change nothing. That choice is made
 * on the graph's frame_starting signal, after the setters and process() have had their say for the
 * frame. The history buffer and the two slice atlases are children of the stage target and reach
 * the shader as uniforms, which are bound again when the shader is replaced. The slice atlases
 * swap roles in each process() call: one is written while the other is read.
 */
#include "engine/shader_slot.h"

#include <algorithm>

#include "platform/gfx/canvas.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/material.h"

namespace vxr {

ShaderSlot::ShaderSlot(GfxDevice& gfx, int width, int height)
    : _gfx(gfx), _target(gfx.graph(), "effect_stage", width, height) {
    _target.set_transparent_bg(true);
    _target.set_update_mode(UpdateMode::ALWAYS);
    _material = std::make_shared<Material>(gfx.shaders().passthrough());
    // Reads the members at draw time, so a new input, size or overlay needs no new callback.
    // Without an input the overlay is still drawn.
    _target.set_draw([this] {
        Canvas& canvas = _gfx.canvas();
        Rect2 full{0, 0, static_cast<float>(_target.width()), static_cast<float>(_target.height())};
        if (_input) canvas.draw_texture_region(_input, full, {0, 0, 1, 1}, COLOR_WHITE, _material.get());
        if (_overlay) _overlay(canvas);
    });
    _frame_starting = gfx.graph().frame_starting.connect([this] { _choose_pass_through(); });
}

// The connected callback holds this, so it must go before the members do. Members are then
// destroyed in reverse order, which takes the nested targets down before _target, their parent.
ShaderSlot::~ShaderSlot() { _gfx.graph().frame_starting.disconnect(_frame_starting); }

void ShaderSlot::_choose_pass_through() {
    const std::shared_ptr<Texture>& in = _input;
    // Of any size: at a smaller quality a copy would only scale the picture down for the output warp to
    // stretch it up again, a pass that costs more than it saves.
    bool copy = in && in->valid() && _material->shader() == _gfx.shaders().passthrough() && !_history_on && !_slices_on &&
                (!_overlay || _gfx.canvas().count_drawn([this] { _overlay(_gfx.canvas()); }) == 0);
    // A failed stand-in (the input leads back to the stage) leaves the stage drawing.
    if (!copy || !_target.set_pass_through(in)) _target.set_pass_through(nullptr);
}

void ShaderSlot::set_input(std::shared_ptr<Texture> texture) { _input = std::move(texture); }

bool ShaderSlot::_has_shader() const { return _material->shader() != nullptr; }

void ShaderSlot::set_shader(std::shared_ptr<ShaderProgram> shader) {
    _material->set_shader(std::move(shader));
    if (_history_on) _bind_history();
    // The atlas written last is the live one; before the first write, the one to be written next.
    if (_slices_on) _bind_slices(_last_written >= 0 ? _last_written : _write_next);
}

void ShaderSlot::_bind_history() {
    if (!_has_shader() || !_history) return;
    _material->set_uniform("prev_frame", _history->texture());
    _material->set_uniform("history_bound", true);
}

void ShaderSlot::set_history_enabled(bool on) {
    // Switching on goes ahead if the buffer is not there yet; switching off something already off
    // does nothing.
    if (on == _history_on && (!on || _history)) return;
    _history_on = on;
    if (!on) {
        if (_history) _history->set_update_mode(UpdateMode::DISABLED);
        // The buffer is kept for the next switch-on, so the shader has to be told by this flag
        // that its content is no longer current.
        _material->set_uniform("history_bound", false);
        return;
    }
    if (!_history) {
        _history = std::make_unique<RenderTarget>(_gfx.graph(), "effect_history", width(), height());
        _history->set_transparent_bg(true);
        _history->set_parent(&_target);  // renders first: it still holds the previous frame's output
        _history_copy = std::make_shared<Material>(_gfx.shaders().passthrough());
        _history->set_draw([this] {
            Rect2 full{0, 0, static_cast<float>(_history->width()), static_cast<float>(_history->height())};
            _gfx.canvas().draw_texture_region(_target.texture(), full, {0, 0, 1, 1}, COLOR_WHITE,
                                              _history_copy.get());
        });
    }
    _history->set_size(width(), height());
    _history->set_update_mode(UpdateMode::ALWAYS);
    _bind_history();
}

void ShaderSlot::_bind_slices(int target_index) {
    if (!_has_shader() || !_slices[target_index]) return;
    _material->set_uniform("slices", _slices[target_index]->texture());
    _material->set_uniform("bands", _bands);
    _material->set_uniform("write_index", _band_index);
    _material->set_uniform("slices_bound", true);
}

void ShaderSlot::set_slice_history_enabled(bool on) {
    // Both atlases are made in the same pass, so the first one stands for the pair.
    if (on == _slices_on && (!on || _slices[0])) return;
    _slices_on = on;
    if (!on) {
        for (auto& t : _slices)
            if (t) t->set_update_mode(UpdateMode::DISABLED);
        _material->set_uniform("slices_bound", false);
        return;
    }
    for (int k = 0; k < 2; ++k) {
        if (_slices[k]) continue;
        auto t = std::make_unique<RenderTarget>(_gfx.graph(), k == 0 ? "slice_atlas_0" : "slice_atlas_1", width(),
                                                height());
        t->set_update_mode(UpdateMode::DISABLED);  // opaque black; drawn only in the frame it is written
        t->set_parent(&_target);
        _writers[k] = _gfx.shaders().make_material("slice_write");
        // Plain pointers suffice: moving the unique_ptr into _slices does not move the target, and
        // _writers[k] keeps the material alive.
        RenderTarget* raw = t.get();
        Material* writer = _writers[k].get();
        t->set_draw([this, raw, writer] {
            Rect2 full{0, 0, static_cast<float>(raw->width()), static_cast<float>(raw->height())};
            _gfx.canvas().draw_texture_region(_input, full, {0, 0, 1, 1}, COLOR_WHITE, writer);
        });
        _slices[k] = std::move(t);
    }
    for (auto& t : _slices) t->set_size(width(), height());
    // What the atlases held before is stale now. With -1, set_shader() binds the one to be written
    // next, as the last line here does.
    _last_written = -1;
    _prime = true;
    _bind_slices(_write_next);
}

void ShaderSlot::set_slice_bands(int n) {
    n = std::clamp(n, MIN_BANDS, MAX_BANDS);
    if (n == _bands) return;
    _bands = n;
    // The index has to stay below _bands: after a change from 256 to 2, an old index of 200 would
    // lie outside the atlas's bands.
    _band_index = 0;
    _prime = true;
}

void ShaderSlot::set_slice_axis(int axis) {
    axis = std::clamp(axis, 0, 1);
    if (axis == _axis) return;
    _axis = axis;
    _prime = true;
}

void ShaderSlot::set_size(int width, int height) {
    _target.set_size(width, height);
    if (_history) _history->set_size(width, height);
    if (_slices[0]) {
        for (auto& t : _slices) t->set_size(width, height);
        // Set even while slices are off; the flag waits for the next process() that writes.
        _prime = true;
    }
}

void ShaderSlot::process(double delta_sec) {
    (void)delta_sec;
    if (!_slices_on || !_slices[0]) return;
    _band_index = (_band_index + 1) % _bands;  // advances before use: the first write after a reset is band 1
    // With _write_next at 0, atlas 0 is written from atlas 1, and the next call writes atlas 1
    // from atlas 0. A target is thus never its own source.
    const int dst = _write_next, src = 1 - dst;
    Material& writer = *_writers[dst];
    writer.set_uniform("prev_atlas", _slices[src]->texture());
    writer.set_uniform("band_index", _band_index);
    writer.set_uniform("bands", _bands);
    writer.set_uniform("axis", _axis);
    writer.set_uniform("prime", _prime);
    // One primed write is enough, because the next write gets this atlas as prev_atlas. The writer
    // keeps its uniform until its own next turn, so clearing the flag now does not affect this
    // frame's draw.
    _prime = false;
    _slices[dst]->set_update_mode(UpdateMode::ONCE);
    // A second process() before the render would disable the target just asked to draw, so keep to
    // one call per frame.
    _slices[src]->set_update_mode(UpdateMode::DISABLED);
    if (_has_shader()) {
        _material->set_uniform("slices", _slices[dst]->texture());
        _material->set_uniform("write_index", _band_index);
        _material->set_uniform("bands", _bands);
    }
    _last_written = dst;
    _write_next = src;
}

}  // namespace vxr
