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

void EffectChain::apply_settings(const SettingsRecord& s) {
    _index = std::clamp(s.deck.effect, 0, std::max(0, count() - 1));
    _values.glitch = s.glitch;
    _values.bloom = s.bloom;
    _values.displace = s.displace;
    _values.trails = s.trails;
    _values.slitscan = s.slitscan;
    _values.solarize = s.solarize;
    _quality = static_cast<Quality>(std::clamp(s.deck.quality, 0, QUALITY_COUNT - 1));
}

void EffectChain::collect_settings(SettingsRecord& s) const {
    s.deck.effect = _index;
    s.deck.quality = static_cast<int>(_quality);
    s.glitch = _values.glitch;
    s.bloom = _values.bloom;
    s.displace = _values.displace;
    s.trails = _values.trails;
    s.slitscan = _values.slitscan;
    s.solarize = _values.solarize;
}

const EffectEntry* EffectChain::current() const {
    if (_index < 0 || _index >= count()) return nullptr;
    return &_effects[static_cast<std::size_t>(_index)];
}

void EffectChain::set_effect(int index) {
    _index = std::clamp(index, 0, std::max(0, count() - 1));
    apply_effect();
}

void EffectChain::cycle_effect() {
    if (count() == 0) return;
    set_effect((_index + 1) % count());
}

void EffectChain::apply_effect() {
    const EffectEntry* fx = current();
    if (!fx) return;
    effect_leaving.emit(_on_stage);
    // The material keeps its values across shaders: the leaving effect's own go to its store first.
    if (Material* m = _stage.material()) _stores.switch_effect(*m, _on_stage, _index);
    _on_stage = _index;
    bool shader = _stage.set_shader(fx->shader) && !fx->shader.empty();
    _stage.set_history_enabled(fx->history);
    if (fx->slices) {
        _stage.set_slice_bands(slitscan_bands(_values.slitscan.span));
        _stage.set_slice_axis(std::clamp(_values.slitscan.direction, 0, 1));
    }
    _stage.set_slice_history_enabled(fx->slices);
    _has_intensity = shader;
    _last_intensity = -1.0;
    effect_shown.emit(nav_value(fx->name));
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
    _last_intensity = intensity;
    return true;
}

void EffectChain::push_crowd() {
    if (!_has_intensity || !effect_takes_crowd(_index)) return;
    Material* m = _stage.material();
    if (!m) return;
    std::array<CrowdPoint, CROWD_POINTS> points{};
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

void EffectChain::set_ascii_mode(int m) {
    _values.ascii.mode = std::clamp(m, 0, ASCII_MODE_MAX);
    write_uniform(effect_index("ASCII"), "mode", _values.ascii.mode);
    flash(std::string("ASCII: ") + upper_utf8(ASCII_MODE_NAMES[_values.ascii.mode]));
}

void EffectChain::set_ascii_text(std::string text) {
    _values.ascii.text = std::move(text);
    if (_index == effect_index("ASCII")) apply_effect_params();
}

void EffectChain::set_displace_pattern(int p) {
    _values.displace.pattern = std::clamp(p, 0, 1);
    write_uniform(effect_index("Displace"), "pattern", _values.displace.pattern);
    mark_dirty();
    flash(std::string("DISPLACE: ") + upper_utf8(DISPLACE_PATTERN_NAMES[_values.displace.pattern]));
}

void EffectChain::set_trails_blend(int b) {
    _values.trails.blend = std::clamp(b, 0, 1);
    write_uniform(effect_index("Trails"), "blend", _values.trails.blend);
    mark_dirty();
    flash(_values.trails.blend == 1 ? "TRAILS: MAX \u2014 LIGHT TRAILS, NEEDS DARK CONTENT"
                                    : "TRAILS: MIX \u2014 GHOSTS ANY CONTENT");
}

void EffectChain::set_slitscan_direction(int d) {
    _values.slitscan.direction = std::clamp(d, 0, 1);
    const int slit = effect_index("Slit-Scan");
    write_uniform(slit, "direction", _values.slitscan.direction);
    if (_index == slit) _stage.set_slice_axis(_values.slitscan.direction);
    mark_dirty();
    flash(_values.slitscan.direction == 1 ? "SLIT-SCAN: VERTICAL \u2014 TIME DEEPENS LEFT TO RIGHT"
                                          : "SLIT-SCAN: HORIZONTAL \u2014 TIME DEEPENS TOP TO BOTTOM");
}

void EffectChain::set_slitscan_span(double span) {
    if (!std::isfinite(span)) return;
    _values.slitscan.span = std::clamp(span, SLITSCAN_SPAN_MIN, SLITSCAN_SPAN_MAX);
    if (_index == effect_index("Slit-Scan")) _stage.set_slice_bands(slitscan_bands(_values.slitscan.span));
    mark_dirty();
}

void EffectChain::set_solarize_mode(int m) {
    _values.solarize.mode = std::clamp(m, 0, 1);
    write_uniform(effect_index("Solarize"), "mode", _values.solarize.mode);
    mark_dirty();
    flash(_values.solarize.mode == 1 ? "SOLARIZE: TONES ABOVE THRESHOLD FLIP" : "INVERT: WHOLE FRAME");
}

void EffectChain::apply_quality() {
    QualitySize s = quality_size(static_cast<int>(_quality));
    _stage.set_size(s.width, s.height);
    stage_resized.emit();
    quality_changed.emit(_quality);
}

}  // namespace vxr
