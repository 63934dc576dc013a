#pragma once
// PerfMode: performance mode and its strip. Entering closes the side panels, says how to leave, and after
// HIDE_DELAY_SEC hides the chrome layer (every control with the status line, the editors, the clip grid
// and open dialogs), leaving the output preview; leaving shows it again, and leaving before the delay
// cancels the hiding. The performance strip, made once at its start-up step on the interface layer above
// the chrome layer, is shown exactly while performance mode is on and the display mode is DUAL, filled with
// the current state as it turns visible. Its slot taps queue arrangements for the next bar (SeqQueue), its
// crossfader sets the crossfade by hand, its layer faders set a link layer's opacity. The other concerns
// push their changes to the strip through PerfStripPort. Main thread.
//
//   PerfMode perf(timers, status, nav, ui, seq, views, clock);
//   perf.set_layer(chrome, theme);   // once the chrome layer exists, before build()
//   perf.build();                    // start-up: the strip, hidden
//   PERF cell: perf.enter();   key P, three fingers: perf.toggle();   Back: perf.exit()
#include <memory>
#include <string>
#include <vector>

#include "controller/kit/lanes.h"
#include "controller/kit/show_later.h"
#include "controller/kit/vocab.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/timers.h"
#include "platform/ui/control.h"
#include "ui/perf_strip.h"

namespace vxr {

class Clock;
class Sequencer;
class NavBar;
class SeqQueue;
class StatusLine;
class Theme;
class UiRoot;

class PerfMode : public PerfStripPort {
public:
    static constexpr double HIDE_DELAY_SEC = 1.3;  // the chrome stays this long after entering
    static constexpr double XFADE_LOG_STEP = 0.1;  // the crossfader is logged every this much of travel

    // `ui`: the interface layer the strip goes on; `lanes`: where the six saved arrangements live;
    // `clock`: the strip's pulse.
    PerfMode(Timers& timers, StatusLine& status, NavBar& nav, UiRoot& ui, SeqQueue& seq, const Sequencer& lanes,
             const Clock& clock);
    ~PerfMode() override;
    PerfMode(const PerfMode&) = delete;
    PerfMode& operator=(const PerfMode&) = delete;

    // Filled by the desks that make those concerns.
    void set_layer(Control& chrome, std::shared_ptr<Theme> theme);
    void set_lane_b(LaneBDeck& lane_b) { _lane_b.fill(lane_b); }
    void set_crossfader(CrossfaderPort& xfade) { _xfade.fill(xfade); }
    void set_link(LinkPort& link) { _link.fill(link); }

    // The display mode, as the settings hold it.
    void apply_settings(const SettingsRecord& r) override;
    // The strip, hidden; nothing before set_layer or when built.
    void build() override;

    void enter();
    void exit() override;
    void toggle() override;
    bool active() const override { return _perf_mode; }

    // A change of the display mode shows or hides the strip while performance mode is on.
    void set_display_mode(DisplayMode mode);
    DisplayMode display_mode() const { return _display; }
    void refresh_perf_strip();
    void push_perf_strip_all();
    void push_lane_b() override;

    // The strip's signals: `on_perf_slot`, `on_perf_xfade`, `on_perf_level`.
    void on_perf_slot(int lane, int slot);
    void on_perf_xfade(double v);
    // The layer faders name the video link's current peer (P) and the TD sender (T); a fader without a
    // name (no link, or nobody in that slot) moves nothing.
    void on_perf_level(int which, double v, bool final);
    // A queued action came due: a slot still marked pending on its lane loses the mark (a load that
    // succeeded already cleared it; one that failed or was refused leaves nothing pulsing).
    void on_applied_at_bar(int lane, int slot);

    // PerfStripPort: the other concerns' changes, forwarded while the strip exists.
    void set_xfade(double v) override;  // while the strip is shown
    void set_active_slot(int lane, int slot) override;
    void set_slots(const std::vector<std::string>& labels, const std::vector<bool>& exists) override;
    // The strip's own flash line, while the strip is shown.
    void flash(const std::string& text);

    PerfStrip* strip() const { return _perf_strip.get(); }
    bool strip_shown() const;
    bool chrome_hidden() const { return _chrome_hidden; }

private:
    void _strip_flash(const std::string& text);
    void _push_slot_labels();

    Timers& _timers;
    StatusLine& _status;
    NavBar& _nav;
    UiRoot& _ui;
    SeqQueue& _seq;
    const Sequencer& _lanes;  // where the six saved arrangements live
    const Clock& _clock;
    Optional<Control> _chrome;        // absent before start-up made it: nothing to hide, no strip built
    std::shared_ptr<Theme> _theme;
    Optional<LaneBDeck> _lane_b;      // absent: row B taps flash "LANE B NOT ARMED"; the strip shows it unarmed
    Optional<CrossfaderPort> _xfade;  // absent: the strip's crossfader flashes a refusal and moves nothing
    Optional<LinkPort> _link;         // absent: no sender is known (row B of a remote lane B only flashes)
    DisplayMode _display = DisplayMode::DUAL;
    bool _perf_mode = false;          // not saved: the app always starts with the interface shown
    bool _chrome_hidden = false;
    TimerId _hide_timer = 0;          // 0: none pending
    double _perf_xfade_logged = -1.0; // the last crossfade value logged
    Ref<PerfStrip> _perf_strip;
    Lifetime _alive;  // last: a hide timer for a freed object is dropped
};

}  // namespace vxr
