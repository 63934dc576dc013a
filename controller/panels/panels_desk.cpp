/*
 * Connects the side panels to the desks whose work their rows trigger. The constructor subscribes
 * to the signals that move highlights and refill rows; start() first follows the clips folder's
 * label, then builds the panels; a frame call refreshes the read-outs. Building means filling one
 * SidePanelActions with callbacks and present values, then handing it to the three panel builders.
 * The callbacks hold references to the desks, so the desks must outlive the rows.
 */
#include "controller/panels/panels_desk.h"

#include "analysis/sound/global_bus.h"
#include "controller/settings/show_settings.h"
#include "core/storage.h"

namespace vxr {

PanelsDesk::PanelsDesk(const ShowServices& s, StatusLine& status, ShowSettings& settings, PanelDesks desks,
                       Optional<WarpEditorPort> warp_editor, Optional<Opener> opener)
    : _s(s),
      _status(status),
      _settings(settings),
      _d(desks),
      _warp_editor(warp_editor),
      _panels(desks.chrome.kit(), desks.deck.effects(), desks.sound.audio(), s.bus),
      _mod_rows(desks.sound.mod()),
      _track_rows(desks.tracking.tracking(), desks.outputs.osc(), status),
      _about(status, opener, s.storage.app_version()) {
    // A new effect moves the highlight in the effect list and also needs other settings rows,
    // since those are laid from the effect's own description.
    _d.deck.effects().effect_applied.connect([this](int) {
        _panels.update_fx_buttons();
        _panels.rebuild_fx_settings();
    });
    _d.deck.effects().quality_changed.connect([this](Quality) { _panels.update_quality_buttons(); });
    _d.tracking.tracking().rows_stale.connect([this] { _track_rows.sync(); });
    _d.lanes.mode_set.connect([this](SwitchMode m) { _panels.update_mode_buttons(m); });
}

void PanelsDesk::start(StartStep step) {
    if (step == StartStep::STORAGE) {
        // This brings later changes only; the label at build time is read directly in
        // _build_panels(). The signal's argument is ignored in favour of folder_label(), so both
        // paths show the same form of the name.
        _s.storage.folder_changed.connect(
            [this](const std::string&) { _panels.set_clips_folder_label(_s.storage.folder_label()); },
            _alive.token());
    } else if (step == StartStep::BUILD_PANELS) {
        _build_panels();
    }
}

void PanelsDesk::frame_calls(FrameSlot slot, std::vector<FrameCall>& out) {
    if (slot == FrameSlot::READOUTS) out.push_back(frame_call<&PanelsDesk::_refresh_readouts>(*this));
}

// The counter stands first in the condition, so it also advances while the panel is hidden. A
// panel just shown gets fresh values at the next multiple of six, at most six calls later.
void PanelsDesk::_refresh_readouts() {
    // The MODE panel's read-outs, every 6th frame while it is shown.
    if (++_frames % READOUT_FRAMES == 0 && _panels.mode_panel() && _panels.mode_panel()->is_visible()) {
        _panels.refresh_readouts(_d.deck.frame_intensity(), &_s.bus);
        _track_rows.refresh_readout();
    }
}

// The LED panel, the link and the chrome are looked up once here, so they must exist before the
// BUILD_PANELS step to get their rows.
void PanelsDesk::_build_panels() {
    // The lambdas below capture these local references by reference. That binds them to the desks
    // themselves, so the callbacks stay valid after this method returns.
    DeckDesk& deck = _d.deck;
    LanesDesk& lanes = _d.lanes;
    OutputsDesk& outputs = _d.outputs;
    PanelKit& kit = _d.chrome.kit();
    SidePanelActions pa;
    pa.rescan = [&deck] { deck.clips().rescan(); };
    pa.load_demo_clips = [&deck] { deck.clips().load_demo_clips(); };
    pa.toggle_clip_grid = [&deck] { deck.views().toggle(); };
    // The folder picker is the storage component's; without it the clips folder is the app's own.
    pa.pick_folder = [this] {
        if (_s.storage.available()) return _s.storage.pick_folder();
        _status.flash("CLIPS FOLDER PICKER NEEDS THE ANDROID BUILD");
    };
    pa.clips_folder_label = _s.storage.folder_label();
    pa.import_clips = [&deck] { deck.clips().import_clips(); };
    pa.import_pack = [&deck] { deck.clips().import_pack(); };
    pa.open_more_clips = [&deck] { deck.clips().open_more_clips(); };
    // Without the storage component the machine's own files are the way in.
    if (!_s.storage.available()) pa.toggle_local_browser = [&deck] { deck.screens().toggle_local_browser(); };
    pa.toggle_rec_browser = [&deck] { deck.screens().toggle_rec_browser(); };
    // The sources are looked up at each press, so the row is laid either way and a press without
    // them ends in a refusal.
    pa.toggle_clip_browser = [&deck, &lanes] {
        if (!deck.sources()) return lanes.refuse("CLIP SERVER");
        deck.sources()->toggle_clip_browser();
    };
    pa.toggle_drive_browser = [&deck, &lanes] {
        if (!deck.sources()) return lanes.refuse("GOOGLE DRIVE");
        deck.sources()->toggle_drive_browser();
    };
    pa.set_idle_screen = [&deck](bool on) { deck.idle().set_enabled(on); };
    pa.display_rows = [&outputs](PanelKit& k) { outputs.display().build_rows(k); };
    pa.rec_rows = [&outputs](PanelKit& k) { outputs.recording().build_rows(k); };
    pa.idle_screen = deck.idle().enabled();
    // The LED panel's and the link's rows come from their concerns; a show without one of them shows its
    // section as read and refuses, and the section reaches the file as it was read.
    LedPanel* led = outputs.led_panel();
    LinkShow* link = _d.link.link();
    if (led) pa.led_rows = [led](PanelKit& k) { led->build_rows(k); };
    if (link) pa.link_rows = [link](PanelKit& k, VBox& section) { link->build_rows(k, section); };
    // One missing output is enough to set refuse_output, yet the other keeps its real rows: the
    // LIB builder tests led_rows and link_rows first and falls back to refusing rows only for the
    // one left empty.
    if (!led || !link) {
        const SettingsRecord& r = _settings.record();
        pa.outputs = {r.ddp, r.link};
        pa.refuse_output = [&lanes](const std::string& feature) { lanes.refuse(feature); };
    }
    pa.set_mode = [&lanes](int m) { lanes.set_mode(m); };
    pa.set_lfo_sec_per_clip = [&lanes](double v) { lanes.switching().set_lfo_sec_per_clip(v); };
    pa.set_random_interval_sec = [&lanes](double v) { lanes.switching().set_random_interval_sec(v); };
    pa.lfo_sec_per_clip = lanes.switching().lfo_sec_per_clip();
    pa.random_interval_sec = lanes.switching().random_interval_sec();
    pa.mark_dirty = [this] { _settings.mark_dirty(); };
    pa.audio_switch_rows = [&lanes, &kit] { lanes.audio_switch().build_rows(kit); };
    // Rows are appended in call order, which puts the crossfader's rows between lane B's two
    // groups.
    pa.lane_b_rows = [&lanes, &kit] {
        lanes.lane_b().build_arm_rows(kit);
        lanes.crossfader().build_rows(kit);
        lanes.lane_b().build_pattern_rows(kit);
    };
    // Leaving these callbacks empty is what removes the MASK IMAGE section: the LIB builder lays
    // it only when both the browser and the fit action are set.
    if (_warp_editor.present() && _warp_editor->keeps_mask_rows()) {
        pa.toggle_mask_browser = [this] { _warp_editor->toggle_mask_browser(); };
        pa.cycle_mask_fit = [this] { _warp_editor->cycle_mask_fit(); };
        pa.set_mask_invert = [this](bool on) { _warp_editor->set_mask_invert(on); };
        pa.set_mask_opacity = [this](double v) { _warp_editor->set_mask_opacity(v); };
        pa.mask_invert = _warp_editor->mask_invert();
        pa.mask_opacity = _warp_editor->mask_opacity();
    }
    pa.build_flip_section = [&deck, &kit] { deck.flip().build_section(kit); };
    pa.mod_matrix_rows = [this](PanelKit& k) { _mod_rows.build_matrix_rows(k); };
    pa.tracking_rows = [this](PanelKit& k) { _track_rows.build(k); };
    pa.audio_speed_rows = [this](PanelKit& k) { _mod_rows.build_audio_speed_rows(k); };
    ChromeDesk& chrome_desk = _d.chrome;
    pa.set_help_mode = [&chrome_desk](bool on) { chrome_desk.help().set_help_mode(on); };
    pa.show_tour = [&chrome_desk] { chrome_desk.tour().show(0); };
    pa.about_rows = [this](PanelKit& k) { _about.build(k); };
    // Without a chrome layer no panel is built. The help toggle and the panel pointers are handed
    // on only after the builders that create them have run. The actions object dies with this
    // method, so the rows keep copies of its callbacks.
    if (ChromeLayer* chrome = chrome_desk.chrome()) {
        _panels.build_mode_panel(chrome, lanes.mode(), pa);
        chrome_desk.help().set_mode_toggle(_panels.help_mode_toggle());
        _panels.build_fx_panel(chrome, pa);
        _panels.build_params_panel(chrome, pa);
        chrome_desk.nav().set_panels(_panels.mode_panel(), _panels.fx_panel(), _panels.lib_panel());
    }
}

}  // namespace vxr
