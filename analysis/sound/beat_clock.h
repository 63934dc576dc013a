#pragma once
// BeatClock: the musical clock. A tempo in BPM, a position in the bar, and beat and bar events as frame
// time passes. It never estimates a tempo; tap, typed values, settings, OSC and a link master set it.
// Main thread only; events are emitted synchronously inside process().
//
// Order on a bar's first beat: bar(i), downbeat, beat(j). After reset_grid() at T with period P,
// beat fires at T+P, T+2P, ...; bar at T+P, T+5P, ... (so at phase 0.25, one beat after phase readers see
// the bar begin at phase 0).
//
//   BeatClock clock(system_clock);
//   clock.beat.connect([](int i) { ... });
//   each frame: clock.process(delta_sec);
#include <deque>

#include "platform/scene/clock.h"
#include "platform/scene/signal.h"

namespace vxr {

class BeatClock {
public:
    static constexpr double BPM_MIN = 40.0;
    static constexpr double BPM_MAX = 300.0;
    static constexpr double TAP_WINDOW_SEC = 2.0;
    // A correction beyond one bar at the slowest tempo is no phase correction; such slews are refused.
    static constexpr double SLEW_MAX_SEC = 4 * 60.0 / BPM_MIN;

    explicit BeatClock(Clock& clock);

    double bpm = 120.0;      // always within BPM_MIN..BPM_MAX; change it through set_bpm
    int beats_per_bar = 4;
    double phase = 0.0;      // 0 <= phase < 1, position in the bar
    bool running = true;

    // Clamps to BPM_MIN..BPM_MAX; a non-finite value is refused (logged). Emits bpm_changed on a change.
    void set_bpm(double value);
    void tap();
    void reset_grid();
    // Replaces any pending correction: positive moves the clock forward. Non-finite values and
    // corrections larger than SLEW_MAX_SEC are refused (logged).
    void slew(double delta_sec, double over_sec);
    // Jumps to bar position target (mod 1); cancels a pending slew; emits nothing. Non-finite: refused.
    void snap_to_phase(double target);

    void process(double delta_sec);

    double period_sec() const { return 60.0 / bpm; }

    Signal<int> beat;          // index of the beat, 0 first
    Signal<int> bar;           // index of the bar, just before the beat that ends the bar's first beat
    Signal<> downbeat;         // right after bar
    Signal<double> bpm_changed;

private:
    Clock& _clock;
    double _accum = 0.0;         // seconds into the current beat
    int _beat_in_bar = 0;
    long long _beat_index = 0;
    long long _bar_index = 0;
    std::deque<double> _tap_times;  // seconds on the monotonic clock
    double _slew_remaining = 0.0;   // seconds, signed
    double _slew_rate = 0.0;        // seconds per second
};

}  // namespace vxr
