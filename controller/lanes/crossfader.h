#pragma once
// Crossfader: how much of lane B is seen over lane A in the mix: its value is deck B's opacity (0 lane A
// only, 1 lane B only). Moved by hand (the MODE panel's slider, the performance strip, OSC) or driven in
// one of three automatic modes while lane B is armed and its mix exists: BEAT flips between the lanes
// every N beats, AUDIO flips on level onsets (at most one flip per AUDIO_REFRACTORY_SEC), LFO follows a
// triangle locked to the beat clock over N bars. A flip cuts, or glides over a number of beats at the
// present tempo. A hand move in an automatic mode gives way to MANUAL, with a flash.
// Main thread; the beat clock's beat and the sound's level onset arrive on it, tick() once a frame.
//
//   Crossfader xf(lane_b, beat_clock, bus, clock, status, perf_strip);
//   xf.apply_settings(record);  xf.build();       // connects the beat and the onset
//   when lane B's mix is made: xf.set_deck_b(mix);
//   each frame: xf.frame(dt);
#include <array>
#include <memory>
#include <string>

#include "controller/kit/lanes.h"
#include "controller/kit/show_later.h"
#include "controller/kit/show_module.h"
#include "platform/scene/clock.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"

namespace vxr {

class BeatClock;
class Button;
class GlobalBus;
class PanelKit;
class SliderRow;
class StatusLine;

enum class XfadeMode { MANUAL = 0, BEAT = 1, AUDIO = 2, LFO = 3 };
inline constexpr std::array<const char*, 4> XFADE_MODE_NAMES = {"MANUAL", "BEAT", "AUDIO", "LFO"};
// The modes the mode button steps through, in order.
inline constexpr std::array<XfadeMode, 4> XFADE_MODES_AVAILABLE = {XfadeMode::MANUAL, XfadeMode::BEAT,
                                                                   XfadeMode::AUDIO, XfadeMode::LFO};
inline constexpr std::array<int, 4> XFADE_EVERY = {1, 2, 4, 8};     // BEAT: flip every N beats
inline constexpr std::array<int, 4> XFADE_SWITCH = {0, 1, 2, 4};    // BEAT, AUDIO: glide in beats; 0 = cut
inline constexpr std::array<int, 4> XFADE_LFO_BARS = {1, 2, 4, 8};  // LFO: the triangle's period in bars

class Crossfader : public ShowModule, public CrossfaderPort {
public:
    static constexpr double AUDIO_REFRACTORY_SEC = 0.2;
    // Deck B's opacity follows a move larger than this (the ends are always reached exactly).
    static constexpr double OPACITY_STEP = 0.02;

    // `mono`: the monotonic clock of the AUDIO refractory time. `perf`: absent until the performance strip
    // is built; then it is told every value while it is shown.
    Crossfader(const LaneBDeck& lane_b, BeatClock& beat_clock, GlobalBus& bus, const Clock& mono,
               StatusLine& status, Optional<PerfStripPort> perf);

    // Deck B's picture exists from lane B's first arming on; until then every operation only stores
    // values and the automatic modes do nothing. Cleared before the mix goes.
    void set_deck_b(MixWorld& mix);
    void clear_deck_b() { _deck_b.clear(); }

    void apply_settings(const SettingsRecord& r) override;
    void collect_settings(SettingsRecord& r) const override;
    // Connects the beat clock's beat and the level onset.
    void build() override;
    void frame(double delta_sec) override { tick(delta_sec); }

    // CrossfaderPort.
    double value() const override { return _xfade; }
    // The MODE panel's slider, the performance strip, OSC.
    void set_manual(double v) override;

    // The value and the slider; `drive_xfade`, the automatic modes' entry, is the same.
    void set_xfade(double v);
    void drive_xfade(double v) { set_xfade(v); }
    // A value outside 0..3 is refused (nothing changes).
    void set_mode(int mode);
    void cycle_mode();
    void cycle_every();
    void cycle_switch();
    void cycle_lfo();
    XfadeMode mode() const { return _mode; }
    int every_idx() const { return _every_idx; }
    int switch_idx() const { return _switch_idx; }
    int lfo_idx() const { return _lfo_idx; }
    double target() const { return _target; }
    bool gliding() const { return _anim_t >= 0.0; }

    void on_beat(int index);
    void on_onset();
    void tick(double delta_sec);

    // The rows' captions, as built (the kit upper-cases them).
    std::string mode_caption() const;
    std::string every_caption() const;
    std::string switch_caption() const;
    std::string lfo_caption() const;
    // The LANE B section's crossfader rows: "Crossfade", then the mode and its three parameters.
    void build_rows(PanelKit& kit);
    SliderRow* slider() const { return _slider; }
    Button* mode_button() const { return _mode_btn; }
    Button* every_button() const { return _every_btn; }
    Button* switch_button() const { return _switch_btn; }
    Button* lfo_button() const { return _lfo_btn; }

    Signal<> settings_changed;

private:
    bool _auto_ready() const { return _lane_b.armed() && _deck_b.present(); }
    void _flip();
    void _relabel(Button* b, const std::string& caption);
    void _show_on_slider();

    const LaneBDeck& _lane_b;
    BeatClock& _beat_clock;
    GlobalBus& _bus;
    const Clock& _mono;
    StatusLine& _status;
    Optional<PerfStripPort> _perf;  // absent: nothing is told of the value
    Optional<MixWorld> _deck_b;     // absent before lane B's first arming: values are only stored

    double _xfade = 0.5;
    XfadeMode _mode = XfadeMode::MANUAL;
    int _every_idx = 2;
    int _switch_idx = 0;
    int _lfo_idx = 1;
    double _target = 0.0;  // the side the automatic modes move to; 0.5 or more counts as B
    int _beat_count = 0;
    double _anim_from = 0.0;
    double _anim_t = -1.0;  // glide progress 0..1; -1 none
    std::int64_t _audio_last_ms = -1;  // -1: never

    SliderRow* _slider = nullptr;
    Button* _mode_btn = nullptr;
    Button* _every_btn = nullptr;
    Button* _switch_btn = nullptr;
    Button* _lfo_btn = nullptr;
    Lifetime _alive;  // the clock and the bus may outlive this concern
};

}  // namespace vxr
