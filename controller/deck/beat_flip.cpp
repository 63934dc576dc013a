/*
 * Turns triggers into a timed flip of the picture by setting uniforms on its flip material.
 * trigger() counts triggers of the chosen kind and fires on every Nth, frame() ends a flip that
 * has a hold time, and on_bar() steps the settings after a number of bars. The half and treatment
 * in use are kept apart from the chosen settings, so that ALTERNATE can take turns.
 * apply_settings() only fills fields, so it belongs before build_material(), which hands the axis
 * and the starting half and treatment to the material.
 */
#include "controller/deck/beat_flip.h"

#include <algorithm>
#include <cstdio>

#include "analysis/sound/beat_clock.h"
#include "controller/settings/settings_file.h"
#include "controller/kit/chip_row.h"
#include "controller/kit/status_line.h"
#include "controller/kit/text_case.h"
#include "controller/kit/vocab.h"
#include "platform/gfx/material.h"

namespace vxr {
namespace {

// Needs n of at least 1, since std::clamp() with an upper bound below the lower one is undefined.
// With n = 4, 9 becomes 3 and -2 becomes 0.
int clamp_index(int v, std::size_t n) { return std::clamp(v, 0, static_cast<int>(n) - 1); }

}  // namespace

// Indices from the record are clamped because later code uses them to index the tables unchecked.
// Nothing is signalled or flashed, so loading does not itself ask for a save.
void BeatFlip::apply_settings(const SettingsRecord& r) {
    const FlipSettings& s = r.flip;
    _enabled = s.enabled;
    _div_index = clamp_index(s.div, FLIP_DIVS.size());
    _mode = static_cast<FlipMode>(clamp_index(s.mode, FLIP_MODE_NAMES.size()));
    _axis = static_cast<FlipAxis>(clamp_index(s.axis, FLIP_AXIS_NAMES.size()));
    _trig = static_cast<FlipTrig>(clamp_index(s.trig, FLIP_TRIG_NAMES.size()));
    _source = static_cast<FlipSource>(clamp_index(s.source, FLIP_SOURCE_NAMES.size()));
    _treatment = static_cast<FlipTreatment>(clamp_index(s.treatment, FLIP_TREATMENT_NAMES.size()));
    _rotate = clamp_index(s.rotate, FLIP_ROTATE_BARS.size());
    _rot_what = clamp_index(s.rot_what, FLIP_ROT_WHAT_NAMES.size());
    // Auto-change resumes from the saved treatment.
    _rotate_pos = _rotate_pos_of(_treatment);
}

void BeatFlip::collect_settings(SettingsRecord& r) const {
    FlipSettings& s = r.flip;
    s.enabled = _enabled;
    s.div = _div_index;
    s.mode = static_cast<int>(_mode);
    s.axis = static_cast<int>(_axis);
    s.trig = static_cast<int>(_trig);
    s.source = static_cast<int>(_source);
    // The chosen treatment is stored, not _treat_now, so whose turn it is does not outlive the
    // session.
    s.treatment = static_cast<int>(_treatment);
    s.rotate = _rotate;
    s.rot_what = _rot_what;
}

// A treatment that is not in the cycle counts as position 0, so the next auto-change goes to entry
// 1.
int BeatFlip::_rotate_pos_of(FlipTreatment t) const {
    auto it = std::find(FLIP_ROTATE_CYCLE.begin(), FLIP_ROTATE_CYCLE.end(), t);
    return it == FLIP_ROTATE_CYCLE.end() ? 0 : static_cast<int>(it - FLIP_ROTATE_CYCLE.begin());
}

void BeatFlip::build_material() {
    if (!_picture.present()) return;
    _mat = _picture->install_flip_material();
    if (!_mat) return;
    // Setters skip the material while _mat is null, so an axis chosen before this point is handed
    // over here.
    _mat->set_uniform("axis", static_cast<int>(_axis));
    _mat->set_uniform("flip_on", false);
    _picture->set_flip_active(false);
    _reset_source();
    _reset_treatment();
}

// ---- firing ----

void BeatFlip::trigger(FlipTrig src) {
    if (!_enabled || src != _trig) return;
    // With a divisor of 4, the 4th, 8th and 12th triggers since the last reset of _count fire.
    // Triggers of the other kind are dropped before the count and do not disturb it.
    ++_count;
    if (_count % FLIP_DIVS[static_cast<std::size_t>(_div_index)] != 0) return;
    bool turning_on;
    if (_mode == FlipMode::ALTERNATING) {
        turning_on = !_state;
        _set_state(!_state);
        _hold_left = 0.0;
    } else {
        turning_on = true;  // a new trigger restarts a flip that is still on
        _set_state(true);
        // The hold is fixed from the tempo at the moment of firing: at 120 BPM a beat lasts 0.5 s,
        // so it is FLIP_HOLD_BEATS times 0.5. A later tempo change does not alter a hold that is
        // running.
        _hold_left = FLIP_HOLD_BEATS * 60.0 / _clock.bpm;
    }
    if (!turning_on) return;
    // Worked through after both resets (treatment FLIP, half 1, tick 0): flip 1 shows MIRROR with
    // half 0, flip 2 FLIP with 0, flip 3 MIRROR with 1, flip 4 FLIP with 1. If both advanced on
    // every flip, MIRROR would be tied to half 0 and FLIP to half 1.
    const bool both_alternate = _source == FlipSource::ALTERNATE && _treatment == FlipTreatment::ALTERNATE;
    _advance_treatment();
    // With both taking turns the half changes every second flip, so every pairing comes round.
    if (!(both_alternate && _alt_tick % 2 == 1)) _advance_source();
    ++_alt_tick;
}

// Only a momentary flip sets a hold, so for an alternating one this returns at once and the flip
// stays on. A hold ends on the first frame at or past its time: 0.05 s at 0.02 s a frame ends on
// the third.
void BeatFlip::frame(double delta_sec) {
    if (_hold_left <= 0.0) return;
    _hold_left -= delta_sec;
    if (_hold_left <= 0.0) {
        _hold_left = 0.0;
        _set_state(false);
    }
}

void BeatFlip::on_bar(int) {
    // A 0 in the table means no auto-change. The bar number passed in is unused; bars are counted
    // in _rotate_bars, so with 8 the change comes on the 8th bar counted since the last reset.
    const int every = FLIP_ROTATE_BARS[static_cast<std::size_t>(_rotate)];
    if (every == 0 || !_enabled) return;
    if (++_rotate_bars < every) return;
    _rotate_bars = 0;
    const int pos = (_rotate_pos + 1) % static_cast<int>(FLIP_ROTATE_CYCLE.size());
    set_treatment(static_cast<int>(FLIP_ROTATE_CYCLE[static_cast<std::size_t>(pos)]));
    // set_treatment() has just set _rotate_pos to the first place its treatment has in the cycle.
    // Were a treatment listed twice, that could send the cycle back to the earlier place, so the
    // position reached is written again.
    _rotate_pos = pos;
    // Value 1 adds the axis, 2 the source and 3 both; with 0 only the treatment changes. The axis
    // goes first because set_source() words its message by it.
    if (_rot_what == 1 || _rot_what == 3) set_axis((static_cast<int>(_axis) + 1) % 2);
    if (_rot_what == 2 || _rot_what == 3) set_source((static_cast<int>(_source) + 1) % 3);
    if (_rot_what != 0) {
        _status.flash("BEAT FLIP: " + upper_utf8(FLIP_TREATMENT_NAMES[static_cast<std::size_t>(_treatment)]) + " / " +
                      upper_utf8(FLIP_AXIS_NAMES[static_cast<std::size_t>(_axis)]) + " / " +
                      upper_utf8(FLIP_SOURCE_NAMES[static_cast<std::size_t>(_source)]));
    }
}

void BeatFlip::_set_state(bool on) {
    if (on == _state) return;
    _state = on;
    if (_mat) _mat->set_uniform("flip_on", on);
    if (_picture.present()) _picture->set_flip_active(on);
}

void BeatFlip::_advance_source() {
    _src_half = _source == FlipSource::ALTERNATE ? 1 - _src_half : static_cast<int>(_source);
    _push_source();
}

void BeatFlip::_advance_treatment() {
    if (_treatment == FlipTreatment::ALTERNATE) {
        _treat_now = _treat_now == FlipTreatment::MIRROR ? FlipTreatment::FLIP : FlipTreatment::MIRROR;
    } else {
        _treat_now = _treatment;
    }
    _push_treatment();
}

void BeatFlip::_push_source() {
    if (_mat) _mat->set_uniform("src_half", _src_half);
}

void BeatFlip::_push_treatment() {
    if (_mat) _mat->set_uniform("treatment", static_cast<int>(_treat_now));
}

// Under ALTERNATE this starts on the opposite of the wanted first half, because trigger() advances
// on each flip, the first included: 1 becomes 1 - 1 = 0.
void BeatFlip::_reset_source() {
    _alt_tick = 0;
    _src_half = _source == FlipSource::ALTERNATE ? 1 : static_cast<int>(_source);  // the first flip takes 0
    _push_source();
}

void BeatFlip::_reset_treatment() {
    _alt_tick = 0;
    // The first flip of an alternating treatment takes MIRROR.
    _treat_now = _treatment == FlipTreatment::ALTERNATE ? FlipTreatment::FLIP : _treatment;
    _push_treatment();
}

// ---- setters ----

void BeatFlip::set_enabled(bool on) {
    // Refused without a picture: nothing is stored, and the toggle is put back without a signal so
    // that its callback does not run this method again.
    if (on && !_picture.present()) {
        _status.flash("BEAT FLIP: NOT BUILT YET");
        if (_toggle) _toggle->set_pressed_no_signal(false);
        return;
    }
    _enabled = on;
    _count = 0;
    _hold_left = 0.0;
    _reset_source();
    _reset_treatment();
    if (!on) _set_state(false);
    if (_toggle) _toggle->set_pressed_no_signal(on);
    settings_changed.emit();
}

void BeatFlip::set_div(int i) {
    _div_index = clamp_index(i, FLIP_DIVS.size());
    // A new divisor starts a fresh count, so the next flip is a full N triggers away.
    _count = 0;
    settings_changed.emit();
    _update_buttons();
    _status.flash(std::string("BEAT FLIP: EVERY ") + FLIP_DIV_NAMES[static_cast<std::size_t>(_div_index)] + " " +
                  upper_utf8(FLIP_TRIG_NAMES[static_cast<std::size_t>(_trig)]));
}

void BeatFlip::set_mode(int m) {
    _mode = static_cast<FlipMode>(clamp_index(m, FLIP_MODE_NAMES.size()));
    // A flip left on by ALTERNATING has no hold, so frame() would not end it after a change to the
    // momentary mode; it is switched off here instead.
    _hold_left = 0.0;
    _set_state(false);
    settings_changed.emit();
    _update_buttons();
    _status.flash(_mode == FlipMode::ALTERNATING ? "BEAT FLIP: ALTERNATING \u2014 HOLDS UNTIL THE NEXT TRIGGER"
                                                 : "BEAT FLIP: MOMENTARY \u2014 SNAPS BACK AFTER A 16TH");
}

void BeatFlip::set_axis(int a) {
    _axis = static_cast<FlipAxis>(clamp_index(a, FLIP_AXIS_NAMES.size()));
    if (_mat) _mat->set_uniform("axis", static_cast<int>(_axis));
    settings_changed.emit();
    _update_buttons();
}

void BeatFlip::set_source(int s) {
    _source = static_cast<FlipSource>(clamp_index(s, FLIP_SOURCE_NAMES.size()));
    _reset_source();
    settings_changed.emit();
    _update_buttons();
    // The source is one setting for both axes and only its wording follows the axis: LEFT reads as
    // TOP when the axis is not horizontal.
    const bool horiz = _axis == FlipAxis::HORIZONTAL;
    const std::string lo = horiz ? "LEFT" : "TOP", hi = horiz ? "RIGHT" : "BOTTOM";
    switch (_source) {
        case FlipSource::ALTERNATE:
            _status.flash("BEAT FLIP: ALTERNATE \u2014 " + lo + " AND " + hi + " TAKE TURNS DRIVING");
            break;
        case FlipSource::RIGHT: _status.flash("BEAT FLIP: " + hi + " HALF DRIVES"); break;
        case FlipSource::LEFT: _status.flash("BEAT FLIP: " + lo + " HALF DRIVES"); break;
    }
}

void BeatFlip::set_treatment(int t) {
    _treatment = static_cast<FlipTreatment>(clamp_index(t, FLIP_TREATMENT_NAMES.size()));
    _rotate_pos = _rotate_pos_of(_treatment);
    _reset_treatment();
    settings_changed.emit();
    _update_buttons();
    switch (_treatment) {
        case FlipTreatment::ALTERNATE: _status.flash("BEAT FLIP: ALTERNATE \u2014 MIRROR AND FLIP TAKE TURNS"); break;
        case FlipTreatment::FLIP: _status.flash("BEAT FLIP: FLIP \u2014 THE COPY IS TURNED 180\u00B0"); break;
        case FlipTreatment::MIRROR:
        case FlipTreatment::REPEAT: _status.flash("BEAT FLIP: MIRROR \u2014 THE COPY IS A REFLECTION"); break;
    }
}

void BeatFlip::set_trig(int t) {
    _trig = static_cast<FlipTrig>(clamp_index(t, FLIP_TRIG_NAMES.size()));
    _count = 0;
    settings_changed.emit();
    _update_buttons();
    if (_trig == FlipTrig::GRID) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "BEAT FLIP: GRID \u2014 TAP THE TEMPO OR IT RUNS AT %.0f BPM", _clock.bpm);
        _status.flash(buf);
    } else {
        _status.flash("BEAT FLIP: ONSET \u2014 FIRES ON MIC TRANSIENTS");
    }
}

