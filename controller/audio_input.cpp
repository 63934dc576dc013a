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
    if (_p.bus) _p.bus->gain = _gain;
}

void AudioInput::set_audio_floor(double v) {
    _floor = clamped(v, FLOOR_MIN, FLOOR_MAX, _floor);
    if (_p.bus) _p.bus->beat_min_level = _floor;
}

void AudioInput::set_audio_sensitivity(double v) {
    _sens = clamped(v, SENS_MIN, SENS_MAX, _sens);
    if (_p.bus) _p.bus->beat_threshold = _sens;
}

void AudioInput::read_settings(const SettingsRecord& s) {
    set_audio_gain(s.deck.audio_gain);
    set_audio_floor(s.deck.audio_floor);
    set_audio_sensitivity(s.deck.audio_sens);
    if (_p.clock) _p.clock->set_bpm(s.deck.bpm);
}

void AudioInput::write_settings(SettingsRecord& s) const {
    s.deck.audio_gain = _gain;
    s.deck.audio_floor = _floor;
    s.deck.audio_sens = _sens;
    if (_p.clock) s.deck.bpm = _p.clock->bpm;
}

void AudioInput::connect_clock() {
    if (!_p.clock) return;
    _p.clock->bpm_changed.connect([this](double bpm) {
        if (_p.show_bpm) _p.show_bpm(bpm);
        if (_p.mark_dirty) _p.mark_dirty();
    });
    if (_p.show_bpm) _p.show_bpm(_p.clock->bpm);
}

void AudioInput::tap_tempo() {
    if (!_p.clock) return;
    _p.clock->tap();
    if (_p.send_link_beat) _p.send_link_beat();
    char buf[64];
    std::snprintf(buf, sizeof buf, "TAP\u2026 %.1f BPM", _p.clock->bpm);
    if (_p.status) _p.status->flash(buf);
}

}  // namespace vxr
