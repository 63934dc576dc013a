#pragma once
// ModMatrix: the modulation matrix of deck A, the deck intensity and lane A's playback speed.
// Does: holds the four slots, base, master and the on switch ([mod]) and the audio-speed switch and
// ceiling ([deck] speed_on, speed_max); reads the sources (the sound bus, the beat clock, the tracker)
// once per call; answers the deck intensity (the fader while held; matrix off: AUDIO_BASE + level x
// AUDIO_AMOUNT, unclamped; on: base plus the INTENSITY slots, 0..2); moves the current effect's FX A and
// FX B parameters around the user's values (frame(), the frame loop's modulation step) and puts them
// back when the matrix goes off; drives lane A's on-air decoder speed (drive_playback_speed(), near the
// end of the frame). Operations for the MODE panel's MOD MATRIX and AUDIO SPEED rows (mod_matrix_rows.h),
// which hear `relabel`.
// Does not: write "intensity" (the effect chain and the regions do, with the number answered here);
// build rows itself. Main thread.
//
//   ModMatrix mod(bus, beat, effects, stage, lane_a, status, manual);
//   mod.build();  mod.apply_settings(record);
//   each frame: double i = mod.deck_intensity();  ...  mod.frame(dt);  ...  mod.drive_playback_speed();
#include <functional>

#include "controller/chrome/deck_readouts.h"
#include "controller/sound/mod_matrix_values.h"
#include "controller/kit/show_module.h"
#include "controller/kit/show_ports.h"
#include "platform/scene/signal.h"

namespace vxr {

class BeatClock;
class EffectChain;
class GlobalBus;
class StatusLine;
class TrackingEngine;
struct SettingsRecord;

class ModMatrix : public ShowModule {
public:
    // The deck's audio intensity while the matrix is off, and the seed of the matrix's defaults.
    static constexpr double AUDIO_BASE = 0.15;   // relative (intensity 1 = the effect's full look)
    static constexpr double AUDIO_AMOUNT = 1.6;  // relative
    static constexpr double SPEED_MAX_DEFAULT = 3.0;

    ModMatrix(GlobalBus& bus, const BeatClock& clock, EffectChain& effects, EffectStagePort& stage,
              DeckEngine& lane_a, StatusLine& status, const ManualIntensity& manual);
    ~ModMatrix() override;
    ModMatrix(const ModMatrix&) = delete;
    ModMatrix& operator=(const ModMatrix&) = delete;

    // The tracker, once tracking is built.
    void set_tracking(TrackingEngine& tracking) { _tracking.fill(tracking); }
    // `_want_mic`: asks for the microphone (the sound input's request, with its own refusal text).
    void set_want_mic(std::function<void()> want) { _want_mic = std::move(want); }

    // The effect signals, connected at start-up step 5, before the settings.
    void build() override;
    void init_defaults();
    void apply_settings(const SettingsRecord& s) override;
    void collect_settings(SettingsRecord& s) const override;

    // Frame step 3.
    double deck_intensity() const;
    // Frame step 5.
    void frame(double delta_sec) override;
    void apply_mod_targets();
    // Near the end of the frame.
    void drive_playback_speed();

    // State.
    bool enabled() const { return _enabled; }
    double base() const { return _base; }
    double master() const { return _master; }
    const ModSlots& slots() const { return _slots; }
    bool speed_ramp() const { return _speed_ramp; }
    double speed_max() const { return _speed_max; }
    int effect() const;  // the current effect id, for the FX captions
    // The sources as they read now (TRACK, HAND and the crowd read 0 without a running tracker).
    ModInputs read_sources() const;

    // The rows' operations; each marks the settings when it changed something.
    void set_enabled(bool on);  // and asks for the microphone
    void set_master(double v);
    void set_base(double v);
    void set_depth(int slot, double v);
    void set_invert(int slot, bool on);
    void cycle_source(int slot);
    void cycle_target(int slot);
    void cycle_curve(int slot);
    void apply_recipe(int recipe);
    void set_speed_ramp(bool on);  // and asks for the microphone when on
    void set_speed_max(double v);

    Signal<> relabel;           // the slot rows must show the state again
    Signal<> settings_changed;

private:
    void _ask_mic();
    void _changed();
    void _restore_bases();  // the leaving effect's parameters back to the user's values
    double _crowd_source(ModSource src) const;
    bool _slot_ok(int slot) const { return slot >= 0 && slot < MOD_SLOT_COUNT; }

    GlobalBus& _bus;
    const BeatClock& _clock;
    EffectChain& _effects;
    EffectStagePort& _stage;
    DeckEngine& _lane_a;
    StatusLine& _status;
    const ManualIntensity& _manual;
    Optional<TrackingEngine> _tracking;  // absent (tracking not built): TRACK, HAND and the crowd read 0
    std::function<void()> _want_mic;     // unset: the microphone is not asked for

    bool _enabled = false;
    double _base = AUDIO_BASE;
    double _master = 1.0;
    ModSlots _slots = mod_default_slots(AUDIO_AMOUNT);
    bool _speed_ramp = false;
    double _speed_max = SPEED_MAX_DEFAULT;
    ModFxState _fx;
    ConnectionId _leaving = 0, _applied = 0;
};

}  // namespace vxr
