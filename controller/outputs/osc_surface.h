#pragma once
// OscSurface: the show's OSC address space. Other tools on the network steer the show with "/vxr/..."
// commands (crossfader and its mode, tempo, switching mode, the sequencer's bar-queued slot and auto, lane
// B's arming and source) and follow its state, the tracker's values and the trigger lanes as
// "/vxr/out/..." values, with the tracker's subject events at the head of the next bundle. Builds the
// receiver from [osc] (enabled, port) and the sender (out_enabled, out_targets, out_rate_hz); the sender
// is switched at run time by the TRACKING section's "OSC out" row. Decoding, pacing and targets are the
// OSC nodes' own (net/osc).
// Does not: own the things it steers (each command calls its concern's own operation, which says what it
// says on the status line). Main thread; frame() polls the receiver and runs the sender's pass.
//
//   OscSurface osc(clock, xfade, beat, switching, queue, lane_b, views, lane_a, status, tracking, set_mode);
//   osc.apply_settings(record);  ...  osc.build();
//   each frame: osc.frame(dt);
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controller/kit/show_module.h"
#include "net/osc/osc_codec.h"
#include "net/osc/osc_input.h"
#include "net/osc/osc_output.h"
#include "platform/net/log_limiter.h"
#include "platform/scene/main_queue.h"

namespace vxr {

class BeatClock;
class Clock;
class Crossfader;
class DeckEngine;
class DeckViews;
class LaneB;
class SeqQueue;
class ShowTracking;
class StatusLine;
class SwitchClock;
struct SettingsRecord;

// Where the receiver listens. A show without it (tests of other concerns) opens no OSC port.
struct OscEnv {
    std::string bind_ip = "0.0.0.0";  // all interfaces; tests give 127.0.0.1
};

class OscSurface : public ShowModule {
public:
    static constexpr double BPM_MIN = 40.0;  // a tempo below it is ignored
    // Sequencer actions OSC may have waiting for the bar at once; more are dropped, so a flood of
    // messages between two bars cannot grow the queue without bound.
    static constexpr std::size_t SEQ_QUEUE_CAP = 64;

    // `set_mode`: the spine's switching-mode change (`_set_mode`).
    // `env` absent: no receiver is built whatever [osc] says (the sender still follows its row).
    OscSurface(Optional<OscEnv> env, const Clock& clock, Crossfader& xfade, BeatClock& beat_clock,
               SwitchClock& switching, SeqQueue& queue, LaneB& lane_b, DeckViews& views, DeckEngine& lane_a,
               StatusLine& status, ShowTracking& tracking, std::function<void(int)> set_mode);
    ~OscSurface() override;

    void apply_settings(const SettingsRecord& r) override;
    void collect_settings(SettingsRecord& r) const override;
    // `_build_osc` then `_build_osc_out`, each as the settings ask; the beat, bar and clip listeners.
    void build() override;
    void frame(double delta_sec) override;

    // One command of the table.
    void on_osc(const std::string& address, const std::vector<OscArg>& args);
    OscSnapshot snapshot() const;
    // A one-off message at the head of the next bundle (the value 1); nothing without a sender.
    void event(const std::string& address);

    // The "OSC out" row: toggles the sender and applies it (`apply_osc_out`); marks the settings.
    void toggle_out();
    void apply_osc_out();
    bool out_enabled() const { return _osc_out_enabled; }
    const std::string& out_targets() const { return _osc_out_targets; }
    int out_rate() const { return _osc_out_rate; }

    OscInput* input() const { return _osc.get(); }    // null unless [osc] enabled
    OscOutput* output() const { return _osc_out.get(); }  // null while the sender is off
    int beat_index() const { return _beat_index; }
    int bar_index() const { return _bar_index; }

    Signal<> settings_changed;

private:
    void _build_osc();
    void _build_osc_out();
    // A value out of its range, logged at most once a second per address with a count of the others.
    void _refuse(const std::string& address, const std::string& why);

    Optional<OscEnv> _env;  // absent: no receiver
    const Clock& _clock;
    Crossfader& _xfade;
    BeatClock& _beat_clock;
    SwitchClock& _switching;
    SeqQueue& _queue;
    LaneB& _lane_b;
    DeckViews& _views;
    DeckEngine& _lane_a;
    StatusLine& _status;
    ShowTracking& _tracking;
    std::function<void(int)> _set_mode;

    bool _osc_enabled = true;
    int _osc_port = 4855;
    std::string _bind_failure;  // the port refused: for the status line once start-up has spoken
    int _frames_run = 0;        // counted only while a bind failure waits
    bool _osc_out_enabled = false;
    std::string _osc_out_targets;
    int _osc_out_rate = 30;
    std::unique_ptr<OscInput> _osc;
    std::unique_ptr<OscOutput> _osc_out;
    std::string _osc_out_clip;  // deck A's clip as last reported
    std::map<std::string, LogLimiter> _refusal_logs;  // by address; only the known addresses get here
    int _beat_index = 0;
    int _bar_index = 0;
    Lifetime _alive;  // last: the beat clock and lane A may outlive this concern
};

}  // namespace vxr