void BeatFlip::set_rotate(int i) {
    _rotate = clamp_index(i, FLIP_ROTATE_BARS.size());
    // Restarting the bar count gives the current treatment the full new length, and the cycle goes
    // on from that treatment.
    _rotate_bars = 0;
    _rotate_pos = _rotate_pos_of(_treatment);
    settings_changed.emit();
    _update_buttons();
    _status.flash(std::string("BEAT FLIP AUTO-CHANGE: ") + FLIP_ROTATE_NAMES[static_cast<std::size_t>(_rotate)]);
}

void BeatFlip::set_rot_what(int i) {
    _rot_what = clamp_index(i, FLIP_ROT_WHAT_NAMES.size());
    settings_changed.emit();
    _update_buttons();
    _status.flash(std::string("AUTO-CHANGE ADVANCES: ") + FLIP_ROT_WHAT_NAMES[static_cast<std::size_t>(_rot_what)]);
}

std::string BeatFlip::axis_label() const {
    return std::string("AXIS       ") + FLIP_AXIS_NAMES[static_cast<std::size_t>(_axis)];
}

std::string BeatFlip::trig_label() const {
    return std::string("TRIGGER    ") + FLIP_TRIG_NAMES[static_cast<std::size_t>(_trig)];
}

// ---- the panel section ----

