#include "controller/show_controller.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/kit/nav_text.h"
#include "controller/kit/text_case.h"
#include "core/storage.h"
#include "native/presentation.h"
#include "platform/gfx/font.h"
#include "platform/gfx/render_target.h"
#include "platform/os/log.h"
#include "platform/scene/timers.h"
#include "platform/ui/ui_root.h"
#include "ui/j6_look.h"
#include "ui/j6_meter.h"

namespace vxr {
namespace {

std::int64_t thread_cpu_usec() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

}  // namespace

ShowController::ShowController(ShowContext context, ShowLaterParts later)
    : Node("pipeline"),
      _ctx(std::move(context)),
      _later(later),
      _status(_ctx.timers),
      _settings(_ctx.data_dir + "/" + SETTINGS_FILE_NAME),
      _help(_ctx.timers, _flags, _ctx.ui_layer, _dialogs, _status),
      _kit(_flags, [this](Control* c, const std::string& key, const std::string& kind) { _help.add(c, key, kind); }),
      _nav(_ctx.timers, _flags),
      _bar(_ctx.timers),
      _effects(_ctx.stage, _status, Vec2{OUTPUT_W, OUTPUT_H}),
      _route(_ctx.stage, _ctx.warp, _ctx.graph, _deck),
      _deck(_ctx.lane_a, _ctx.camera, _ctx.stage, _route, _status, _dialogs),
      _audio(_ctx.bus, _ctx.beat_clock, _status),
      _tempo(_ctx.beat_clock, _ctx.bus, _status, _audio),
      _flip(_ctx.beat_clock, _status, _flags),
      _switch(_ctx.lane_a, _ctx.bus, _ctx.clock, _deck),
      _panels(_kit, _effects, _audio, _ctx.bus),
      _readouts(_manual, _bar),
      _mod(_ctx.bus, _ctx.beat_clock, _effects, _ctx.stage, _ctx.lane_a, _status, _manual),
      _mod_rows(_mod),
      _clips(_ctx.storage, _ctx.lane_a, _status, _dialogs),
      _views(_ctx.timers, _ctx.views, _ctx.folders, _ctx.lane_a, _status, _dialogs, _flags, _help),
      _switching(_ctx.lane_a, _ctx.beat_clock, _deck),
      _seq(_ctx.lane_a, _ctx.beat_clock, _switching, _views, _ctx.views, _status, _dialogs, _ctx.data_dir),
      _pool(_ctx.timers, _ctx.views, _ctx.lane_a, _ctx.storage, _status, _dialogs, _views, _seq, _ctx.data_dir),
      _queue(_ctx.beat_clock, _status),
      _perf(_ctx.timers, _status, _nav, _ctx.ui_layer, _queue, _seq, _ctx.clock),
      _lane_b(_ctx.lane_b_maker, _ctx.output_world, _ctx.stage, _ctx.lane_a, _route, _status, _views, _ctx.views,
              _seq, Optional<PerfStripPort>(_perf)),
      _xfade(_lane_b, _ctx.beat_clock, _ctx.bus, _ctx.clock, _status, Optional<PerfStripPort>(_perf)),
      _screens(_ctx.lane_a, _status, _ctx.presentation, _ctx.opener,
               _ctx.storage.recordings_dir(_ctx.rec_dir_fallback.empty() ? _ctx.data_dir + "/recordings"
                                                                         : _ctx.rec_dir_fallback),
               _ctx.local_places.empty() ? desktop_places() : _ctx.local_places),
      _idle(_ctx.lane_a, _ctx.storage, _ctx.presentation, _ctx.make_idle_world),
      _display(DisplayOutputParts{_ctx.presentation, _ctx.output_world, _ctx.graph, _route, _ctx.regions, _lane_b,
                                  _ctx.warp, _ctx.output_basis, _idle, _ctx.lane_a, _status, _bar, _perf,
                                  _ctx.ui_layer, [this] { return _preview.get(); }}),
      _rec(_ctx.presentation, _ctx.bus, _display, _status, _nav, _bar, _screens.rec_dir()),
      _overlays(_screens, _views,
                [this] {
                    ClipGrid* g = _views.grid();
                    ChromeLayer* c = _chrome.get();
                    if (!g || !c || !g->is_visible()) return -1;
                    for (std::size_t i = 0; i < c->child_count(); ++i) {
                        if (c->child(i) == g) return static_cast<int>(i);
                    }
                    return -1;
                }),
      _shell(_status, _bar, _dialogs, _nav, _ctx.storage, _ctx.lane_a, _settings, _clips, _overlays, _perf),
      _tour(_dialogs),
      _soak(_ctx.timers, _ctx.host),
      _heat(_ctx.probe, _ctx.timers, _status, _dialogs, _ctx.host),
      _input(_flags),
      _track(_later.tracking, _ctx.graph, _ctx.output_world, *this, _ctx.camera, _deck, _status, _ctx.timers,
             _ctx.clock, _ctx.beat_clock, _ctx.host, _kit),
      _osc(_later.osc, _ctx.clock, _xfade, _ctx.beat_clock, _switching, _queue, _lane_b, _views, _ctx.lane_a, _status,
           _track, [this](int m) { set_mode(m); }),
      _track_rows(_track, _osc, _status),
      _settings_modules{&_effects, &_audio, &_switch, &_switching, &_deck, &_tour, &_soak, &_seq, &_perf, &_lane_b,
                        &_xfade, &_flip, &_mod, &_idle, &_display, &_rec, &_osc, &_track} {
    // The lanes, which the switching, the views, the pool, the queue and lane B read and which read them.
    _switch.set_sequencer(_seq);
    _switching.set_sequencer(_seq);
    _views.set_lanes(_seq);
    _views.set_pool(_pool);
    _pool.set_lane_b(_lane_b);
    _queue.set_sequencer(_seq);
    _seq.set_perf_strip(_perf);
    _seq.set_lane_b_deck(_lane_b);
    _perf.set_lane_b(_lane_b);
    _perf.set_crossfader(_xfade);
    // The later concerns that neighbours ask.
    if (_ctx.mask_world.present() && !_later.mask_editor.present()) {
        _mask_editor = std::make_unique<MaskEditor>(_ctx.mask_world.get(), _ctx.storage, _ctx.data_dir, _mask_editor_host());
        _later.mask_editor.fill(*_mask_editor);
    }
    if (_later.calibration.present()) _deck.set_calibration(_later.calibration.get());
    if (_later.tempo_detect.present()) _tempo.set_detector(_later.tempo_detect.get());
    if (_later.flip_picture.present()) _flip.set_picture(_later.flip_picture.get());
    _shell.set_editors(_later.calibration.present() ? &_later.calibration.get() : nullptr,
                       _later.warp_editor.present() ? &_later.warp_editor.get() : nullptr,
                       _later.mask_editor.present() ? &_later.mask_editor.get() : nullptr);
    if (_later.clip_sources.present()) {
        _sources = std::make_unique<ClipSources>(_later.clip_sources.get(), _ctx.lane_a, _status, _nav, _ctx.data_dir);
        _settings_modules.push_back(_sources.get());
        _overlays.set_sources(*_sources);
    }
    if (_later.led_panel.present()) {
        _led = std::make_unique<LedPanel>(_later.led_panel.get(), _ctx.beat_clock, _status);
        _settings_modules.push_back(_led.get());
    }
    if (_later.link.present()) {
        _link = std::make_unique<LinkShow>(_later.link.get(),
                                           LinkShowParts{_ctx.timers, _status, _bar, _ctx.beat_clock, _queue, _lane_b,
                                                         _ctx.camera, _deck, _ctx.output_world, _perf, _soak});
        _settings_modules.push_back(_link.get());
        _queue.set_link(*_link);
        _deck.set_link(*_link);
        _audio.set_link(*_link);
        _perf.set_link(*_link);
        _seq.set_link(*_link);
        _link->settings_changed.connect([this] { _settings.mark_dirty(); });
    }
    _connect_concerns();
}

// What each concern reports, to the neighbours that follow it.
void ShowController::_connect_concerns() {
    auto dirty = [this] { _settings.mark_dirty(); };
    _effects.settings_changed.connect(dirty);
    _deck.settings_changed.connect(dirty);
    _audio.settings_changed.connect(dirty);
    _tour.settings_changed.connect(dirty);
    _seq.settings_changed.connect(dirty);
    _switch.settings_changed.connect(dirty);
    _flip.settings_changed.connect(dirty);
    _switch.mic_wanted.connect([this] { _audio.want_mic(); });
    _lane_b.settings_changed.connect(dirty);
    _xfade.settings_changed.connect(dirty);
    _idle.settings_changed.connect(dirty);
    if (_led) _led->settings_changed.connect(dirty);
    _display.settings_changed.connect(dirty);
    _rec.settings_changed.connect(dirty);
    // The idle screen turned on or off: texture output shows the new picture at once.
    _idle.output_texture_changed.connect([this] {
        if (_display.texture_output_active()) _display.refresh_output_texture(true);
    });
    _lane_b.mix_made.connect([this](MixWorld& mix) {
        _route.set_mix(_lane_b);
        _deck.set_mix(_lane_b);
        _xfade.set_deck_b(mix);
    });
    _clips.list_changed.connect([this] {
        _lane_b.rescan_engine_b(_ctx.lane_a.clips_dir());
        _idle.update_idle_output();
    });
    _mod.settings_changed.connect(dirty);
    _track.settings_changed.connect(dirty);
    _osc.settings_changed.connect(dirty);
    _track.rows_stale.connect([this] { _track_rows.sync(); });
    _track.osc_event.connect([this](const std::string& address) { _osc.event(address); });
    _effects.set_crowd(_track);
    _mod.set_want_mic([this] { _audio.want_mic(); });

    _effects.effect_shown.connect([this](const std::string& v) { _nav.set_value(NavCellId::FX, v); });
    _effects.stage_resized.connect([this] { _route.refresh_output_source(); });
    _effects.effect_applied.connect([this](int) {
        _panels.update_fx_buttons();
        _panels.rebuild_fx_settings();
    });
    _effects.quality_changed.connect([this](Quality) { _panels.update_quality_buttons(); });
    _deck.source_shown.connect([this](const std::string& v) { _nav.set_value(NavCellId::SRC, v); });
    _audio.bpm_shown.connect([this](double bpm) { _nav.set_bpm(bpm); });
    _clips.no_clips.connect([this](const std::string& dir) {
        _shell.on_clip_missing(dir);
        _idle.update_idle_output();
    });
    _clips.panels_close_requested.connect([this] { _nav.close_panels(); });
    _views.panels_close_requested.connect([this] { _nav.close_panels(); });
    _views.demo_clips_requested.connect([this] { _clips.load_demo_clips(); });
    _views.pack_import_requested.connect([this] { _clips.import_pack(); });
    _views.more_clips_requested.connect([this] { _clips.open_more_clips(); });
    if (_ctx.opener.present()) _clips.set_opener(_ctx.opener.get());
    _screens.clip_imported.connect([this](const std::string& path) { _clips.on_local_clip_imported(path); });
    _screens.panels_close_requested.connect([this] { _nav.close_panels(); });
    _clips.order_due.connect([this] { _pool.load_playlist_order(); });
    _route.region_routing_changed.connect([this] { _refresh_nav_values(); });
    _settings.collect.connect([this](SettingsRecord& r) { _collect_settings(r); });
    _status.changed.connect([this] {
        if (ChromeLayer* c = _chrome.get()) c->show_status(_status.text(), _status.visible());
    });
    _input.shortcut.connect([this](ShowKey k) { _on_key(k); });
    _input.back_requested.connect([this] { _shell.on_back_requested(); });
    _input.three_finger_tap.connect([this] { _perf.toggle(); });
    // In performance mode three fingers always toggle; otherwise an open warp editor or calibration
    // wizard keeps them.
    _input.set_screen_held([this] {
        if (_perf.active()) return false;
        return (_later.warp_editor.present() && _later.warp_editor->active()) ||
               (_later.calibration.present() && _later.calibration->active());
    });
    _queue.applied_at_bar.connect([this](const SeqAction& a) {
        if (a.op == "slot") _perf.on_applied_at_bar(a.lane == "b" ? 1 : 0, a.slot);
    });
    _queue.refused.connect([this](const std::string& what) { _refuse(what.c_str()); });
    if (_sources) {
        _sources->rescanned.connect([this] {
            _pool.load_playlist_order();
            _lane_b.rescan_engine_b(_ctx.lane_a.clips_dir());
        });
        _sources->panels_close_requested.connect([this] { _nav.close_panels(); });
    }
}

void ShowController::_on_key(ShowKey key) {
    switch (key) {
        case ShowKey::CYCLE_EFFECT: _effects.cycle_effect(); break;
        case ShowKey::NEXT_CLIP: _ctx.lane_a.next_clip(); break;
        case ShowKey::PREV_CLIP: _ctx.lane_a.prev_clip(); break;
        case ShowKey::CYCLE_MODE: cycle_mode(); break;
        case ShowKey::TAP_TEMPO: _audio.tap_tempo(); break;
        case ShowKey::RESCAN: _clips.rescan(); break;
        case ShowKey::ENTER_WARP: _enter_warp(); break;
        case ShowKey::TOGGLE_PERF: _perf.toggle(); break;
    }
}

// A control whose feature is not in this build says so instead of doing nothing: on the status line, and
// on the performance strip's line while the chrome (and with it the status line) may be hidden.
void ShowController::_refuse(const char* feature) {
    const std::string text = std::string(feature) + ": NOT BUILT YET";
    _status.flash(text);
    _perf.flash(text);
}

void ShowController::_enter_warp() {
    if (!_later.warp_editor.present()) return _refuse("WARP EDITOR");
    _later.warp_editor->enter();
}

void ShowController::_enter_masks() {
    if (!_later.mask_editor.present()) return _refuse("MASK EDITOR");
    _later.mask_editor->enter();
}

MaskEditorHost ShowController::_mask_editor_host() {
    MaskEditorHost h;
    h.layer = [this]() -> Control* { return _chrome.get(); };
    h.output_to_screen = [this] {
        const ScreenTransform t = output_to_screen();
        return OutputXform{t.scale, t.offset};
    };
    h.output_size = [this] { return output_size(); };
    h.clip_list = [this] { return _ctx.lane_a.clips(); };
    h.clips_dir = [this] { return _ctx.lane_a.clips_dir(); };
    h.effect_names = [this] {
        std::vector<std::string> names;
        for (const EffectEntry& e : _effects.table()) names.push_back(e.name);
        return names;
    };
    h.opened = [this](bool open) { _on_mask_editor_open(open); };
    h.deck_chrome = [this](bool show) {
        // The warp editor's host fades the deck chrome; without it the chrome is hidden at once.
        if (!_later.warp_editor.present() || !_later.warp_editor->fade_deck_chrome(show)) _set_deck_chrome_visible(show);
    };
    h.state_changed = [this] { _refresh_nav_values(); };
    // A region's own warp, in the warp editor; back to the masks when it closes.
    h.warp_region = [this](int index) {
        if (_later.warp_editor.present() &&
            _later.warp_editor->enter_region_warp(index, [this] { if (_mask_editor) _mask_editor->return_from_warp(); }))
            return true;
        _refuse("REGION WARP");
        return false;
    };
    return h;
}

void ShowController::_on_mask_editor_open(bool open) {
    _nav.close_panels();
    _set_deck_chrome_visible(!open);
    _route.set_mask_edit_active(open);
    _route.refresh_region_routing();
    // While masks are edited the preview shows the regions' composite before effect and warp.
    if (PreviewRect* p = _preview.get()) {
        p->set_texture(open && _route.has_compositor() ? _ctx.regions.world().texture() : _ctx.output_world.texture());
    }
    _refresh_nav_values();
}

void ShowController::_set_deck_chrome_visible(bool show) {
    for (Control* c : {_nav.bar(), _bar.bar(), static_cast<Control*>(_readouts.fader()),
                       static_cast<Control*>(_readouts.meter())}) {
        if (c) c->set_visible(show);
    }
}

void ShowController::_toggle_rec() { _rec.toggle(); }

ShowController::~ShowController() {
    _dialogs.detach();
    // The interface this controller built holds handlers into it: it goes with it (when the interface
    // layer has not gone first).
    for (Control* c : {static_cast<Control*>(_chrome.get()), static_cast<Control*>(_preview.get()),
                       static_cast<Control*>(_splash.get())}) {
        if (c && c->parent()) c->parent()->remove_child(c);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Start-up. Later steps read what earlier steps set: the effect table before the settings (which clamp the
// stored effect to it), the settings before every builder, lane A's start index and handlers before the
// engine's own first scan, the builders before the deferred items of the first frame, the presentation
// probe before the display mode, lane B last.

void ShowController::start() {
    if (_started) return;
    _started = true;

    // 1. Black as the default clear colour.
    _step("clear_colour");
    _ctx.output_world.set_clear_color(BRAND_DARK);
    // 2. The interface theme.
    _step("theme");
    _apply_global_theme();
    // 3. The table of sixteen effects.
    _step("effect_table");
    _effects.build_table();
    // 4. The audio defaults into the sound analyser.
    _step("audio_defaults");
    _audio.push_defaults();
    // 5. The modulation defaults.
    _step("mod_defaults");
    _mod.build();
    // 6. The settings file; its values prime the fields the following steps read.
    _step("load_settings");
    _settings.load();
    _prime_from_settings();
    // 7. The help-hold timer, and the tour until it has been finished once.
    _step("help_timers");
    _help.start();
    if (!_tour.seen()) _ctx.timers.after(Tour::DELAY_SEC, [this] { _tour.show(0); }, _alive.token());
    // 8. Lane A's sequence, right after the settings.
    _step("load_sequence");
    _seq.load_sequence();
    // 9. The clock and sound signals.
    _step("clock_and_sound");
    _connect_clock_and_sound();
    _queue.build();
    // 10. Lane A: start index and signals, before its own deferred first scan.
    _step("lane_a");
    _connect_lane_a();
    // 11. The clip library bound to lane A (its clips_ready handler runs after ours).
    _step("bind_library");
    _pool.build();
    _ctx.host.bind_library();
    // 12. The cue target.
    _step("cue_target");
    _switching.apply_cue_target();
    // 13-14. Storage's signals and the camera's failure (the cloud drive and the recordings folder come
    // with their concerns).
    _step("storage");
    _clips.connect_storage();
    _ctx.storage.folder_changed.connect(
        [this](const std::string&) { _panels.set_clips_folder_label(_ctx.storage.folder_label()); }, _alive.token());
    _ctx.camera.camera_failed.connect([this](const std::string& r) { _deck.on_camera_failed(r); });
    // 15. The render chain, and the preview with the chrome layer over it.
    _step("render_chain");
    _render_chain();
    _build_preview();
    // 16. The builders.
    _step("builders");
    if (_later.warp_editor.present()) {
        _later.warp_editor->attach(*this);
        _later.warp_editor->build();
    }
    _ctx.regions.build_compositor(_effects.table(), _ctx.stage.input());
    _route.set_regions(_ctx.regions);
    _ctx.regions.build_mask_overlay();
    if (_later.calibration.present()) _later.calibration->build();
    if (_later.mask_editor.present()) _later.mask_editor->build();
    _heat.build();
    _build_controls();
    SidePanelActions pa;
    pa.rescan = [this] { _clips.rescan(); };
    pa.load_demo_clips = [this] { _clips.load_demo_clips(); };
    pa.toggle_clip_grid = [this] { _views.toggle(); };
    // The folder picker is the storage component's; without it the clips folder is the app's own.
    pa.pick_folder = [this] {
        if (_ctx.storage.available()) return _ctx.storage.pick_folder();
        _status.flash("CLIPS FOLDER PICKER NEEDS THE ANDROID BUILD");
    };
    pa.clips_folder_label = _ctx.storage.folder_label();
    pa.import_clips = [this] { _clips.import_clips(); };
    pa.import_pack = [this] { _clips.import_pack(); };
    pa.open_more_clips = [this] { _clips.open_more_clips(); };
    // Without the storage component the machine's own files are the way in.
    if (!_ctx.storage.available()) pa.toggle_local_browser = [this] { _screens.toggle_local_browser(); };
    pa.toggle_rec_browser = [this] { _screens.toggle_rec_browser(); };
    pa.toggle_clip_browser = [this] {
        if (!_sources) return _refuse("CLIP SERVER");
        _sources->toggle_clip_browser();
    };
    pa.toggle_drive_browser = [this] {
        if (!_sources) return _refuse("GOOGLE DRIVE");
        _sources->toggle_drive_browser();
    };
    pa.set_idle_screen = [this](bool on) { _idle.set_enabled(on); };
    pa.display_rows = [this](PanelKit& kit) { _display.build_rows(kit); };
    pa.rec_rows = [this](PanelKit& kit) { _rec.build_rows(kit); };
    pa.idle_screen = _idle.enabled();
    // The LED panel's and the link's rows come from their concerns; a show without one of them shows its
    // section as read and refuses, and the section reaches the file as it was read.
    if (_led) pa.led_rows = [this](PanelKit& kit) { _led->build_rows(kit); };
    if (_link) pa.link_rows = [this](PanelKit& kit, VBox& section) { _link->build_rows(kit, section); };
    if (!_led || !_link) {
        const SettingsRecord& r = _settings.record();
        pa.outputs = {r.ddp, r.link};
        pa.refuse_output = [this](const std::string& feature) { _refuse(feature.c_str()); };
    }
    pa.set_mode = [this](int m) { set_mode(m); };
    pa.set_lfo_sec_per_clip = [this](double v) { _switching.set_lfo_sec_per_clip(v); };
    pa.set_random_interval_sec = [this](double v) { _switching.set_random_interval_sec(v); };
    pa.lfo_sec_per_clip = _switching.lfo_sec_per_clip();
    pa.random_interval_sec = _switching.random_interval_sec();
    pa.mark_dirty = [this] { _settings.mark_dirty(); };
    pa.audio_switch_rows = [this] { _switch.build_rows(_kit); };
    pa.lane_b_rows = [this] {
        _lane_b.build_arm_rows(_kit);
        _xfade.build_rows(_kit);
        _lane_b.build_pattern_rows(_kit);
    };
    _lane_b.build();
    if (_later.warp_editor.present() && _later.warp_editor->keeps_mask_rows()) {
        pa.toggle_mask_browser = [this] { _later.warp_editor->toggle_mask_browser(); };
        pa.cycle_mask_fit = [this] { _later.warp_editor->cycle_mask_fit(); };
    }
    pa.build_flip_section = [this] { _flip.build_section(_kit); };
    pa.mod_matrix_rows = [this](PanelKit& kit) { _mod_rows.build_matrix_rows(kit); };
    pa.tracking_rows = [this](PanelKit& kit) { _track_rows.build(kit); };
    pa.audio_speed_rows = [this](PanelKit& kit) { _mod_rows.build_audio_speed_rows(kit); };
    if (_sources) _sources->build(_chrome.get(), _theme);
    pa.set_help_mode = [this](bool on) { _help.set_help_mode(on); };
    pa.show_tour = [this] { _tour.show(0); };
    if (ChromeLayer* chrome = _chrome.get()) {
        _panels.build_mode_panel(chrome, mode(), pa);
        _help.set_mode_toggle(_panels.help_mode_toggle());
        _panels.build_fx_panel(chrome, pa);
        _panels.build_params_panel(chrome, pa);
        _nav.set_panels(_panels.mode_panel(), _panels.fx_panel(), _panels.lib_panel());
        _readouts.build_intensity_fader(chrome);
        _readouts.build_meter(chrome, &_ctx.bus);
    }
    // 17. The restored effect and source take hold.
    _step("apply_effect_and_source");
    _effects.apply_effect();
    _deck.apply_source();
    // 18. The window's size.
    _step("resize");
    _on_resize();
    // 19. Deferred to the end of the start-up frame.
    _step("deferred");
    {
        _ctx.host.defer(while_alive(_alive.token(), [this] {
            if (_later.warp_editor.present()) _later.warp_editor->after_first_frame();
            if (_mask_editor) _mask_editor->after_first_frame();
            _route.refresh_region_routing();
            _refresh_nav_values();
        }));
    }
    // 20-21. The presentation component, then the display mode and the interface flip.
    _step("presentation");
    _probe_presentation();
    // 22. LED, link, OSC, tracking.
    _step("outputs");
    // The LED panel and its Life source, after the display mode and before the video link.
    if (_led) {
        if (ChromeLayer* chrome = _chrome.get()) _led->set_layer(*chrome);
        _led->build();
    }
    if (_link) _link->build();
    _osc.build();
    _track.build();
    _deck.set_tracking(_track);
    if (Optional<TrackingEngine> engine = _track.engine(); engine.present()) _mod.set_tracking(engine.get());
    // 23. The splash over everything, while the interface beneath settles.
    _step("splash");
    _build_splash();
    // 24. The first-run folder prompt.
    _step("folder_prompt");
    if (_ctx.storage.needs_setup()) {
        _ctx.timers.after(ClipsFolder::PROMPT_DELAY_SEC, [this] { _clips.prompt_clips_folder(); }, _alive.token());
    }
    // 25. The performance strip.
    _step("perf_strip");
    _perf.build();
    // 26. The soak run's timer, when the settings name one.
    _step("soak");
    _soak.arm([this] { return _soak_context(); });
    // 27. Lane B re-armed, last.
    _step("lane_b");
    if (_settings.record().seq.lane_b_armed) _lane_b.rearm();  // armed, then its auto when that was saved on too
}

void ShowController::_apply_global_theme() {
    std::shared_ptr<FontFace> face;
    if (!_ctx.font_path.empty()) {
        std::string err;
        face = FontFace::load(_ctx.font_path, &err);
        if (!face) log_line("ui", "cannot load the interface font %s: %s", _ctx.font_path.c_str(), err.c_str());
    }
    if (!face) face = Theme::load_default_face();
    _theme = make_j6_theme(face);
    _kit.set_theme(_theme);
    if (_theme) _ctx.ui_layer.set_theme(_theme);
}

void ShowController::_prime_from_settings() {
    const SettingsRecord& r = _settings.record();
    for (ShowModule* m : _settings_modules) m->apply_settings(r);
    _loaded_clip = r.deck.clip;
    _saved_clip_index = std::max(0, r.deck.clip);
}

void ShowController::_collect_settings(SettingsRecord& r) const {
    for (const ShowModule* m : _settings_modules) m->collect_settings(r);
    // Lane A's clip on air; until lane A has played one (-1, an empty pool too) the value as it was read,
    // so a close in the first second never loses the saved clip.
    int on_air = _ctx.lane_a.current_index();
    r.deck.clip = on_air >= 0 ? on_air : _loaded_clip;
}

void ShowController::set_mode(int mode) {
    const auto m = static_cast<SwitchMode>(std::clamp(mode, 0, static_cast<int>(MODE_NAMES.size()) - 1));
    // The mode, the beat grid, the LFO, lane A's count, the strip's playhead and the cue target.
    _switching.set_mode(m);
    _switch.set_mode(m);
    const char* caption = MODE_NAMES[static_cast<std::size_t>(m)];
    _nav.set_value(NavCellId::MODE, caption);
    _panels.update_mode_buttons(m);
    _settings.mark_dirty();
    _status.flash("MODE: " + upper_utf8(caption));
}

void ShowController::_connect_clock_and_sound() {
    _audio.connect_clock();
    _audio.connect_mic();
    // The bus may outlive this controller (or go first): its handlers end with the controller.
    _ctx.bus.band_beat.connect([this](int band) {
        _switch.on_band_onset(band);
        if (band == GlobalBus::BAND_LOW) _flip.trigger(FlipTrig::KICK);
        if (band == GlobalBus::BAND_HIGH) _flip.trigger(FlipTrig::HATS);
    }, _alive.token());
    _ctx.bus.beat.connect([this] { _flip.trigger(FlipTrig::ONSET); }, _alive.token());
    _ctx.beat_clock.beat.connect([this](int) { _flip.trigger(FlipTrig::GRID); }, _alive.token());
    _ctx.beat_clock.bar.connect([this](int i) { _flip.on_bar(i); }, _alive.token());
    // The beat: the lanes step, then the SEQUENTIAL cut (which stands aside while lane A's sequence
    // drives), then the crossfader. The bar-queued actions connect with their queue (right after this);
    // the link with its concern.
    _seq.build();
    _switching.build();
    _xfade.build();
}

void ShowController::_connect_lane_a() {
    DeckEngine& e = _ctx.lane_a;
    e.set_start_index(_saved_clip_index);
    e.swap_held.connect([this] {
        log_line("seq", "HELD \u00B7 A");
        if (SequenceStrip* strip = _views.strip()) strip->flash("HELD \u00B7 A");
    });
    e.clips_ready.connect([this](int n) {
        // The saved pool order and live set, before the first clip plays.
        _pool.load_playlist_order();
        _shell.on_clips_ready(n);
    });
    e.clip_changed.connect([this](const std::string& name, int i, int n) {
        _clips.on_lane_a_playing();
        _shell.on_clip_changed(name, i, n);
        _idle.update_idle_output();
        _idle.push_clip_to_hdmi(i);
    });
    e.clips_unplayable.connect([this] { _clips.on_lane_a_unplayable(); });
    e.clip_missing.connect([this](const std::string& dir) {
        _shell.on_clip_missing(dir);
        _idle.update_idle_output();
    });
    e.active_texture_changed.connect([this](std::shared_ptr<Texture> t) { _deck.on_active_texture_changed(t); });
}

void ShowController::_render_chain() {
    _ctx.output_world.set_update_mode(UpdateMode::ALWAYS);
    _ctx.stage.set_input(_ctx.lane_a.active_texture());
    _ctx.warp.fill_rect(output_size().x, output_size().y);
    _ctx.warp.set_source(_ctx.stage.texture());
    _flip.build_material();
    _effects.apply_quality();
}

void ShowController::_build_preview() {
    UiRoot* ui = &_ctx.ui_layer;
    auto* preview = ui->make<PreviewRect>();
    preview->set_texture(_ctx.output_world.texture());
    const DeckSettings& deck = _settings.record().deck;
    preview->set_cover(preview_covers(deck.display_mode, deck.mirror_fill));
    _preview = preview;
    auto* chrome = ui->make<ChromeLayer>();
    if (_theme) chrome->set_theme(_theme);
    _chrome = chrome;
    chrome->show_status(_status.text(), _status.visible());
    _dialogs.attach(*chrome);
    _tempo.set_layer(*chrome);
    _views.set_layer(*chrome, _theme);
    _screens.set_layer(*chrome, _theme);
    _perf.set_layer(*chrome, _theme);
}

void ShowController::_build_splash() {
    SplashOptions o;
    o.still = _ctx.host.splash_still();
    o.clip_path = _ctx.storage.splash_clip_path();
    if (!o.clip_path.empty()) o.clip = _ctx.host.make_splash_clip();
    _splash = _ctx.ui_layer.make<Splash>(_ctx.timers, std::move(o));
}

void ShowController::_build_controls() {
    ChromeLayer* chrome = _chrome.get();
    if (!chrome) return;
    NavActions a;
    a.prev_clip = [this] { _ctx.lane_a.prev_clip(); };
    a.next_clip = [this] { _ctx.lane_a.next_clip(); };
    a.cycle_source = [this] {
        _nav.close_panels();
        _deck.cycle_source();
    };
    a.tap_tempo = [this] { _audio.tap_tempo(); };
    a.enter_warp = [this] { _enter_warp(); };
    a.enter_masks = [this] { _enter_masks(); };
    a.enter_perf = [this] { _perf.enter(); };
    a.toggle_rec = [this] { _toggle_rec(); };
    a.prompt_bpm = [this] { _tempo.prompt_bpm(); };
    const EffectEntry* fx = _effects.current();
    _nav.build(chrome, _kit, a, MODE_NAMES[static_cast<std::size_t>(mode())], fx ? fx->name : "Off",
               source_name(_deck.source()));
    _nav.set_bpm(_ctx.beat_clock.bpm);
    _bar.build(chrome, _kit);
    _bar.set_out_present(_ctx.presentation.present());
    {
        _ctx.bus.beat.connect([this] {
            _nav.pulse_tap_dot();
            _switch.on_audio_onset();
        }, _alive.token());
        _ctx.bus.pcm_captured.connect([this](const RecorderPcmBlock& b) { _on_pcm_captured(b); }, _alive.token());
    }
}

void ShowController::_on_pcm_captured(const RecorderPcmBlock& block) { _rec.on_pcm_captured(block); }

void ShowController::_probe_presentation() {
    _display.build();
    // The display as the settings left it: the idle picture when the pool is empty.
    _idle.update_idle_output();
    _rec.update_ui();
}

void ShowController::_on_resize() {
    UiRoot* ui = &_ctx.ui_layer;
    Vec2 w = _ctx.host.screen_size();
    if (w.x <= 0 || w.y <= 0) return;
    _window = w;
    // A window narrower than the interface's minimum scales the whole interface down to fit it.
    float scale = w.x < MIN_UI_WIDTH ? w.x / MIN_UI_WIDTH : 1.0f;
    if (ui) {
        ui->set_window_size(w.x, w.y);
        ui->set_ui_scale(scale);
    }
    _ui_size = {w.x / scale, w.y / scale};
    _readouts.position(_ui_size);
}

std::shared_ptr<Texture> ShowController::output_world_texture() const { return _ctx.output_world.texture(); }

ScreenTransform ShowController::output_to_screen() const {
    PreviewRect* p = _preview.get();
    return vxr::output_to_screen(_ui_size, output_size(), p && p->cover());
}

void ShowController::_refresh_nav_values() {
    // Each cell keeps its first value until its editor (WRP) or the region compositor (MSK) exists.
    if (_later.warp_editor.present()) {
        if (std::optional<WarpNavState> w = _later.warp_editor->nav_state()) {
            _nav.set_value(NavCellId::WRP, warp_nav_text(*w));
        }
    }
    if (_route.has_compositor()) {
        int n = _ctx.regions.region_count();
        std::string state = _later.mask_editor.present() ? _later.mask_editor->nav_state() : std::string();
        _nav.set_value(NavCellId::MSK, mask_nav_text(n, state));
    }
}

// ---------------------------------------------------------------------------------------------------------
// The per-frame step. Frame-counted throttles count the frames since start; the rest is frame time.

bool ShowController::input(const InputEvent& event) {
    const bool taken = _input.on_input(event);
    _help.on_input(event);
    return taken;
}

bool ShowController::unhandled_input(const InputEvent& event) { return _input.on_unhandled(event); }

void ShowController::process(double delta_sec) {
    std::int64_t t0 = thread_cpu_usec();
    _frame_step(delta_sec);
    _step_usec += thread_cpu_usec() - t0;
}

void ShowController::_frame_step(double delta_sec) {
    ++_frames;
    {
        Vec2 w = _ctx.host.screen_size();
        if (w.x != _window.x || w.y != _window.y) _on_resize();
    }

    // 1-2. The outputs: every TEXTURE_CHECK_FRAMES-th frame the output texture's handle, and the recorder's
    // poll (once per second of frame time, inside).
    _display.frame(delta_sec);
    _rec.frame(delta_sec);
    // OSC commands take effect in the frame they arrive; the tracker's values are pulled before anything
    // reads them.
    _osc.frame(delta_sec);
    _track.frame(delta_sec);
    // The LED output's own step and the Life source's clock.
    if (_led) _led->frame(delta_sec);
    // The editors' host: the deck chrome's fade.
    if (_later.warp_editor.present()) _later.warp_editor->frame(delta_sec);
    // 3. The deck intensity.
    double intensity = deck_intensity();
    // 4. The MODE panel's read-outs, every 6th frame while it is shown.
    if (_frames % READOUT_FRAMES == 0 && _panels.mode_panel() && _panels.mode_panel()->is_visible()) {
        _panels.refresh_readouts(intensity, &_ctx.bus);
        _track_rows.refresh_readout();
    }
    // 5. The modulation targets.
    _mod.frame(delta_sec);
    // The clip sources' requests, sign-in listener and download progress.
    if (_sources) _sources->frame(delta_sec);
    // 6. "intensity" into the effect when it moved (at once after an effect change; never into Off).
    _effects.push_intensity(intensity);
    // 7. The crowd values for Crowd, HUD and HUD Rings.
    _effects.push_crowd();
    // 8. "intensity" into the regions, with their own last value.
    if (_ctx.regions.has_regions() && _route.region_intensity_due(intensity, EffectChain::INTENSITY_EPS + 1e-9)) {
        _ctx.regions.set_intensity(static_cast<float>(intensity));
    }
    // The projector guides follow the region editor.
    if (_later.mask_editor.present()) _later.mask_editor->frame(delta_sec);
    // 9. The soak run's sampler.
    _soak.frame(delta_sec);
    // 10. The frame-rate label.
    _readouts.update_fps(delta_sec, _ctx.host.fps(), _heat.capped());
    // 11. The video link: its nodes' steps and the latency stamp.
    if (_link) _link->frame(delta_sec);
    // 12. The clip switching clock.
    _switching.frame(delta_sec);
    // 13-14. The noise-floor learner and the beat flip's momentary end.
    _audio.frame(delta_sec);
    _flip.frame(delta_sec);
    // 15-16. The crossfader and lane A's playback speed.
    _xfade.frame(delta_sec);
    _lane_b.frame(delta_sec);
    _mod.drive_playback_speed();
    // 17. The sequencer strip's playheads.
    _seq.frame(delta_sec);
    // 18. The settings file, last: 1.5 s of frame time after the first unsaved change.
    _settings.process(delta_sec);
}

// ---------------------------------------------------------------------------------------------------------
// The soak run's context, in the log's order.

SoakContext ShowController::_soak_context() const {
    const SettingsRecord& r = _settings.record();
    const EffectEntry* fx = _effects.current();
    char xf[16];
    std::snprintf(xf, sizeof xf, "%.2f", std::round(_xfade.value() * 100.0) / 100.0);
    return {
        {"device", _ctx.host.device_name()},
        {"deck_mode", MODE_NAMES[static_cast<std::size_t>(mode())]},
        {"effect", fx ? fx->name : "Off"},
        {"display", display_mode_label(r.deck.display_mode, r.deck.dual_feed)},
        {"lane_b_armed", _lane_b.armed() ? "true" : "false"},
        {"lane_b_source", lane_b_source_name(_lane_b.source())},
        {"xfade", xf},
        {"xfade_mode", XFADE_MODE_NAMES[static_cast<std::size_t>(_xfade.mode())]},
        {"peer_slot", _link ? _link->slot_text(false) : "no-link"},
        {"td_slot", _link ? _link->slot_text(true) : "not-built"},
        {"tracking", _track.enabled() ? "true" : "false"},
        {"perf_mode", _perf.active() ? "true" : "false"},
    };
}

}  // namespace vxr
