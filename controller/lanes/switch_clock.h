#pragma once
// SwitchClock: when deck A cuts by itself and what it cues next. The switching mode decides the cuts:
// MANUAL never, SEQUENTIAL on every beat of the beat clock (unless lane A's sequence drives), RANDOM every
// random interval, LFO along a triangle sweep up and down the live clips. The cue target decides the
// clip held warm for the next cut: lane A's next slot while its sequence drives, else the sweep's next
// clip (LFO), a random live clip (RANDOM) or the next live clip. No automatic cut while the deck shows
// the camera or deck A holds at most one clip. Main thread.
//
//   SwitchClock sw(lane_a, beat_clock, deck_source);
//   sw.set_sequencer(sequencer);      // in the lanes desk's constructor
//   sw.apply_settings(record);        // the saved mode, without the mode change's steps
//   sw.build();                       // the beat connection
//   sw.apply_cue_target();            // right after lane A's engine is bound to the library
//   each frame: sw.frame(dt)
#include "controller/kit/show_module.h"
#include "controller/kit/vocab.h"
#include "platform/scene/main_queue.h"

namespace vxr {

class BeatClock;
class DeckEngine;
class PictureSource;
class Sequencer;
struct SettingsRecord;

class SwitchClock : public ShowModule {
public:
    static constexpr double RANDOM_MIN_INTERVAL = 0.06;  // s
    static constexpr double LFO_MIN_DWELL = 0.25;        // s
    static constexpr double LFO_SEC_MIN = 0.05, LFO_SEC_MAX = 4.0;        // s: the "LFO sec/clip" slider
    static constexpr double RANDOM_SEC_MIN = 0.0, RANDOM_SEC_MAX = 4.0;   // s: the "Random rate" slider

    // `picture`: no automatic cut while it shows the camera.
    SwitchClock(DeckEngine& lane_a, BeatClock& beat_clock, const PictureSource& picture)
        : _lane(lane_a), _beat(beat_clock), _picture(picture) {}
    // The lanes, made after this object: filled by the lanes desk's constructor before anything runs.
    void set_sequencer(Sequencer& sequencer) { _seq.fill(sequencer); }

    void apply_settings(const SettingsRecord& r) override;
    void collect_settings(SettingsRecord& r) const override;
    // The beat clock's beat to the SEQUENTIAL cut.
    void build() override;
    void frame(double delta_sec) override { advance_clock(delta_sec); }
    // The RANDOM and LFO cuts; nothing in the other modes.
    void advance_clock(double delta_sec);

    SwitchMode mode() const { return _mode; }
    // The mode change's own steps, in order: the mode, the beat grid's restart, the LFO from its start,
    // lane A's beat count, the strip's playhead when the sequence does not drive, the cue target with a
    // recue. The captions, the save and the status are the lanes desk's.
    void set_mode(SwitchMode mode);
    // Deck A's next-clip provider, then (unless told not to) a recue from it.
    void apply_cue_target(bool recue = true);
    // The SEQUENTIAL cut.
    void on_beat_clock_beat(int index);

    // The two rates, for the run only; clamped to their sliders' ranges.
    double lfo_sec_per_clip() const { return _lfo_sec_per_clip; }
    void set_lfo_sec_per_clip(double sec);
    double random_interval_sec() const { return _random_interval_sec; }
    void set_random_interval_sec(double sec);

    // The LFO sweep: `lfo_sweep_sec`, `lfo_index` (the live clip the sweep wants now) and
    // `lfo_next_index` (the one it wants one dwell later).
    double lfo_sweep_sec() const;
    int lfo_index() const { return _lfo_index_at(_lfo_phase); }
    int lfo_next_index() const;
    double lfo_phase() const { return _lfo_phase; }

private:
    bool _switchable() const;
    int _lfo_index_at(double phase) const;

    DeckEngine& _lane;
    BeatClock& _beat;
    const PictureSource& _picture;
    Optional<Sequencer> _seq;  // filled by the lanes desk's constructor; never absent while the show runs
    SwitchMode _mode = SwitchMode::MANUAL;
    double _lfo_sec_per_clip = 0.5;
    double _random_interval_sec = 1.0;
    double _random_accum = 0.0;
    double _lfo_phase = 0.0;
    double _lfo_accum = 0.0;
    bool _connected = false;
    Lifetime _alive;  // the beat clock may outlive this object
};

}  // namespace vxr
