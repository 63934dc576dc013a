#pragma once
// LinkBeatFollower: on a cam phone, keeps the local beat clock on the main's. Each beat message gives the
// main's tempo and bar phase: the tempo is taken when it is a real one (at least 40) and differs; the phase
// error against the local clock (with the phase trim) is wrapped into half a bar either way and kept for the
// last ERRORS_KEPT messages; from MIN_ERRORS on, their median decides: beyond half a beat the clock snaps to
// the main's phase (and the errors start over), beyond NUDGE_SEC it is slewed back over SLEW_BARS bars.
// The main's beat and bar counts are not used. Says so in the log when it comes into step. Main thread.
//
//   LinkBeatFollower f(beat_clock);
//   control.beat_received -> f.on_beat(bpm, phase)
#include <deque>

namespace vxr {

class BeatClock;

class LinkBeatFollower {
public:
    static constexpr int ERRORS_KEPT = 5;
    static constexpr int MIN_ERRORS = 3;
    static constexpr double NUDGE_SEC = 0.02;
    static constexpr double SLEW_BARS = 2.0;
    static constexpr double BPM_FLOOR = 40.0;
    static constexpr double BPM_EPS = 0.01;
    static constexpr double TRIM_MIN_MS = -200.0, TRIM_MAX_MS = 200.0;

    enum class Step { COLLECT, HOLD, NUDGE, SNAP };
    struct Outcome {
        Step step = Step::COLLECT;
        double error_sec = 0.0;   // this message's wrapped error
        double median_sec = 0.0;  // from MIN_ERRORS errors on
    };

    explicit LinkBeatFollower(BeatClock& clock) : _clock(clock) {}

    void set_trim_ms(double ms);
    double trim_ms() const { return _trim_ms; }
    // On a follower. A message with a number that is not finite is dropped.
    Outcome on_beat(double bpm, double phase);

    int received() const { return _rx_count; }
    const std::deque<double>& errors() const { return _errs; }

    // (local - target) x bar, wrapped into [-bar/2, bar/2).
    static double wrapped_error(double local_phase, double target_phase, double bar_sec);

private:
    BeatClock& _clock;
    std::deque<double> _errs;  // seconds
    int _rx_count = 0;
    double _trim_ms = 0.0;
    bool _in_step = false;  // the last decision held: said once when it starts holding
};

}  // namespace vxr
