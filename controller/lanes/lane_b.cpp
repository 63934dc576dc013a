/*
 * Runs the second lane from its first arming to release. set_armed has _ensure_lane_b make the mix
 * and the engine once, then apply_source decides which picture deck B gets and whether the engine
 * runs, and finally the route is told to choose its output again. _armed and _source are the
 * shared state behind these decisions, while the auto flag belongs to the sequencer and is read
 * back from there. At start-up the settings and the link receivers have to be in place before
 * rearm, since arming binds the saved source at once.
 */
#include "controller/lanes/lane_b.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "controller/deck/deck_views.h"
#include "controller/kit/panel_kit.h"
#include "controller/deck/render_route.h"
#include "controller/settings/settings_file.h"
#include "controller/kit/status_line.h"
#include "controller/kit/text_case.h"
#include "platform/gfx/render_target.h"
#include "platform/os/log.h"
#include "ui/clip_grid.h"
#include "ui/deck_view_source.h"
#include "ui/sequence_strip.h"

namespace vxr {

LaneB::LaneB(Optional<LaneBMaker> maker, RenderTarget& output_world, EffectStagePort& stage, DeckEngine& lane_a,
             RenderRoute& route, StatusLine& status, DeckViews& views, DeckViewSource& view_source,
             LaneSequencer& sequencer, Optional<PerfStripPort> perf)
    : _maker(maker),
      _output_world(output_world),
      _stage(stage),
      _lane_a(lane_a),
      _route(route),
      _status(status),
      _views(views),
      _view_source(view_source),
      _sequencer(sequencer),
      _perf(perf) {}

// Only stores the receivers; the source is not bound again here. A saved NET or TD source finds
// its receiver only if this runs before the arming, and otherwise apply_source falls back to
// clips.
void LaneB::set_link_receivers(Optional<LinkReceiverPort> peer, Optional<LinkReceiverPort> td) {
    _net_rx = peer;
    _td_rx = td;
}

void LaneB::release() {
    _engine.clear();
    _mix.clear();
    // Without the maker _ensure_lane_b returns false, so a later call to arm is refused instead of
    // making a second mix and engine.
    _maker.clear();
}

void LaneB::apply_settings(const SettingsRecord& r) {
    const SeqSettings& s = r.seq;
    // The saved flags are only kept aside for rearm. Nothing is armed here, because arming makes
    // the mix and the engine.
    _saved_armed = s.lane_b_armed;
    _saved_auto = s.lane_b_auto;
    _source = static_cast<LaneBSource>(std::clamp(s.lane_b_source, 0, 2));
    _bar_offset = std::clamp(s.lane_b_bar_offset, 0, 16);
    _sequencer.lane(LaneIndex::B).bar_offset = _bar_offset;
}

void LaneB::collect_settings(SettingsRecord& r) const {
    SeqSettings& s = r.seq;
    s.lane_b_armed = _armed;
    // Read from the sequencer, which owns the flag and can have it changed without passing through
    // set_auto.
    s.lane_b_auto = _sequencer.lane(LaneIndex::B).auto_advance;
    s.lane_b_source = static_cast<int>(_source);
    s.lane_b_bar_offset = _bar_offset;
}

void LaneB::build() {
    _lane_a.active_texture_changed.connect([this](std::shared_ptr<Texture> t) {
        // Until the first arming there is no mix and the picture is dropped; _ensure_lane_b then
        // fetches lane A's current one itself.
        if (_mix.present()) _mix->set_deck_a(std::move(t));
    }, _alive.token());
}

void LaneB::frame(double) {
    if (!_auto_toggle) return;
    bool on = _sequencer.lane(LaneIndex::B).auto_advance;
    // Set without a signal, so that following the flag does not run set_auto and announce a
    // settings change.
    if (_auto_toggle->is_pressed() != on) _auto_toggle->set_pressed_no_signal(on);
}

// Returns a reference, so there is no way to answer "none" and a call before the first arming ends
// the program. texture() gives a null pointer in the same situation.
RenderTarget& LaneB::world() {
    if (!_mix.present()) {
        std::fprintf(stderr, "vxr: lane B's mix world was asked for before its first arming\n");
        std::abort();
    }
    return _mix->world();
}

std::shared_ptr<Texture> LaneB::texture() const {
    return _mix.present() ? _mix->world().texture() : nullptr;
}

void LaneB::set_deck_a(std::shared_ptr<Texture> texture) {
    if (_mix.present()) _mix->set_deck_a(std::move(texture));
}

// ---------------------------------------------------------------------------------------------------------
// Creation, arming, source.

bool LaneB::_ensure_lane_b() {
    if (_mix.present()) return true;
    if (!_maker.present()) return false;
    // 1. The mix world, not drawing until the route starts it, right before the effect stage.
    MixWorld& mix = _maker->make_mix_world(_output_world.width(), _output_world.height());
    RenderTarget& world = mix.world();
    world.set_update_mode(UpdateMode::DISABLED);
    world.set_parent(&_output_world);
    // Reordering is done only when the effect stage's target is a direct child of the output
    // world, as the mix is; otherwise the two are not siblings and have no order between them.
    if (_stage.target().parent() == &_output_world) world.move_before(&_stage.target());
    // 2. Deck A's picture; deck B's opacity comes from the crossfader (mix_made).
    mix.set_deck_a(_lane_a.active_texture());
    // 3. Lane B's engine, its decoders drawn before the mix in the same frame.
    DeckEngine& engine = _maker->make_lane_b_engine(world);
    engine.set_start_index(START_INDEX);
    // 4. Its signals.
    engine.active_texture_changed.connect([this](std::shared_ptr<Texture> t) {
        if (!_mix.present()) return;
        // Clip pictures are ignored while a received one is shown, so the hidden engine cannot
        // replace it. apply_source fetches the engine's current picture on the way back to clips.
        if (_source == LaneBSource::CLIP) _mix->set_deck_b(std::move(t));
    }, _alive.token());
    engine.swap_held.connect([this] { flash_held("B"); }, _alive.token());
    engine.clip_changed.connect(
        [this](const std::string&, int index, int) { _on_lane_b_clip_changed(index); }, _alive.token());
    // Filled only after the signals are connected, so a picture announced before this point was
    // dropped by the handler above. That is why deck B is given the engine's present picture
    // explicitly below.
    _mix.fill(mix);
    _engine.fill(engine);
    // 5. Deck B shows lane B's picture; the sequencer takes the engine (its next-clip provider).
    mix.set_deck_b(engine.active_texture());
    _sequencer.bind_lane_b_engine(engine);
    _sequencer.ensure_lane_b_model();
    // Emitted last, when the mix, the engine and the sequencer's binding are all in place. A
    // listener may therefore call world(), which would abort while _mix is empty.
    mix_made.emit(mix);
    return true;
}

void LaneB::set_armed(bool on) {
    if (on == _armed) return;
    if (on && !_ensure_lane_b()) {
        _status.flash("LANE B: NOT BUILT YET");
        // The user's click has already turned the toggle on, so it is put back; without a signal,
        // or this would call set_armed again.
        if (_arm_toggle) _arm_toggle->set_pressed_no_signal(false);
        return;
    }
    // Changed before apply_source, which starts the engine only when it finds the lane armed.
    _armed = on;
    _push_perf();
    if (on) {
        _mix->set_deck_a(_lane_a.active_texture());
        apply_source();
    } else if (_engine.present()) {
        _engine_live(false);
        // The strip's playhead is reset only if the strip is showing lane B (index 1); lane A's
        // playhead is left alone.
        if (SequenceStrip* strip = _views.strip(); strip && strip->current_lane() == 1) strip->set_playhead(0.0f);
    }
    if (_arm_toggle) _arm_toggle->set_pressed_no_signal(on);
    // Arming starts the mix, which the route takes one drawn frame later; disarming goes back to lane A.
    _route.refresh_output_source();
    settings_changed.emit();
    changed.emit();
    log_line("lane_b", "%s", on ? "ARMED" : "disarmed");
}

// An empty result can mean CLIP or a receiver that is absent, so apply_source tests the source as
// well before it treats it as a failure.
Optional<LinkReceiverPort> LaneB::_receiver_for(LaneBSource s) const {
    if (s == LaneBSource::NET) return _net_rx;
    if (s == LaneBSource::TD) return _td_rx;
    return {};
}

void LaneB::set_source(int src) {
    if (src < 0 || src > 2) return;
    LaneBSource s = static_cast<LaneBSource>(src);
    if (s == _source) return;
    // The stream sources need the link's peer receiver (the TD slot is made beside it).
    if (s != LaneBSource::CLIP && !_net_rx.present()) {
        _status.flash("LANE B: NET NEEDS VIDEO LINK ON");
        _push_src_btn();
        return;
    }
    _source = s;
    // May put _source back to CLIP, for example when TD is chosen and only the peer receiver is
    // present. The button, the badge and the log come afterwards and so show the source really in
    // use.
    apply_source();
    _push_src_btn();
    _push_badge();
    _push_perf();
    settings_changed.emit();
    changed.emit();
    log_line("lane_b", "source: %s", lane_b_source_name(_source));
    // A fallback to clips while binding keeps its own flash.
    if (_source == s) _status.flash(std::string("LANE B SRC: ") + lane_b_source_name(_source));
}

// Before the first arming this does nothing and the chosen source is merely stored; set_armed
// calls it again once the mix exists.
void LaneB::apply_source() {
    if (!_mix.present()) return;
    Optional<LinkReceiverPort> rx = _receiver_for(_source);
    if (_source != LaneBSource::CLIP && !rx.present()) {
        _source = LaneBSource::CLIP;
        _push_src_btn();
        _status.flash("LANE B: NET NEEDS VIDEO LINK \u2014 USING CLIPS");
    }
    if (_source != LaneBSource::CLIP) {
        // The received picture is a plain texture here; deck B's opacity applies to it as to clips.
        _mix->set_deck_b(rx->texture());
        // The engine is stopped under a received picture, as its clips would be decoded without
        // being seen.
        if (_engine.present()) _engine_live(false);
        _mix->set_deck_b_visible(!rx->lost());
    } else {
        // Undoes the hiding that a lost stream may have left behind, without which the clips would
        // stay invisible.
        _mix->set_deck_b_visible(true);
        if (_engine.present()) {
            _mix->set_deck_b(_engine->active_texture());
            // A disarmed lane gets its picture but its engine stays still; arming comes back
            // through here and starts it.
            if (_armed) {
                _engine_live(true);
                _play_if_idle();
                if (_sequencer.lane_b_drives()) _engine->recue();
            }
        }
    }
    _push_badge();
}

// The two orders mirror each other: processing starts before rendering and stops after it, so the
// engine is not left rendering without processing. Callers check that the engine exists.
void LaneB::_engine_live(bool on) {
    if (on) {
        _engine->set_processing(true);
        _engine->set_rendering(true);
    } else {
        _engine->set_rendering(false);
        _engine->set_processing(false);
    }
}

// Lane B's pool had no clip to start on (an empty folder at its first arming) and now has some: it starts
// where it would have started.
void LaneB::_play_if_idle() {
    int n = static_cast<int>(_engine->clips().size());
    int cur = _engine->current_index();
    // A current index outside the list counts as idle, whether it is negative or past the end of a
    // shorter list. The test for n also guards the modulo: with three clips the start is index 1,
    // with a single clip 1 % 1 gives index 0.
    if (n > 0 && (cur < 0 || cur >= n)) _engine->play_index(START_INDEX % n);
}

void LaneB::set_auto(bool on) {
    _sequencer.set_lane_auto(LaneIndex::B, on);
    // Shows the flag the sequencer now holds, not the requested value, so the toggle agrees with
    // it in either case.
    if (_auto_toggle) _auto_toggle->set_pressed_no_signal(_sequencer.lane(LaneIndex::B).auto_advance);
    settings_changed.emit();
}

void LaneB::set_bar_offset(int beats) {
    _bar_offset = std::clamp(beats, 0, 16);
    // The sequencer's lane has its own copy of the offset, and both are written together here and
    // in apply_settings so that they stay equal.
    _sequencer.lane(LaneIndex::B).bar_offset = _bar_offset;
    settings_changed.emit();
}

void LaneB::rescan_engine_b(const std::string& dir) {
    if (!_engine.present()) return;
    _engine->set_clips_dir(dir);
    // Listed off the frame, as lane A's list was; lane B plays and recues once its list is in place.
    _engine->rescan(while_alive(_alive.token(), [this] {
        // The list arrives later, so the engine, the armed state and the source are looked at
        // again: release or a change of source may have come in between. The token covers the case
        // where this object itself is gone.
        if (!_engine.present()) return;
        if (_armed && _source == LaneBSource::CLIP) _play_if_idle();
        if (_sequencer.lane_b_drives()) _engine->recue();
    }));
}

void LaneB::flash_held(const std::string& lane_tag) {
    std::string text = "HELD \u00B7 " + lane_tag;
    log_line("seq", "%s", text.c_str());
    if (SequenceStrip* strip = _views.strip()) strip->flash(text);
}

void LaneB::rearm() {
    if (!_saved_armed) return;
    set_armed(true);
    // Arming can be refused, so its result is checked first. Auto comes second because the first
    // arming is what gives the sequencer lane B's engine and model.
    if (_armed && _saved_auto) set_auto(true);
}

// ---------------------------------------------------------------------------------------------------------
// What the views and the rows show.

void LaneB::_on_lane_b_clip_changed(int index) {
    ClipGrid* grid = _views.grid();
    if (!grid || !_engine.present()) return;
    std::vector<std::string> clips = _engine->clips();
    // An index outside the clip list leaves the grid's present mark as it was and keeps the lookup
    // below within bounds.
    if (index < 0 || index >= static_cast<int>(clips.size())) return;
    grid->set_deck_active(1, _view_source.id_for_path(clips[static_cast<std::size_t>(index)]));
}

void LaneB::_push_badge() {
    if (SequenceStrip* strip = _views.strip()) strip->set_lane_b_badge(lane_b_badge(_source));
}

void LaneB::_push_src_btn() {
    if (_src_btn) _src_btn->set_text(upper_utf8(source_caption()));
}

void LaneB::_push_perf() {
    if (_perf.present()) _perf->push_lane_b();
}

std::string LaneB::source_caption() const { return std::string("B source: ") + lane_b_source_name(_source); }

void LaneB::build_arm_rows(PanelKit& kit) {
    _arm_toggle = kit.add_toggle_row("Arm lane B", _armed, [this](bool on) { set_armed(on); }).toggle;
    _src_btn = kit.add_button_row(source_caption(), [this] { cycle_source(); });
}

void LaneB::build_pattern_rows(PanelKit& kit) {
    bool on = _sequencer.lane(LaneIndex::B).auto_advance;
    _auto_toggle = kit.add_toggle_row("B pattern auto", on, [this](bool v) { set_auto(v); }).toggle;
    // The slider ends at 8 although offsets up to 16 are accepted. A saved 12 is shown as 8 but
    // stays 12 until the slider is moved. Rounding matters because the slider delivers doubles:
    // 2.9999 becomes 3, where a plain cast would give 2.
    _offset_slider = kit.add_slider_row("B bar offset", 0.0, BAR_OFFSET_UI_MAX, 1.0,
                                        std::min(_bar_offset, BAR_OFFSET_UI_MAX), " bt",
                                        [this](double v) { set_bar_offset(static_cast<int>(std::lround(v))); });
}

}  // namespace vxr
