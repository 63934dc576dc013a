/*
 * Turns each tempo and phase message into at most one correction of the local beat clock. The
 * tempo is settled first because the bar length that scales the phase error depends on it.
 */
#include "controller/link/link_follower.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/sound/beat_clock.h"
#include "platform/os/log.h"

namespace vxr {

void LinkBeatFollower::set_trim_ms(double ms) {
    if (!std::isfinite(ms)) return;
    _trim_ms = std::clamp(ms, TRIM_MIN_MS, TRIM_MAX_MS);
}

double LinkBeatFollower::wrapped_error(double local_phase, double target_phase, double bar_sec) {
    const double e = (local_phase - target_phase) * bar_sec;
    const double half = bar_sec / 2.0;
    // With a 2 s bar, local 0.95 and target 0.05 give e = 1.8; fmod(2.8, 2) - 1 = -0.2, so the
    // local clock is 0.2 s behind, not 1.8 s ahead.
    double m = std::fmod(e + half, bar_sec);
    if (m < 0) m += bar_sec;
    return m - half;
}

LinkBeatFollower::Outcome LinkBeatFollower::on_beat(double bpm, double phase) {
    Outcome out;
    if (!std::isfinite(bpm) || !std::isfinite(phase)) return out;
    ++_rx_count;
    if (bpm >= BPM_FLOOR && std::fabs(bpm - _clock.bpm) > BPM_EPS) {
        _clock.set_bpm(bpm);
        log_line("beat", "master bpm %.1f", bpm);
    }
    const double bar = 60.0 / _clock.bpm * _clock.beats_per_bar;
    // The trim becomes a fraction of a bar: 50 ms at 120 bpm and 4 beats is 0.05 / 2 = 0.025.
    const double target = phase + (_trim_ms / 1000.0) / bar;
    out.error_sec = wrapped_error(_clock.phase, target, bar);
    _errs.push_back(out.error_sec);
    while (static_cast<int>(_errs.size()) > ERRORS_KEPT) _errs.pop_front();
    if (static_cast<int>(_errs.size()) < MIN_ERRORS) return out;
    std::vector<double> sorted(_errs.begin(), _errs.end());
    std::sort(sorted.begin(), sorted.end());
    // The median keeps one late message from moving the clock.
    out.median_sec = sorted[sorted.size() / 2];
    const double half_beat = 30.0 / _clock.bpm;
    if (std::fabs(out.median_sec) > half_beat) {
        _clock.snap_to_phase(target);
        // Errors measured before the jump no longer apply and could cause a second snap.
        _errs.clear();
        log_line("beat", "SNAP (filtered err %+.0f ms)", out.median_sec * 1000.0);
        out.step = Step::SNAP;
    } else if (std::fabs(out.median_sec) > NUDGE_SEC) {
        _clock.slew(-out.median_sec, SLEW_BARS * bar);
        log_line("beat", "nudge %+.1f ms (n=%d)", -out.median_sec * 1000.0, _rx_count);
        out.step = Step::NUDGE;
    } else {
        out.step = Step::HOLD;
        if (!_in_step) log_line("beat", "in step (filtered err %+.0f ms)", out.median_sec * 1000.0);
    }
    _in_step = out.step == Step::HOLD;
    return out;
}

}  // namespace vxr
