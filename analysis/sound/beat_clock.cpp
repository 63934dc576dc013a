/*
 * Turns frame time into beats and bars at a settable tempo. process() adds each frame to _accum,
 * emits once a full beat period has built up, and derives phase from what is left over.
 * reset_grid() and snap_to_phase() rewrite that position at once, while slew() only stores a
 * correction that process() works off over later frames. Taps set the tempo through set_bpm() and
 * restart the grid.
 */
#include "analysis/sound/beat_clock.h"

#include <algorithm>
#include <cmath>

#include "platform/os/log.h"

namespace vxr {

BeatClock::BeatClock(Clock& clock) : _clock(clock) {}

void BeatClock::set_bpm(double value) {
    if (!std::isfinite(value)) {
        log_line("BeatClock", "refused tempo %f (not a number)", value);
        return;
    }
    const double v = std::clamp(value, BPM_MIN, BPM_MAX);
    // Relative tolerance: at 120 BPM a change of up to 0.0012 is dropped, so writing the same
    // tempo again emits nothing.
    if (std::fabs(v - bpm) <= 1e-5 * bpm) return;
    bpm = v;
    bpm_changed.emit(bpm);
}

void BeatClock::tap() {
    const double t = static_cast<double>(_clock.now_msec()) / 1000.0;
    while (!_tap_times.empty() && t - _tap_times.front() > TAP_WINDOW_SEC) _tap_times.pop_front();
    _tap_times.push_back(t);
    if (_tap_times.size() < 2) return;
    const double span = t - _tap_times.front();
    if (span > 0.0) {
        // n taps enclose n - 1 intervals: 4 taps spanning 1.5 s give 3 * 60 / 1.5 = 120 BPM.
        set_bpm(static_cast<double>(_tap_times.size() - 1) * 60.0 / span);
        reset_grid();
    }
}

void BeatClock::reset_grid() {
    _accum = 0.0;
    _beat_in_bar = 0;
    phase = 0.0;
}

void BeatClock::slew(double delta_sec, double over_sec) {
    if (!std::isfinite(delta_sec) || !std::isfinite(over_sec) || std::fabs(delta_sec) > SLEW_MAX_SEC) {
        log_line("BeatClock", "refused slew of %f s over %f s", delta_sec, over_sec);
        return;
    }
    _slew_remaining = delta_sec;
    // The 0.1 s minimum keeps the rate finite when over_sec is zero or negative.
    _slew_rate = std::fabs(delta_sec) / std::max(over_sec, 0.1);
}

void BeatClock::snap_to_phase(double target) {
    if (!std::isfinite(target)) {
        log_line("BeatClock", "refused phase %f (not a number)", target);
        return;
    }
    double t = target - std::floor(target);
    if (t >= 1.0) t = 0.0;  // a tiny negative target rounds up to exactly 1
    const double beats = t * beats_per_bar;
    const double whole = std::floor(beats);
    _beat_in_bar = static_cast<int>(whole) % beats_per_bar;
    _accum = (beats - whole) * period_sec();
    _slew_remaining = 0.0;
    _slew_rate = 0.0;
    phase = t;
}

void BeatClock::process(double delta_sec) {
    if (!running) return;
    if (!std::isfinite(delta_sec) || delta_sec < 0.0) delta_sec = 0.0;
    const double period = 60.0 / bpm;
    _accum += delta_sec;
    if (_slew_remaining != 0.0) {
        double step = std::min(_slew_rate * delta_sec, std::fabs(_slew_remaining));
        // A backward step may use up only the time already in this beat, so _accum stays at or
        // above zero; the rest waits for later frames.
        if (_slew_remaining < 0.0) step = std::max(-step, -_accum);
        _accum += step;
        _slew_remaining -= step;
    }
    // A long frame can finish several beats: 1.2 s from zero at 120 BPM emits two and leaves 0.2
    // s.
    while (_accum >= period) {
        _accum -= period;
        if (_beat_in_bar == 0) {
            bar.emit(static_cast<int>(_bar_index));
            downbeat.emit();
            ++_bar_index;
        }
        beat.emit(static_cast<int>(_beat_index));
        ++_beat_index;
        _beat_in_bar = (_beat_in_bar + 1) % beats_per_bar;
    }
    phase = (_beat_in_bar + _accum / period) / beats_per_bar;
    if (phase >= 1.0) phase = 0.0;
}

}  // namespace vxr
