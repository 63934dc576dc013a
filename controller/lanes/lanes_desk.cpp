/*
 * Wires the switching, sequencing, second-lane and crossfade parts into one unit, then passes
 * settings, start-up steps and frame slots to them. The constructor hands each part the earlier
 * ones and fills the back references in its body, where it also joins their signals. From then on
 * control enters through `start`, whose steps connect the clock and sound handlers, and through
 * `frame_calls`. The release calls are for shutdown and cut the links to an engine or library
 * before it goes.
 */
#include "controller/lanes/lanes_desk.h"

#include <algorithm>

#include "analysis/sound/global_bus.h"
#include "controller/kit/text_case.h"
#include "controller/kit/vocab.h"
#include "controller/settings/show_settings.h"
#include "platform/os/log.h"

namespace vxr {

// Members are built in their declaration order, so a part can take a finished reference only to an
// earlier one: the sequencer takes the switch clock, and the pool takes the sequencer. References
// the other way round are set in the body, once both ends exist.
LanesDesk::LanesDesk(const ShowServices& s, StatusLine& status, DialogRelay& dialogs, ShowSettings& settings,
                     ChromeDesk& chrome, DeckDesk& deck, Optional<LaneBMaker> lane_b_maker)
    : _s(s),
      _status(status),
      _settings(settings),
      _chrome(chrome),
      _deck(deck),
      _switch(s.lane_a, s.bus, s.clock, deck.deck()),
      _switching(s.lane_a, s.beat_clock, deck.deck()),
      _seq(s.lane_a, s.beat_clock, _switching, deck.views(), s.views, status, dialogs, s.data_dir),
      _pool(s.timers, s.views, s.lane_a, s.storage, status, dialogs, deck.views(), _seq, s.data_dir),
      _queue(s.beat_clock, status),
      _perf(s.timers, status, chrome.nav(), s.ui_layer, _queue, _seq, s.clock),
      _lane_b(lane_b_maker, s.output_world, s.stage, s.lane_a, deck.route(), status, deck.views(), s.views, _seq,
              Optional<PerfStripPort>(_perf)),
      _xfade(_lane_b, s.beat_clock, s.bus, s.clock, status, Optional<PerfStripPort>(_perf)) {
    // The lanes, which the switching, the views, the pool, the queue and lane B read and which read them.
    _switch.set_sequencer(_seq);
    _switching.set_sequencer(_seq);
    deck.views().set_lanes(_seq);
    deck.views().set_pool(_pool);
    _pool.set_lane_b(_lane_b);
    _queue.set_sequencer(_seq);
    _seq.set_perf_strip(_perf);
    _seq.set_lane_b_deck(_lane_b);
    _perf.set_lane_b(_lane_b);
    _perf.set_crossfader(_xfade);

    for (auto* c : {&_switch.settings_changed, &_seq.settings_changed, &_lane_b.settings_changed,
                    &_xfade.settings_changed}) {
        // Four separate change signals leave the desk as one, so a listener needs a single
        // connection.
        c->connect([this] { settings_changed.emit(); });
    }
    // The mix world comes later than this constructor, so the route, the deck and the crossfader
    // learn of it from the signal.
    _lane_b.mix_made.connect([this](MixWorld& mix) {
        _deck.route().set_mix(_lane_b);
        _deck.deck().set_mix(_lane_b);
        _xfade.set_deck_b(mix);
    });
    _deck.clips().list_changed.connect([this] {
        // Lane B scans lane A's clip folder, so a change to the list has to reach its engine too.
        // Otherwise a sequenced clip might not be found there by its path.
        _lane_b.rescan_engine_b(_s.lane_a.clips_dir());
        _deck.idle().update_idle_output();
    });
    _deck.clips().order_due.connect([this] { _pool.load_playlist_order(); });
    _queue.applied_at_bar.connect([this](const SeqAction& a) {
        // Only slot loads carry a pending mark on the strip, so an "auto" action is passed over.
        // Any lane other than "b" maps to row 0, the same reading the queue uses when it applies
        // the action.
        if (a.op == "slot") _perf.on_applied_at_bar(a.lane == "b" ? 1 : 0, a.slot);
    });
    _queue.refused.connect([this](const std::string& what) { refuse(what); });
    if (ClipSources* sources = _deck.sources()) {
        sources->rescanned.connect([this] {
            _pool.load_playlist_order();
            _lane_b.rescan_engine_b(_s.lane_a.clips_dir());
        });
    }
    chrome.input().three_finger_tap.connect([this] { _perf.toggle(); });
    chrome.nav_actions().enter_perf = [this] { _perf.enter(); };
    chrome.nav_start().mode = [this] { return std::string(MODE_NAMES[static_cast<std::size_t>(mode())]); };
}

void LanesDesk::apply_settings(const SettingsRecord& r) {
    _switch.apply_settings(r);
    _switching.apply_settings(r);
    _seq.apply_settings(r);
    _perf.apply_settings(r);
    _lane_b.apply_settings(r);
    _xfade.apply_settings(r);
}

void LanesDesk::collect_settings(SettingsRecord& r) const {
    _switch.collect_settings(r);
    _switching.collect_settings(r);
    _seq.collect_settings(r);
    _perf.collect_settings(r);
    _lane_b.collect_settings(r);
    _xfade.collect_settings(r);
}

void LanesDesk::start(StartStep step) {
    switch (step) {
        case StartStep::LOAD_SEQUENCE: _seq.load_sequence(); break;
        case StartStep::CLOCK_AND_SOUND_LANES:
            // The bus is a service from outside the desk, so the handler carries the lifetime
            // token and is dropped once the desk is gone.
            _s.bus.band_beat.connect([this](int band) { _switch.on_band_onset(band); }, _alive.token());
            // The beat: the lanes step, then the SEQUENTIAL cut (which stands aside while lane A's sequence
            // drives), then the crossfader; then the bar-queued actions. The link connects with its concern.
            _seq.build();
            _switching.build();
            _xfade.build();
            _queue.build();
            break;
        case StartStep::BIND_LIBRARY:
            // The clip library bound to lane A (its clips_ready handler runs after the show's).
            _pool.build();
            _s.host.bind_library();
            break;
        case StartStep::CUE_TARGET: _switching.apply_cue_target(); break;
        case StartStep::LAYER_READY:
            // The strip takes its theme and font when it is built, so this step has to come before
            // PERF_STRIP.
            if (ChromeLayer* chrome = _chrome.chrome()) _perf.set_layer(*chrome, _chrome.theme());
            break;
        case StartStep::BUILD_CONTROLS:
            // The full-band onset cut is connected only when there is a chrome layer; the per-band
            // handler above is connected either way.
            if (_chrome.chrome()) _s.bus.beat.connect([this] { _switch.on_audio_onset(); }, _alive.token());
            break;
        case StartStep::BUILD_LANE_B: _lane_b.build(); break;
        case StartStep::PERF_STRIP: _perf.build(); break;
        case StartStep::LANE_B:
            // Armed, then its auto when that was saved on too.
            if (_settings.record().seq.lane_b_armed) _lane_b.rearm();
            break;
        default: break;
    }
}

void LanesDesk::frame_calls(FrameSlot slot, std::vector<FrameCall>& out) {
    switch (slot) {
        case FrameSlot::SWITCHING: out.push_back(frame_call(_switching)); break;
        case FrameSlot::LANES:
            // The crossfader is listed ahead of lane B within this slot.
            out.push_back(frame_call(_xfade));
            out.push_back(frame_call(_lane_b));
            break;
        case FrameSlot::SEQUENCER: out.push_back(frame_call(_seq)); break;
        default: break;
    }
}

void LanesDesk::set_mode(int mode) {
    // Clamping keeps the cast and the name lookup below in range: with four names, 9 becomes 3 and
    // -1 becomes 0.
    const auto m = static_cast<SwitchMode>(std::clamp(mode, 0, static_cast<int>(MODE_NAMES.size()) - 1));
    // The mode, the beat grid, the LFO, lane A's count, the strip's playhead and the cue target.
    _switching.set_mode(m);
    _switch.set_mode(m);
    const char* caption = MODE_NAMES[static_cast<std::size_t>(m)];
    _chrome.nav().set_value(NavCellId::MODE, caption);
    // Emitted after both switching parts hold the new mode, so a handler that calls `mode()` reads
    // the new value.
    mode_set.emit(m);
    _settings.mark_dirty();
    _status.flash("MODE: " + upper_utf8(caption));
}

void LanesDesk::refuse(const std::string& feature) {
    const std::string text = feature + ": NOT BUILT YET";
    _status.flash(text);
    _perf.flash(text);
}

void LanesDesk::release_lane_b() {
    // The route and the crossfader drop their references to the mix before lane B lets go of it;
    // in the other order they would hold a released one for a while.
    _deck.route().clear_mix();
    _xfade.clear_deck_b();
    _lane_b.release();
}

void LanesDesk::release_library() {
    // The views go first because they read both the pool and the sequencer, then the pool, which
    // was built on the sequencer, and the sequencer last.
    _deck.views().teardown();
    _pool.teardown();
    _seq.teardown();
}

}  // namespace vxr
