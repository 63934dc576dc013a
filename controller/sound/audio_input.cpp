/*
 * Holds the analyser settings, passes tempo taps to the clock, gates sound features on the
 * microphone and measures the room to set a noise floor. Each setter writes the member and its
 * GlobalBus field together but emits no settings_changed, so a caller that wants a save signals
 * it. A measurement starts in toggle_learn_floor(), gathers one sample per frame() call, and ends
 * through _finish_learn_floor() or a cancelling press, with _end_learn_floor() resetting the
 * shared state on both ways out. _learn_left alone tells whether one runs.
 */
#include "controller/sound/audio_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/kit/panel_kit.h"
#include "controller/settings/settings_file.h"
#include "controller/kit/status_line.h"
#include "controller/kit/text_case.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

// A non-finite value keeps the current setting and others are limited: a gain of 30 becomes 24,
// while NaN leaves 8 at 8.
double clamped(double v, double lo, double hi, double keep) {
    if (!std::isfinite(v)) return keep;
    return std::clamp(v, lo, hi);
}

}  // namespace

// Takes its own copy to sort. Under 30 samples the default outcome, TOO_FEW, is returned.
LearnOutcome learn_floor_outcome(std::vector<float> samples) {
    LearnOutcome out;
    const std::size_t n = samples.size();
    if (n < static_cast<std::size_t>(AudioInput::LEARN_MIN_SAMPLES)) return out;
    std::sort(samples.begin(), samples.end());
    // With 30 samples this is round(0.9 x 29) = 26, the 27th smallest, so a few short peaks at the
    // top do not set the room level.
    long at = std::lround(AudioInput::LEARN_PERCENTILE * static_cast<double>(n - 1));
    at = std::clamp<long>(at, 0, static_cast<long>(n) - 1);
    // Compared as the sampled float, so a room of exactly 0.30 is still a room.
    const float room = samples[static_cast<std::size_t>(at)];
    out.room = room;
    if (room > static_cast<float>(AudioInput::LEARN_MAX_ROOM)) {
        out.kind = LearnOutcome::TOO_LOUD;
        return out;
    }
    out.kind = LearnOutcome::FLOOR;
    // A room of 0.10 gives 0.22. A room of 0.30 gives 0.66, above FLOOR_MAX, and the setter later
    // brings it down to 0.6.
    out.floor = out.room * AudioInput::LEARN_MARGIN;
    return out;
}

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
    // Shows the present tempo without waiting for a change, and without marking the settings for
    // saving.
    bpm_shown.emit(_clock.bpm);
}

void AudioInput::tap_tempo() {
    _clock.tap();
    if (_link.present()) _link->send_beat();
    char buf[64];
    std::snprintf(buf, sizeof buf, "TAP\u2026 %.1f BPM", _clock.bpm);
    _status.flash(buf);
}

// ---- the microphone ----

bool AudioInput::mic_refused() const { return _bus.mic_denied || _open_failed; }

std::string AudioInput::mic_blocked_text() const {
    return "MIC UNAVAILABLE \u2014 CHECK THE SYSTEM'S SOUND INPUT";
}

std::string AudioInput::mic_label() const {
    if (_bus.mic_active) return "Mic: ON";
    if (mic_refused()) return "Mic: BLOCKED (settings)";
    return "Mic: OFF \u2014 tap to allow";
}

// Callers use the result as a gate. The row is relabelled on both paths, because _open_failed
// feeds its caption.
bool AudioInput::want_mic() {
    if (_bus.request_mic()) {
        _open_failed = false;
        _relabel_mic();
        return true;
    }
    // A phone answers later through mic_state_changed; the desktop holds the permission, so a request that
    // is still refused found no capture device.
    if (!_bus.mic_denied) _open_failed = true;
    _status.flash(mic_refused() ? mic_blocked_text() : "ALLOW THE MICROPHONE TO USE AUDIO FEATURES");
    _relabel_mic();
    return false;
}

void AudioInput::connect_mic() {
    _bus.mic_state_changed.connect([this](bool active) { on_mic_state_changed(active); });
}