namespace {

template <std::size_t N>
std::vector<std::string> chip_names(const std::array<const char*, N>& names, std::size_t count) {
    return std::vector<std::string>(names.begin(), names.begin() + static_cast<long>(std::min(count, N)));
}

}  // namespace

void BeatFlip::build_section(PanelKit& kit) {
    kit.add_collapsible("BEAT FLIP", false);
    _toggle = kit.add_toggle_row("Flip on", _enabled, [this](bool on) { set_enabled(on); }).toggle;
    // One row per setting, in `_update_buttons`' order.
    const std::vector<std::pair<std::string, std::vector<std::string>>> rows = {
        {"Subdivision  (every N triggers)", chip_names(FLIP_DIV_NAMES, 4)},
        {"Mode", chip_names(FLIP_MODE_NAMES, 2)},
        {"Source  (which half drives)", chip_names(FLIP_SOURCE_NAMES, 3)},
        {"Treatment", chip_names(FLIP_TREATMENT_NAMES, 4)},
        {"Auto-change  (every N bars)", chip_names(FLIP_ROTATE_NAMES, 4)},
        {"\u2026advancing", chip_names(FLIP_ROT_WHAT_NAMES, 4)},
    };
    // rows, picks and the current[] list in _update_buttons() are matched by position: a new row
    // needs an entry at the same place in all three, and the limit of 6 there raised. A chip's
    // index is passed on as the setting's index, so the name tables must stay in the order of the
    // settings' values.
    const std::function<void(int)> picks[] = {
        [this](int i) { set_div(i); },      [this](int i) { set_mode(i); },   [this](int i) { set_source(i); },
        [this](int i) { set_treatment(i); }, [this](int i) { set_rotate(i); }, [this](int i) { set_rot_what(i); },
    };
    _chips.assign(rows.size(), {});
    for (std::size_t r = 0; r < rows.size(); ++r) chip_row(kit, rows[r].first, rows[r].second, _chips[r], picks[r]);
    _axis_btn = kit.add_button_row(axis_label(), [this] { cycle_axis(); });
    _trig_btn = kit.add_button_row(trig_label(), [this] { cycle_trig(); });
    _update_buttons();
}

// The checks let setters run before the panel section is built, when there are no chips or buttons
// to refresh.
void BeatFlip::_update_buttons() {
    const int current[6] = {_div_index, static_cast<int>(_mode), static_cast<int>(_source),
                            static_cast<int>(_treatment), _rotate, _rot_what};
    for (std::size_t r = 0; r < _chips.size() && r < 6; ++r) highlight_chips(_chips[r], current[r]);
    if (_axis_btn) _axis_btn->set_text(upper_utf8(axis_label()));
    if (_trig_btn) _trig_btn->set_text(upper_utf8(trig_label()));
}

}  // namespace vxr
