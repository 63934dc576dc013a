/*
 * Keeps the accepted analyser settings here and copies each one to the bus in its setter, so
 * defaults and saved values pass the same limits. Tempo is not stored here: it is read from the
 * beat clock, whose change signal is passed on to the tempo cell and to saving.
 */
#include "controller/audio_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/settings_file.h"
#include "controller/status_line.h"

namespace vxr {
namespace {

// std::clamp would let a NaN through, so values that aren't finite keep the old setting. A gain of
// 30 becomes 24; NaN leaves it as it was.
double clamped(double v, double lo, double hi, double keep) {
    if (!std::isfinite(v)) return keep;
    return std::clamp(v, lo, hi);
}

}  // namespace

void AudioInput::push_defaults() {
    set_audio_gain(8.0);
    set_audio_floor(0.15);
    set_audio_sensitivity(1.45);
}

void AudioInput::set_audio_gain(double v) {
    _gain = clamped(v, GAIN_MIN, GAIN_MAX, _gain);
    _bus.gain = _gain;
}

void AudioInput::set_audio_floor(double v) {
    _floor = clamped(v, FLOOR_MIN, FLOOR_MAX, _floor);
    _bus.beat_min_level = _floor;
}

void AudioInput::set_audio_sensitivity(double v) {
    _sens = clamped(v, SENS_MIN, SENS_MAX, _sens);
    _bus.beat_threshold = _sens;
}

void AudioInput::apply_settings(const SettingsRecord& s) {
    set_audio_gain(s.deck.audio_gain);
    set_audio_floor(s.deck.audio_floor);
    set_audio_sensitivity(s.deck.audio_sens);
    _clock.set_bpm(s.deck.bpm);
}

void AudioInput::collect_settings(SettingsRecord& s) const {
    s.deck.audio_gain = _gain;
    s.deck.audio_floor = _floor;
    s.deck.audio_sens = _sens;
    s.deck.bpm = _clock.bpm;
}

void AudioInput::connect_clock() {
    _clock.bpm_changed.connect([this](double bpm) {
        bpm_shown.emit(bpm);
        settings_changed.emit();
    });
    // The signal reports only later changes, so the current tempo is sent once without marking the
    // settings as changed.
    bpm_shown.emit(_clock.bpm);
}

void AudioInput::tap_tempo() {
    _clock.tap();
    if (_link.present()) _link->send_beat();
    char buf[64];
    std::snprintf(buf, sizeof buf, "TAP\u2026 %.1f BPM", _clock.bpm);
    _status.flash(buf);
}

}  // namespace vxr
