#pragma once
// LanesDesk: the two lanes and how they switch. It owns the audio switch, the switching clock, the
// sequencer, the clip pool (the grid's gestures, playlist.cfg), the bar queue, performance mode, lane B and
// the crossfader; it sets the switching mode and says what a build lacks.
// Steps: load_sequence, the lanes on the clock, bind_library, cue_target, the layer, the onset cut, lane B's
// build, perf_strip, lane_b. Frame slots: the switching clock, the crossfader and lane B, the sequencer.
// Settings: the audio switch's, the switching's, the sequencer's, performance mode's, lane B's and the
// crossfader's.
#include "controller/chrome/chrome_desk.h"
#include "controller/deck/clip_pool.h"
#include "controller/deck/deck_desk.h"
#include "controller/kit/desk.h"
#include "controller/kit/show_later.h"
#include "controller/lanes/audio_switch.h"
#include "controller/lanes/crossfader.h"
#include "controller/lanes/lane_b.h"
#include "controller/lanes/perf_mode.h"
#include "controller/lanes/seq_queue.h"
#include "controller/lanes/sequencer.h"
#include "controller/lanes/switch_clock.h"
#include "platform/scene/main_queue.h"

namespace vxr {

class ShowSettings;

class LanesDesk : public Desk {
public:
    // `lane_b_maker` absent (a show without a second deck): arming lane B refuses.
    LanesDesk(const ShowServices& s, StatusLine& status, DialogRelay& dialogs, ShowSettings& settings,
              ChromeDesk& chrome, DeckDesk& deck, Optional<LaneBMaker> lane_b_maker);

    void apply_settings(const SettingsRecord& r) override;
    void collect_settings(SettingsRecord& r) const override;
    void start(StartStep step) override;
    void frame_calls(FrameSlot slot, std::vector<FrameCall>& out) override;

    // `_set_mode`: the switching mode (clamped to 0..3), with the grid reset, the MODE cell, the cue target,
    // the save and the status; `mode_set` tells the MODE rows.
    void set_mode(int mode);
    SwitchMode mode() const { return _switching.mode(); }
    Signal<SwitchMode> mode_set;
    // A control whose feature is not in this build says so instead of doing nothing: on the status line,
    // and on the performance strip's line while the chrome (and with it the status line) may be hidden.
    void refuse(const std::string& feature);
    // Before lane B's engine and mix world go: they are forgotten.
    void release_lane_b();
    // Before the library, the thumbnails or lane A's engine go: the deck views and the lanes' reading of them.
    void release_library();

    AudioSwitch& audio_switch() { return _switch; }
    SwitchClock& switching() { return _switching; }
    Sequencer& sequencer() { return _seq; }
    ClipPool& pool() { return _pool; }
    SeqQueue& queue() { return _queue; }
    PerfMode& perf() { return _perf; }
    LaneB& lane_b() { return _lane_b; }
    Crossfader& crossfader() { return _xfade; }

private:
    const ShowServices& _s;
    StatusLine& _status;
    ShowSettings& _settings;
    ChromeDesk& _chrome;
    DeckDesk& _deck;
    AudioSwitch _switch;
    SwitchClock _switching;
    Sequencer _seq;
    ClipPool _pool;
    SeqQueue _queue;
    PerfMode _perf;
    LaneB _lane_b;
    Crossfader _xfade;
    Lifetime _alive;  // last: handlers on the services for a freed desk are dropped
};

}  // namespace vxr
