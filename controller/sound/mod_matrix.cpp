/*
 * Turns sound, beat and tracking values into picture intensity, two effect parameters and lane A's
 * playback speed, through slots that each route one source to one target. read_sources() gathers
 * the inputs afresh at each use, and mod_target_sum() combines them for one target. frame() writes
 * only the effect parameters; deck_intensity() is pulled by its caller, and drive_playback_speed()
 * needs its own call. _fx remembers what was written to the material and the values underneath, so
 * that leaving an effect can put them back. The row operations change the state and emit
 * settings_changed, and some emit relabel as well.
 */
#include "controller/sound/mod_matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "analysis/tracking/tracking_engine.h"
#include "controller/deck/effect_chain.h"
#include "controller/settings/settings_file.h"
#include "controller/kit/status_line.h"
#include "platform/gfx/material.h"

namespace vxr {

ModMatrix::ModMatrix(GlobalBus& bus, const BeatClock& clock, EffectChain& effects, EffectStagePort& stage,
                     DeckEngine& lane_a, StatusLine& status, const ManualIntensity& manual)
    : _bus(bus), _clock(clock), _effects(effects), _stage(stage), _lane_a(lane_a), _status(status), _manual(manual) {}

// Both handlers capture this, so they must be gone before the object is; the effect chain
// therefore has to outlive the matrix.
ModMatrix::~ModMatrix() {
    if (_leaving) _effects.effect_leaving.disconnect(_leaving);
    if (_applied) _effects.effect_applied.disconnect(_applied);
}

void ModMatrix::build() {
    // Resets the slots, so saved ones have to be applied after build() or they are lost.
    init_defaults();
    if (!_leaving) _leaving = _effects.effect_leaving.connect([this](int) { _restore_bases(); });
    if (!_applied) {
        // The new effect's present values become the bases on the next frame; its captions name its own.
        _applied = _effects.effect_applied.connect([this](int) {
            _fx.clear();
            relabel.emit();
        });
    }
}

void ModMatrix::init_defaults() {
    _base = AUDIO_BASE;
    _slots = mod_default_slots(AUDIO_AMOUNT);
    _master = 1.0;
    _enabled = false;
}

void ModMatrix::apply_settings(const SettingsRecord& s) {
    const ModSettings& m = s.mod;
    _enabled = m.enabled;
    // A non-finite saved number falls back to its default, or to 0 for a slot's depth; a finite
    // one is clamped. The members are set directly, so loading emits neither settings_changed nor
    // relabel.
    _base = std::isfinite(m.base) ? std::clamp(m.base, 0.0, MOD_CEIL) : AUDIO_BASE;
    _master = std::isfinite(m.master) ? std::clamp(m.master, 0.0, 1.0) : 1.0;
    for (int i = 0; i < MOD_SLOT_COUNT; ++i) {
        const ModSlotSettings& r = m.slots[static_cast<std::size_t>(i)];
        ModSlot& slot = _slots[static_cast<std::size_t>(i)];
        slot.src = mod_source(r.src);
        slot.depth = std::isfinite(r.depth) ? std::clamp(r.depth, 0.0, MOD_DEPTH_MAX) : 0.0;
        slot.pol = mod_polarity(r.pol);
        slot.dst = mod_target(r.dst);
        slot.curve = mod_curve(r.curve);
    }
    _speed_ramp = s.deck.speed_on;
    _speed_max = std::isfinite(s.deck.speed_max) ? std::clamp(s.deck.speed_max, 1.0, SPEED_MAX_CEIL) : SPEED_MAX_DEFAULT;
}

void ModMatrix::collect_settings(SettingsRecord& s) const {
    ModSettings& m = s.mod;
    m.enabled = _enabled;
    m.base = _base;
    m.master = _master;
    for (int i = 0; i < MOD_SLOT_COUNT; ++i) {
        const ModSlot& slot = _slots[static_cast<std::size_t>(i)];
        // Enums are saved as their numbers, so renumbering one changes what saved slots mean. The
        // list follows the member order of ModSlotSettings.
        m.slots[static_cast<std::size_t>(i)] = {static_cast<int>(slot.src), slot.depth, static_cast<int>(slot.pol),
                                                static_cast<int>(slot.dst), static_cast<int>(slot.curve)};
    }
    s.deck.speed_on = _speed_ramp;
    s.deck.speed_max = _speed_max;
}

int ModMatrix::effect() const { return _effects.index(); }

double ModMatrix::_crowd_source(ModSource src) const {
    if (!_tracking.present() || !_tracking->is_running() || _tracking->mode() != TRACKING_MODE_CROWD) return 0.0;
    const CrowdAggregates a = _tracking->crowd.aggregates();
    switch (src) {
        case ModSource::CROWD_COUNT:
            // The share of slots filled: 3 people in 12 slots give 0.25. The minimum of 1 avoids
            // dividing by zero.
            return std::clamp(static_cast<double>(a.count) / std::max(_tracking->crowd.slot_count(), 1), 0.0, 1.0);
        case ModSource::CROWD_X: return a.centroid_x;
        case ModSource::CROWD_SPREAD: return a.spread;
        case ModSource::CROWD_ENERGY: return a.energy;
        case ModSource::CROWD_NEAREST: return a.nearest;
        case ModSource::CROWD_BALANCE: return a.balance;
        default: return 0.0;
    }
}

ModInputs ModMatrix::read_sources() const {
    ModInputs in;
    in[ModSource::LEVEL] = _bus.level;
    in[ModSource::PULSE] = _bus.pulse;
    in[ModSource::BEAT] = _clock.phase;
    in[ModSource::LOW] = _bus.low;
    in[ModSource::MID] = _bus.mid;
    in[ModSource::HIGH] = _bus.high;
    in[ModSource::HIT] = _bus.hit;
    in[ModSource::BRIGHT] = _bus.bright;
    in[ModSource::STEP] = mod_step_ramp(_clock.phase, _clock.beats_per_bar);
    if (_tracking.present() && _tracking->is_running()) {
        const TrackingEngine& t = _tracking.get();
        if (t.presence() >= 0.5) in[ModSource::TRACK] = t.value_at(IDX_HEAD_Z);
        // Flips the coordinate, so 0.2 reads as 0.8, and limits a hand outside 0 to 1.
        if (t.hand_present()) in[ModSource::HAND] = std::clamp(1.0 - t.hand()[1], 0.0, 1.0);
    }
    // Only the sources a slot uses are worth the crowd's aggregates.
    for (const ModSlot& s : _slots) {
        // The range test needs the crowd sources to stay next to each other in the enum,
        // CROWD_COUNT first and CROWD_BALANCE last.
        if (s.src >= ModSource::CROWD_COUNT && s.src <= ModSource::CROWD_BALANCE) in[s.src] = _crowd_source(s.src);
    }
    return in;
}

double ModMatrix::deck_intensity() const {
    // The manual override wins and is returned unclamped. With the matrix off the fixed formula
    // applies, so a changed _base has no effect then: a level of 0.5 adds half of AUDIO_AMOUNT to
    // AUDIO_BASE.
    if (_manual.override) return _manual.value;
    if (!_enabled) return AUDIO_BASE + _bus.level * AUDIO_AMOUNT;
    return mod_intensity(_base, mod_target_sum(_slots, read_sources(), _master, ModTarget::INTENSITY));
}

void ModMatrix::frame(double) { apply_mod_targets(); }

void ModMatrix::apply_mod_targets() {
    const ModFxEntry* entry = mod_fx_entry(_effects.index());
    Material* m = _stage.material();
    // has_intensity: the current effect's shader is on the stage (not Off, not a failed build).
    if (!entry || !m || !_effects.has_intensity()) return;
    // When off, a pass is still needed if earlier writes remain on record; it runs with a sum of
    // 0.
    if (!_enabled && _fx.written.empty()) return;
    const ModInputs in = _enabled ? read_sources() : ModInputs{};
    for (int t = 0; t < 2; ++t) {
        std::optional<ModFxParam> p = mod_fx_param(_effects.index(), t);
        if (!p) continue;
        const float current = present_uniform_float(*m, p->uniform, std::numeric_limits<float>::quiet_NaN());
        if (!std::isfinite(current)) continue;  // the uniform holds no value
        const double sum =
            _enabled ? mod_target_sum(_slots, in, _master, t == 0 ? ModTarget::FX_A : ModTarget::FX_B) : 0.0;
        if (std::optional<double> v = mod_fx_step(_fx, *p, current, sum)) {
            m->set_uniform(p->uniform, static_cast<float>(*v));
        }
    }
    if (!_enabled) _fx.clear();
}

// The material and its values survive a shader change, so a modulated value would otherwise carry
// over to the next effect. With base 0.40 and written 0.65, a uniform still at 0.65 goes back to
// 0.40.
void ModMatrix::_restore_bases() {
    Material* m = _stage.material();
    if (m && !_fx.written.empty()) {
        for (const auto& [name, written] : _fx.written) {
            auto b = _fx.base.find(name);
            if (b == _fx.base.end()) continue;
            const float current = present_uniform_float(*m, name, std::numeric_limits<float>::quiet_NaN());
            // A value somebody moved after our write is theirs; only our own write goes back.
            if (std::isfinite(current) && std::fabs(current - written) <= FX_MOVED_EPS) {
                m->set_uniform(name, static_cast<float>(b->second));
            }
        }
    }
    _fx.clear();
}

// The matrix wins over the simple ramp when it is on and a slot routes to SPEED; with neither, the
// lane returns to 1.0.
void ModMatrix::drive_playback_speed() {
    const double current = _lane_a.playback_speed();
    std::optional<double> want;
    if (_enabled && mod_routes(_slots, ModTarget::SPEED)) {
        want = mod_speed(mod_target_sum(_slots, read_sources(), _master, ModTarget::SPEED), _speed_max);
    } else if (_speed_ramp) {
        want = mod_speed(_bus.level, _speed_max);
    }
    if (want) {
        // Skips changes within SPEED_EPS. Written as a negated <= so that a NaN current speed also
        // counts as different and is replaced.
        if (!(std::fabs(*want - current) <= SPEED_EPS)) _lane_a.set_playback_speed(*want);
    } else if (current != 1.0) {
        _lane_a.set_playback_speed(1.0);
    }
}

// ---- the rows' operations ----

void ModMatrix::_changed() { settings_changed.emit(); }

void ModMatrix::_ask_mic() {
    if (_enabled && !_bus.mic_active && mod_hears_mic(_slots) && _want_mic) _want_mic();
}

void ModMatrix::set_enabled(bool on) {
    if (on != _enabled) {
        _enabled = on;
        _changed();
    }
    // Asked even when the switch did not change, so pressing ON again can repeat a refused
    // request.
    _ask_mic();
}

void ModMatrix::set_master(double v) {
    if (!std::isfinite(v)) return;
    // Clamped before comparing, so 1.7 on a master already at 1.0 is no change and asks for no
    // save.
    v = std::clamp(v, 0.0, 1.0);
    if (v == _master) return;
    _master = v;
    _changed();
}

void ModMatrix::set_base(double v) {
    if (!std::isfinite(v)) return;
    v = std::clamp(v, 0.0, MOD_CEIL);
    if (v == _base) return;
    _base = v;
    _changed();
}

void ModMatrix::set_depth(int slot, double v) {
    if (!_slot_ok(slot) || !std::isfinite(v)) return;
    v = std::clamp(v, 0.0, MOD_DEPTH_MAX);
    ModSlot& s = _slots[static_cast<std::size_t>(slot)];
    if (v == s.depth) return;
    s.depth = v;
    _changed();
}

void ModMatrix::set_invert(int slot, bool on) {
    if (!_slot_ok(slot)) return;
    ModSlot& s = _slots[static_cast<std::size_t>(slot)];
    const ModPolarity p = on ? ModPolarity::INV : ModPolarity::NORM;
    if (p == s.pol) return;
    s.pol = p;
    _changed();
}

void ModMatrix::cycle_source(int slot) {
    if (!_slot_ok(slot)) return;
    ModSlot& s = _slots[static_cast<std::size_t>(slot)];
    // Wraps from the last source to the first, which needs the enum to run from 0 without gaps.
    s.src = static_cast<ModSource>((static_cast<int>(s.src) + 1) % MOD_SOURCE_COUNT);
    relabel.emit();
    _changed();
}

void ModMatrix::cycle_target(int slot) {
    if (!_slot_ok(slot)) return;
    ModSlot& s = _slots[static_cast<std::size_t>(slot)];
    s.dst = static_cast<ModTarget>((static_cast<int>(s.dst) + 1) % MOD_TARGET_COUNT);
    relabel.emit();
    _changed();
}

void ModMatrix::cycle_curve(int slot) {
    if (!_slot_ok(slot)) return;
    ModSlot& s = _slots[static_cast<std::size_t>(slot)];
    s.curve = static_cast<ModCurve>((static_cast<int>(s.curve) + 1) % MOD_CURVE_COUNT);
    relabel.emit();
    _changed();
}

void ModMatrix::apply_recipe(int recipe) {
    // Seeded with the present state, so a recipe that leaves the switch alone keeps it.
    bool on = _enabled;
    if (!mod_apply_recipe(_slots, recipe, &on)) return;
    _enabled = on;
    relabel.emit();
    _changed();
    _ask_mic();
    _status.flash(std::string("MOD: ") + MOD_RECIPES[static_cast<std::size_t>(recipe)].name);
}

void ModMatrix::set_speed_ramp(bool on) {
    if (on != _speed_ramp) {
        _speed_ramp = on;
        _changed();
    }
    // The ramp reads the level directly, outside the slots, so _ask_mic() would not cover it.
    if (on && _want_mic) _want_mic();
}

void ModMatrix::set_speed_max(double v) {
    if (!std::isfinite(v)) return;
    v = std::clamp(v, 1.0, SPEED_MAX_CEIL);
    if (v == _speed_max) return;
    _speed_max = v;
    _changed();
}

}  // namespace vxr