void AudioInput::on_mic_state_changed(bool active) {
    // An open microphone clears the earlier failure; otherwise the row would read BLOCKED once it
    // went off again.
    if (active) _open_failed = false;
    _relabel_mic();
    _status.flash(active ? std::string("MIC ON") : mic_blocked_text());
}

void AudioInput::_relabel_mic() {
    if (Button* b = _btn_mic.get()) b->set_text(upper_utf8(mic_label()));
}

void AudioInput::attach_rows(Button* mic, Button* learn, SliderRow* floor) {
    _btn_mic = mic;
    _learn_btn = learn;
    _floor_slider = floor;
    _relabel_mic();
}

// ---- learn floor ----

std::string AudioInput::learn_label() const {
    char buf[48];
    std::snprintf(buf, sizeof buf, "LEARN FLOOR (%dS)", static_cast<int>(LEARN_SEC));
    return buf;
}

void AudioInput::toggle_learn_floor() {
    if (learning()) return _end_learn_floor("LEARN CANCELLED");
    // A refused microphone starts nothing; if permission comes later, the row must be pressed
    // again.
    if (!_bus.mic_active && !want_mic()) return;
    _learn_left = LEARN_SEC;
    _learn_samples.clear();
    // The countdown never shows -1, so the first frame is sure to write the caption.
    _learn_shown = -1;
    _status.flash("LISTENING TO THE ROOM \u2014 LEAVE THE MUSIC OFF");
}

void AudioInput::frame(double delta_sec) {
    if (!learning()) return;
    _learn_samples.push_back(static_cast<float>(_bus.level));
    _learn_left -= delta_sec;
    // Rounded up, so 11.98 s left shows 12 and 0.2 shows 1; a long last frame could go negative
    // and is held at 0.
    const int shown = std::max(0, static_cast<int>(std::ceil(_learn_left)));
    if (shown != _learn_shown) {
        _learn_shown = shown;
        char buf[48];
        std::snprintf(buf, sizeof buf, "LISTENING\u2026 %dS", shown);
        if (Button* b = _learn_btn.get()) b->set_text(buf);
    }
    // Must finish in the frame that crosses zero: below zero learning() is false, and the next
    // call would return at once.
    if (_learn_left <= 0.0) _finish_learn_floor();
}

void AudioInput::_end_learn_floor(const std::string& msg) {
    _learn_left = -1.0;
    _learn_samples.clear();
    _learn_shown = -1;
    if (Button* b = _learn_btn.get()) b->set_text(learn_label());
    if (!msg.empty()) _status.flash(msg);
}

void AudioInput::_finish_learn_floor() {
    const int n = static_cast<int>(_learn_samples.size());
    const LearnOutcome out = learn_floor_outcome(std::move(_learn_samples));
    _end_learn_floor("");
    char buf[128];
    switch (out.kind) {
        case LearnOutcome::TOO_FEW: _status.flash("LEARN FAILED \u2014 NO INPUT SAMPLED"); return;
        case LearnOutcome::TOO_LOUD:
            log_line("LearnFloor", "REFUSED: room p%d=%.3f > %.2f (music still playing?)",
                     static_cast<int>(LEARN_PERCENTILE * 100), out.room, LEARN_MAX_ROOM);
            std::snprintf(buf, sizeof buf, "ROOM TOO LOUD (%.2f) \u2014 TURN THE MUSIC OFF AND RETRY", out.room);
            _status.flash(buf);
            return;
        case LearnOutcome::FLOOR: break;
    }
    // Through the slider when there is one: it snaps to its step and range, and its handler applies and saves.
    if (SliderRow* row = _floor_slider.get()) {
        row->slider()->set_value(out.floor);
    } else {
        set_audio_floor(out.floor);
        settings_changed.emit();
    }
    log_line("LearnFloor", "%d samples, p%d=%.3f x%.1f -> floor %.2f", n, static_cast<int>(LEARN_PERCENTILE * 100),
             out.room, LEARN_MARGIN, _floor);
    // Prints the floor as applied, after clamping and snapping, not the computed one; this needs
    // the slider's handler to have run inside set_value().
    std::snprintf(buf, sizeof buf, "ROOM %.2f  \u2192  FLOOR %.2f", out.room, _floor);
    _status.flash(buf);
}

}  // namespace vxr
