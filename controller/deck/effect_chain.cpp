/*
 * Holds the table of effects and moves the chosen one, with its values and render size, onto the
 * stage. `_index` is the choice and indexes the table, the descriptions and the values alike,
 * while `_on_stage` names the effect whose uniforms the material still holds; the two differ from
 * the moment a new choice is stored until `apply_effect` has swapped them. Values set through
 * `set_value` are stored first and reach the material only while their effect is current, so the
 * rest wait for `apply_effect_params`. The per-frame pushes depend on `_has_intensity`, which
 * `apply_effect` sets. A missing material is skipped by every write.
 */
#include "controller/deck/effect_chain.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "controller/kit/nav_text.h"
#include "controller/settings/settings_file.h"
#include "controller/kit/status_line.h"
#include "controller/kit/text_case.h"
#include "platform/gfx/material.h"
#include "platform/os/log.h"

namespace vxr {

void EffectChain::build_table(EffectDescriptions descriptions) {
    _descriptions = std::move(descriptions);
    _effects.clear();
    // Entries go in description order, so one index fits both lists and `count()` bounds both.
    for (const EffectDescription& d : _descriptions) _effects.push_back(d.entry);
}

void EffectChain::apply_settings(const SettingsRecord& s) {
    // The inner max keeps the clamp's upper bound from falling to -1 on an empty table, which
    // `std::clamp` does not allow. With sixteen effects a stored 20 becomes 15; with none the
    // index is 0 and `current()` still gives null.
    _index = std::clamp(s.deck.effect, 0, std::max(0, count() - 1));
    _values.take_saved(s.effects);  // the values for the run stay as they are
    _quality = static_cast<Quality>(std::clamp(s.deck.quality, 0, QUALITY_COUNT - 1));
}

void EffectChain::collect_settings(SettingsRecord& s) const {
    s.deck.effect = _index;
    s.deck.quality = static_cast<int>(_quality);
    s.effects.take_saved(_values);
}

const EffectEntry* EffectChain::current() const {
    if (_index < 0 || _index >= count()) return nullptr;
    return &_effects[static_cast<std::size_t>(_index)];
}

const EffectDescription* EffectChain::current_description() const {
    if (_index < 0 || _index >= count()) return nullptr;
    return &_descriptions[static_cast<std::size_t>(_index)];
}

void EffectChain::set_effect(int index) {
    _index = std::clamp(index, 0, std::max(0, count() - 1));
    apply_effect();
}

void EffectChain::cycle_effect() {
    if (count() == 0) return;
    // The modulo wraps the last effect to the first: with sixteen, (15 + 1) % 16 is 0. An empty
    // table has to return above, as it would divide by zero.
    set_effect((_index + 1) % count());
}

void EffectChain::apply_effect() {
    const EffectEntry* fx = current();
    if (!fx) return;
    effect_leaving.emit(_on_stage);
    // The material keeps its values across shaders: the leaving effect's own go to its store first.
    if (Material* m = _stage.material()) _stores.switch_effect(*m, _on_stage, _index);
    _on_stage = _index;
    // `set_shader` is the left operand, so it runs for an empty name too; only a named shader that
    // was accepted gets "intensity".
    bool shader = _stage.set_shader(fx->shader) && !fx->shader.empty();
    _stage.set_history_enabled(fx->history);
    if (fx->slices) {
        // Bands before the axis, both before the slice ring starts.
        const EffectDescription& d = *current_description();
        // The roles are the outer loop, so the order holds however the description lists its
        // parameters.
        for (SliceRole role : {SliceRole::BANDS, SliceRole::AXIS}) {
            for (std::size_t i = 0; i < d.params.size(); ++i) {
                if (d.params[i].slice == role) push_slices(d.params[i], value_of(_index, static_cast<int>(i)));
            }
        }
    }
    _stage.set_slice_history_enabled(fx->slices);
    _has_intensity = shader;
    // A negative value switches off the comparison in `push_intensity`, so the next finite
    // intensity is written even if it equals the last one.
    _last_intensity = -1.0;
    effect_shown.emit(nav_value(fx->name));
    // Follows the store switch, so the controller's current values overwrite what the store gave
    // back for the same uniforms.
    apply_effect_params();
    effect_applied.emit(_index);
    settings_changed.emit();
    log_line("fx", "%s", fx->name.c_str());
    _status.flash("EFFECT: " + upper_utf8(fx->name));
}

void EffectChain::apply_effect_params() {
    Material* m = _stage.material();
    if (!m) return;
    apply_uniform_writes(*m, effect_param_writes(_index, _values));
}

bool EffectChain::push_intensity(double intensity) {
    if (!_has_intensity || !std::isfinite(intensity)) return false;
    // A move of exactly the epsilon is not a move; the guard keeps 1.004 - 1.0 on the still side.
    if (_last_intensity >= 0.0 && std::fabs(intensity - _last_intensity) <= INTENSITY_EPS + 1e-9) return false;
    Material* m = _stage.material();
    if (!m) return false;
    m->set_uniform("intensity", static_cast<float>(intensity));
    // Recorded only after a real write, so a call without a material is tried again. Comparing
    // with the last written value lets slow drift add up: after 1.000, 1.003 is skipped and 1.006
    // is written.
    _last_intensity = intensity;
    return true;
}

void EffectChain::push_crowd() {
    if (!_has_intensity || !effect_takes_crowd(_index)) return;
    Material* m = _stage.material();
    if (!m) return;
    std::array<CrowdPoint, CROWD_POINTS> points{};
    // Without a crowd source the count is 0 and the points stay zeroed, but the writes still go
    // out, so the aspect reaches the shader.
    int n = _crowd.present() ? _crowd->crowd_points(points) : 0;
    Vec2 out = _output_size;
    apply_uniform_writes(*m, crowd_uniform_writes(points, n, crowd_aspect(static_cast<int>(out.x),
                                                                            static_cast<int>(out.y))));
}

void EffectChain::set_quality(Quality q) {
    _quality = static_cast<Quality>(std::clamp(static_cast<int>(q), 0, QUALITY_COUNT - 1));
    apply_quality();
    settings_changed.emit();
    QualitySize s = quality_size(static_cast<int>(_quality));
    flash("QUALITY: " + upper_utf8(QUALITY_NAMES[static_cast<int>(_quality)]) + " (" + std::to_string(s.width) +
          "x" + std::to_string(s.height) + ")");
}

void EffectChain::flash(const std::string& text) {
    _status.flash(text);
}

void EffectChain::write_uniform(int effect, const std::string& name, const UniformValue& value) {
    if (effect != _index) return;
    Material* m = _stage.material();
    if (m) m->set_uniform(name, value);
}

void EffectChain::write_shader_uniform(const std::string& name, float value) {
    Material* m = _stage.material();
    if (m) m->set_uniform(name, value);
}

float EffectChain::present_uniform(const std::string& name, float fallback) const {
    const Material* m = _stage.material();
    return m ? present_uniform_float(*m, name, fallback) : fallback;
}

// Checks no bounds: callers must pass an effect and a parameter that exist, as `apply_effect` and
// `set_value` do.
double EffectChain::value_of(int effect, int param) const {
    const EffectParam& p = _descriptions[static_cast<std::size_t>(effect)].params[static_cast<std::size_t>(param)];
    return p.whole() ? _values.whole(effect, param) : _values.real(effect, param);
}

void EffectChain::push_slices(const EffectParam& p, double value) {
    if (p.slice == SliceRole::BANDS) _stage.set_slice_bands(slice_bands(p, value));
    // The cast drops the fraction before the clamp, so 0.9 gives axis 0 and 1.7 gives axis 1.
    if (p.slice == SliceRole::AXIS) _stage.set_slice_axis(std::clamp(static_cast<int>(value), 0, 1));
}

void EffectChain::set_value(int effect, int param, double value) {
    if (effect < 0 || effect >= count() || !std::isfinite(value)) return;
    const EffectDescription& d = _descriptions[static_cast<std::size_t>(effect)];
    if (param < 0 || param >= static_cast<int>(d.params.size())) return;
    const EffectParam& p = d.params[static_cast<std::size_t>(param)];
    if (!p.kept()) return;
    if (p.whole()) {
        // The range is applied while the value is still a double, then the fraction is dropped and
        // the index is held to the names. With four names and a range of 0 to 3, 2.9 gives 2 and 9
        // gives 3; an empty name list leaves only 0.
        const int v = std::clamp(static_cast<int>(std::clamp(value, p.min, p.max)), 0,
                                 std::max(0, static_cast<int>(p.names.size()) - 1));
        _values.whole(effect, param) = v;
        if (!p.uniform.empty()) write_uniform(effect, p.uniform, v);
    } else {
        const double v = std::clamp(value, p.min, p.max);
        _values.real(effect, param) = v;
        if (!p.uniform.empty()) write_uniform(effect, p.uniform, static_cast<float>(v));
    }
    // Reads the value back from the store, so the slice ring gets the clamped number and not the
    // raw argument.
    if (p.slice != SliceRole::NONE && effect == _index) push_slices(p, value_of(effect, param));
    if (std::find(d.saved.begin(), d.saved.end(), p.key) != d.saved.end()) mark_dirty();
    if (p.whole() && !p.messages.empty()) {
        flash(p.messages[static_cast<std::size_t>(
            std::clamp(_values.whole(effect, param), 0, static_cast<int>(p.messages.size()) - 1))]);
    }
}

void EffectChain::set_value(int effect, std::string_view key, double value) {
    if (effect < 0 || effect >= count()) return;
    // The effect is checked here because the description is indexed before the other overload can
    // check it. A parameter index out of range is dropped there.
    set_value(effect, effect_param_index(_descriptions[static_cast<std::size_t>(effect)], key), value);
}

void EffectChain::set_text(int effect, std::string text) {
    _values.set_text(effect, std::move(text));
    if (_index == effect) apply_effect_params();
}

void EffectChain::apply_quality() {
    QualitySize s = quality_size(static_cast<int>(_quality));
    _stage.set_size(s.width, s.height);
    // Sent after `set_size`, so listeners that read the stage find the new size.
    stage_resized.emit();
    quality_changed.emit(_quality);
}

}  // namespace vxr
