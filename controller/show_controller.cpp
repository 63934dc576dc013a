#include "controller/show_controller.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/engine_adapters.h"
#include "controller/nav_text.h"
#include "controller/text_case.h"
#include "core/storage.h"
#include "engine/clip_library.h"
#include "native/presentation.h"
#include "platform/gfx/font.h"
#include "platform/gfx/render_target.h"
#include "platform/os/log.h"
#include "platform/scene/timers.h"
#include "platform/ui/ui_root.h"
#include "ui/j6_look.h"

namespace vxr {
namespace {

std::int64_t thread_cpu_usec() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

}  // namespace

ShowController::ShowController(ShowScene scene, ShowServices services, ShowHooks hooks)
    : Node("pipeline"),
      _scene(scene),
      _svc(std::move(services)),
      _hooks(std::move(hooks)),
      _status(*_svc.timers),
      _settings(_svc.data_dir + "/" + SETTINGS_FILE_NAME),
      _effects(EffectChainParts{_scene.shader_slot, &_status, [this] { _settings.mark_dirty(); },
                                [this](const std::string& v) { _nav.set_value(NavCellId::FX, v); },
                                [this] { _route.refresh_output_source(); }, [this] { return _output_px; }}),
      _route(RouteParts{_scene.shader_slot, _scene.quad_warp, _svc.graph, [this] { return _deck.source_texture(); },
                        {}}),
      _deck(DeckSourceParts{}),
      _audio(AudioInputParts{_svc.bus, _svc.beat_clock, &_status, [this] { _settings.mark_dirty(); },
                             [this](double bpm) { _nav.set_bpm(bpm); }, {}}),
      _switch(AudioSwitchParts{_scene.clip_engine, _svc.bus, [this] { return _mode; },
                               [this] { return _deck.source() == ClipSource::CAMERA; }, _hooks.seq_drives, {}}),
      _kit(_flags, {}),
      _nav(*_svc.timers, _flags),
      _bar(*_svc.timers),
      _panels(_kit, _effects),
      _readouts(_manual, _bar),
      _clips(ClipsFolderParts{}),
      _shell(ShellParts{}),
      _tour(nullptr, [this] { _settings.mark_dirty(); }),
      _soak(*_svc.timers, _svc.make_sampler),
      _heat(HeatWatchParts{_svc.probe, _svc.timers, &_status, [this]() -> DialogPort* { return _chrome.get(); },
                           _svc.max_fps, _svc.set_max_fps, _svc.defer}),
      _input(_flags),
      _help(HelpHoldParts{_svc.timers, &_flags, _scene.ui_layer, [this]() -> DialogPort* { return _chrome.get(); }}),
      _views(DeckViewsParts{}) {
    _kit.set_help([this](Control* c, const std::string& key, const std::string& kind) { _help.add(c, key, kind); });
    DeckSourceParts dp;
    dp.lane_a = _scene.clip_engine;
    dp.camera = _scene.camera_engine;
    dp.stage = _scene.shader_slot;
    dp.route = &_route;
    dp.status = &_status;
    dp.mark_dirty = [this] { _settings.mark_dirty(); };
    dp.close_panels = [this] { _nav.close_panels(); };
    dp.show_source = [this](const std::string& v) { _nav.set_value(NavCellId::SRC, v); };
    _deck = DeckSource(dp);

    ClipsFolderParts cp;
    cp.storage = _svc.storage;
    cp.lane_a = _scene.clip_engine;
    cp.status = &_status;
    cp.close_panels = [this] { _nav.close_panels(); };
    cp.show_no_clips = [this](const std::string& dir) { _shell.on_clip_missing(dir); };
    _clips = ClipsFolder(cp);

    ShellParts sp;
    sp.status = &_status;
    sp.bar = &_bar;
    sp.nav = &_nav;
    sp.storage = _svc.storage;
    sp.lane_a = _scene.clip_engine;
    sp.mark_dirty = [this] { _settings.mark_dirty(); };
    sp.flush_settings_now = [this] { return _settings.flush_now(); };
    sp.rescan = [this] { _clips.rescan(); };
    sp.overlay_back = [this] { return _views.handle_back(); };
    _shell = Shell(sp);

    DeckViewsParts vp;
    vp.timers = _svc.timers;
    vp.source = _svc.deck_view_source;
    vp.folders = _svc.folder_source;
    auto* lane_port = dynamic_cast<ClipEngineLane*>(_scene.clip_engine);
    if (!vp.source && _svc.library && _svc.thumbs && _svc.storage && lane_port) {
        _own_view_source = std::make_unique<LibraryViewSource>(*_svc.library, *_svc.thumbs, lane_port->engine(),
                                                               *_svc.storage);
        vp.source = _own_view_source.get();
    }
    if (!vp.folders && _svc.library) {
        _own_folders = std::make_unique<LibraryFolders>(*_svc.library);
        vp.folders = _own_folders.get();
    }
    vp.lane_a = _scene.clip_engine;
    vp.status = &_status;
    vp.data_dir = _svc.data_dir;
    vp.close_panels = [this] { _nav.close_panels(); };
    vp.load_demo_clips = [this] { _clips.load_demo_clips(); };
    vp.press_gate = [this] { return _flags.help_swallow; };
    vp.help = [this](Control* c, const std::string& key, const std::string& kind) { _help.add(c, key, kind); };
    vp.mark_dirty = [this] { _settings.mark_dirty(); };
    _views.parts() = vp;

    KeyShortcuts keys;
    keys.cycle_effect = [this] { _effects.cycle_effect(); };
    if (DeckEngine* lane = _scene.clip_engine) {
        keys.next_clip = [lane] { lane->next_clip(); };
        keys.prev_clip = [lane] { lane->prev_clip(); };
    }
    keys.tap_tempo = [this] { _audio.tap_tempo(); };
    keys.cycle_mode = [this] { cycle_mode(); };
    keys.rescan = [this] { _clips.rescan(); };
    _input.set_keys(keys);
    _input.on_back = [this] { _shell.on_back_requested(); };

    _effects.effect_applied.connect([this](int) {
        _panels.update_fx_buttons();
        _panels.rebuild_fx_settings();
    });
    _effects.quality_changed.connect([this](Quality) { _panels.update_quality_buttons(); });
    _settings.collect.connect([this](SettingsRecord& r) { _collect_settings(r); });
    _route.on_region_routing = [this] { _refresh_nav_values(); };
    _status.changed.connect([this] {
        if (ChromeLayer* c = _chrome.get()) c->show_status(_status.text(), _status.visible());
    });
}

ShowController::~ShowController() {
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
    if (_scene.output_world) _scene.output_world->set_clear_color(BRAND_DARK);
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
    if (_hooks.mod_init_defaults) _hooks.mod_init_defaults();
    // 6. The settings file; its values prime the fields the following steps read.
    _step("load_settings");
    _settings.load();
    _prime_from_settings();
    // 7. The help-hold timer, and the tour until it has been finished once.
    _step("help_timers");
    _help.start();
    if (!_tour.seen()) _svc.timers->after(Tour::DELAY_SEC, [this] { _tour.show(0); }, _alive);
    // 8. Lane A's sequence.
    _step("load_sequence");
    _views.load_sequence();
    if (_hooks.load_sequence) _hooks.load_sequence();
    // 9. The clock and sound signals.
    _step("clock_and_sound");
    _connect_clock_and_sound();
    // 10. Lane A: start index and signals, before its own deferred first scan.
    _step("lane_a");
    _connect_lane_a();
    // 11. The clip library bound to lane A (its clips_ready handler runs after ours).
    _step("bind_library");
    if (_svc.bind_library && _scene.clip_engine) _svc.bind_library(*_scene.clip_engine);
    // 12. The cue target.
    _step("cue_target");
    if (_hooks.apply_cue_target) _hooks.apply_cue_target();
    // 13-14. Storage's signals and the camera's failure (the cloud drive and the recordings folder come
    // with their concerns).
    _step("storage");
    _clips.connect_storage();
    if (_scene.camera_engine) {
        _scene.camera_engine->camera_failed.connect([this](const std::string& r) { _deck.on_camera_failed(r); });
    }
    // 15. The render chain, and the preview with the chrome layer over it.
    _step("render_chain");
    _render_chain();
    _build_preview();
    // 16. The builders.
    _step("builders");
    if (_hooks.build_warp_editor) _hooks.build_warp_editor();
    if (_hooks.build_region_compositor) _hooks.build_region_compositor();
    if (_hooks.build_mask_overlay) _hooks.build_mask_overlay();
    if (_hooks.build_calibration) _hooks.build_calibration();
    if (_hooks.build_heat_watch) _hooks.build_heat_watch();
    _heat.build();
    _build_controls();
    SidePanelActions pa;
    pa.rescan = [this] { _clips.rescan(); };
    pa.load_demo_clips = [this] { _clips.load_demo_clips(); };
    pa.toggle_clip_grid = [this] { _views.toggle(); };
    pa.set_mode = [this](int m) { set_mode(m); };
    pa.audio = &_audio;
    pa.bus = _svc.bus;
    pa.mark_dirty = [this] { _settings.mark_dirty(); };
    if (ChromeLayer* chrome = _chrome.get()) {
        _panels.build_mode_panel(chrome, _mode, pa);
        _panels.build_fx_panel(chrome, pa);
        _panels.build_params_panel(chrome, pa);
        _nav.set_panels(_panels.mode_panel(), _panels.fx_panel(), _panels.lib_panel());
        _readouts.build_intensity_fader(chrome);
        _readouts.build_meter(chrome, _svc.bus);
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
    if (_svc.defer) {
        std::weak_ptr<int> alive = _alive;
        _svc.defer([this, alive] {
            if (alive.expired()) return;
            if (_hooks.after_first_frame) _hooks.after_first_frame();
            _route.refresh_region_routing();
            _refresh_nav_values();
        });
    }
    // 20-21. The presentation component (display mode and interface flip come with the display concern).
    _step("presentation");
    _probe_presentation();
    // 22. LED, link, OSC, tracking.
    _step("outputs");
    if (_hooks.build_outputs) _hooks.build_outputs();
    // 23. The splash over everything, while the interface beneath settles.
    _step("splash");
    _build_splash();
    // 24. The first-run folder prompt.
    _step("folder_prompt");
    if (_svc.storage && _svc.storage->needs_setup()) {
        _svc.timers->after(ClipsFolder::PROMPT_DELAY_SEC, [this] { _clips.prompt_clips_folder(); }, _alive);
    }
    // 25. The performance strip.
    _step("perf_strip");
    if (_hooks.build_perf_strip) _hooks.build_perf_strip();
    // 26. The soak run's timer, when the settings name one.
    _step("soak");
    _soak.arm([this] { return _soak_context(); });
    // 27. Lane B re-armed, last.
    _step("lane_b");
    if (_hooks.rearm_lane_b && _settings.record().seq.lane_b_armed) _hooks.rearm_lane_b();
}

void ShowController::_apply_global_theme() {
    std::shared_ptr<FontFace> face;
    if (!_svc.font_path.empty()) {
        std::string err;
        face = FontFace::load(_svc.font_path, &err);
        if (!face) log_line("ui", "cannot load the interface font %s: %s", _svc.font_path.c_str(), err.c_str());
    }
    if (!face) face = Theme::load_default_face();
    _theme = make_j6_theme(face);
    _kit.set_theme(_theme);
    if (_scene.ui_layer && _theme) _scene.ui_layer->set_theme(_theme);
}

void ShowController::_prime_from_settings() {
    const SettingsRecord& r = _settings.record();
    _effects.read_settings(r);
    _audio.read_settings(r);
    _switch.read_settings(r);
    _deck.restore(source_from_int(r.deck.source));
    _saved_clip_index = std::max(0, r.deck.clip);
    _mode = static_cast<SwitchMode>(std::clamp(r.deck.mode, 0, 3));
    _tour.set_seen(r.help.tour_seen);
    _soak.read_settings(r.perf);
    _views.set_beats_per_slot(r.seq.lane_a_bps);
}

void ShowController::_collect_settings(SettingsRecord& r) const {
    _effects.write_settings(r);
    _audio.write_settings(r);
    r.deck.source = static_cast<int>(_deck.source());
    r.deck.mode = static_cast<int>(_mode);
    // Deck A's current index, -1 while no clip plays.
    r.deck.clip = _scene.clip_engine ? _scene.clip_engine->current_index() : _saved_clip_index;
    r.help.tour_seen = _tour.seen();
    r.seq.lane_a_bps = _views.beats_per_slot();
}

void ShowController::set_mode(int mode) {
    _mode = static_cast<SwitchMode>(std::clamp(mode, 0, static_cast<int>(MODE_NAMES.size()) - 1));
    // The next beat, and with it the next SEQUENTIAL cut, comes one full beat from now.
    if (_svc.beat_clock) _svc.beat_clock->reset_grid();
    const char* caption = MODE_NAMES[static_cast<std::size_t>(_mode)];
    _nav.set_value(NavCellId::MODE, caption);
    _panels.update_mode_buttons(_mode);
    if (_hooks.apply_cue_target) _hooks.apply_cue_target();
    _settings.mark_dirty();
    _status.flash("MODE: " + upper_utf8(caption));
}

void ShowController::_connect_clock_and_sound() {
    _audio.connect_clock();
    // The bus may outlive this controller (or go first): its handlers check that the controller is alive.
    std::weak_ptr<int> alive = _alive;
    if (_svc.bus) {
        _svc.bus->band_beat.connect([this, alive](int band) {
            if (!alive.expired()) _switch.on_band_onset(band);
        });
    }
    // The beat-driven concerns (switching, sequencer, crossfader, flip, link) connect with their concerns.
}

void ShowController::_connect_lane_a() {
    DeckEngine* e = _scene.clip_engine;
    if (!e) return;
    e->set_start_index(_saved_clip_index);
    e->swap_held.connect([this] {
        log_line("seq", "HELD \u00B7 A");
        if (SequenceStrip* strip = _views.strip()) strip->flash("HELD \u00B7 A");
    });
    e->clips_ready.connect([this](int n) { _shell.on_clips_ready(n); });
    e->clip_changed.connect([this](const std::string& name, int i, int n) { _shell.on_clip_changed(name, i, n); });
    e->clip_missing.connect([this](const std::string& dir) { _shell.on_clip_missing(dir); });
    e->active_texture_changed.connect([this](std::shared_ptr<Texture> t) { _deck.on_active_texture_changed(t); });
}

void ShowController::_render_chain() {
    if (_scene.output_world) _scene.output_world->set_update_mode(UpdateMode::ALWAYS);
    if (_scene.shader_slot && _scene.clip_engine) _scene.shader_slot->set_input(_scene.clip_engine->active_texture());
    if (_scene.quad_warp) {
        _scene.quad_warp->fill_rect(_output_px.x, _output_px.y);
        if (_scene.shader_slot) _scene.quad_warp->set_source(_scene.shader_slot->texture());
    }
    _effects.apply_quality();
}

void ShowController::_build_preview() {
    UiRoot* ui = _scene.ui_layer;
    if (!ui) return;
    auto* preview = ui->make<PreviewRect>();
    if (_scene.output_world) preview->set_texture(_scene.output_world->texture());
    const DeckSettings& deck = _settings.record().deck;
    preview->set_cover(preview_covers(deck.display_mode, deck.mirror_fill));
    _preview = preview;
    auto* chrome = ui->make<ChromeLayer>();
    if (_theme) chrome->set_theme(_theme);
    _chrome = chrome;
    chrome->show_status(_status.text(), _status.visible());
    _deck.set_dialogs(chrome);
    _clips.set_dialogs(chrome);
    _shell.parts().dialogs = chrome;
    _tour.set_dialogs(chrome);
    _views.parts().layer = chrome;
    _views.parts().theme = _theme;
    _views.parts().dialogs = chrome;
}

void ShowController::_build_splash() {
    UiRoot* ui = _scene.ui_layer;
    if (!ui || !_svc.timers) return;
    SplashOptions o;
    if (_svc.splash_still) o.still = _svc.splash_still();
    if (_svc.storage) o.clip_path = _svc.storage->splash_clip_path();
    if (!o.clip_path.empty() && _svc.make_splash_clip) o.clip = _svc.make_splash_clip();
    _splash = ui->make<Splash>(*_svc.timers, std::move(o));
}

void ShowController::_build_controls() {
    ChromeLayer* chrome = _chrome.get();
    if (!chrome) return;
    NavActions a;
    if (DeckEngine* e = _scene.clip_engine) {
        a.prev_clip = [e] { e->prev_clip(); };
        a.next_clip = [e] { e->next_clip(); };
    }
    a.cycle_source = [this] { _deck.cycle_source(); };
    a.tap_tempo = [this] { _audio.tap_tempo(); };
    const EffectEntry* fx = _effects.current();
    _nav.build(chrome, _kit, a, MODE_NAMES[static_cast<std::size_t>(_mode)], fx ? fx->name : "Off",
               source_name(_deck.source()));
    if (_svc.beat_clock) _nav.set_bpm(_svc.beat_clock->bpm);
    _bar.build(chrome, _kit);
    _bar.set_out_present(_svc.presentation != nullptr);
    if (_svc.bus) {
        std::weak_ptr<int> alive = _alive;
        _svc.bus->beat.connect([this, alive] {
            if (alive.expired()) return;
            _nav.pulse_tap_dot();
            _switch.on_audio_onset();
        });
        _svc.bus->pcm_captured.connect([this, alive](const RecorderPcmBlock& b) {
            if (!alive.expired()) _on_pcm_captured(b);
        });
    }
}

void ShowController::_on_pcm_captured(const RecorderPcmBlock& block) {
    if (!_svc.presentation || !_hooks.rec_running || !_hooks.rec_running()) return;
    _svc.presentation->pushRecorderAudio(PresentationPcm{block.pcm, block.frames, block.pad_frames});
}

void ShowController::_probe_presentation() {
    if (_svc.presentation) {
        log_line("hdmi", "plugin ready: %s", _svc.presentation->getDisplayInfo().c_str());
    } else {
        log_line("hdmi", "plugin not present (desktop/editor build)");
    }
    _bar.set_out_present(_svc.presentation != nullptr);
}

void ShowController::_on_resize() {
    UiRoot* ui = _scene.ui_layer;
    Vec2 w = _svc.screen_size ? _svc.screen_size() : Vec2{1280, 720};
    if (w.x <= 0 || w.y <= 0) return;
    _window = w;
    // A window narrower than the navigation bar's minimum scales the whole interface down to fit it.
    float scale = w.x < MIN_UI_WIDTH ? w.x / MIN_UI_WIDTH : 1.0f;
    if (ui) {
        ui->set_window_size(w.x, w.y);
        ui->set_ui_scale(scale);
    }
    _ui_size = {w.x / scale, w.y / scale};
    _readouts.position(_ui_size);
}

ScreenTransform ShowController::output_to_screen() const {
    PreviewRect* p = _preview.get();
    return vxr::output_to_screen(_ui_size, _output_px, p && p->cover());
}

void ShowController::_refresh_nav_values() {
    // Each cell keeps its first value until its editor (WRP) or the region compositor (MSK) exists.
    if (_hooks.warp_nav) {
        if (std::optional<WarpNavState> w = _hooks.warp_nav()) _nav.set_value(NavCellId::WRP, warp_nav_text(*w));
    }
    if (_route.has_compositor()) {
        int n = _hooks.region_count ? _hooks.region_count() : 0;
        std::string state = _hooks.region_nav_state ? _hooks.region_nav_state() : std::string();
        _nav.set_value(NavCellId::MSK, mask_nav_text(n, state));
    }
}

// ---------------------------------------------------------------------------------------------------------
// The per-frame step. Frame-counted throttles count the frames since start; the rest is frame time.

double ShowController::deck_intensity() const {
    if (_manual.override) return _manual.value;
    double level = _svc.bus ? _svc.bus->level : 0.0;
    return AUDIO_BASE + level * AUDIO_AMOUNT;
}

bool ShowController::input(const InputEvent& event) {
    _input.on_input(event);
    _help.on_input(event);
    return false;
}

bool ShowController::unhandled_input(const InputEvent& event) { return _input.on_unhandled(event); }

void ShowController::process(double delta_sec) {
    std::int64_t t0 = thread_cpu_usec();
    _frame_step(delta_sec);
    _step_usec += thread_cpu_usec() - t0;
}

void ShowController::_frame_step(double delta_sec) {
    ++_frames;
    if (_svc.screen_size) {
        Vec2 w = _svc.screen_size();
        if (w.x != _window.x || w.y != _window.y) _on_resize();
    }

    // 1. Every 15th frame, while texture output or recording runs: the output texture's handle.
    if (_frames % TEXTURE_CHECK_FRAMES == 0 && _hooks.refresh_output_texture) _hooks.refresh_output_texture();
    // 2. The recorder's poll (once per second of frame time, inside).
    if (_hooks.rec_poll) _hooks.rec_poll(delta_sec);
    // 3. The deck intensity.
    double intensity = deck_intensity();
    // 4. The MODE panel's read-outs, every 6th frame while it is shown.
    if (_frames % READOUT_FRAMES == 0 && _panels.mode_panel() && _panels.mode_panel()->is_visible()) {
        _panels.refresh_readouts(intensity, _svc.bus);
    }
    // 5. The modulation targets.
    if (_hooks.apply_mod_targets) _hooks.apply_mod_targets();
    // 6. "intensity" into the effect when it moved (at once after an effect change; never into Off).
    _effects.push_intensity(intensity);
    // 7. The crowd values for Crowd, HUD and HUD Rings.
    _effects.push_crowd();
    // 8. "intensity" into the regions, with their own last value.
    if (_hooks.regions_present && _hooks.set_region_intensity && _hooks.regions_present()) {
        float last = _route.last_region_intensity;
        if (last < 0.0f || std::fabs(intensity - last) > EffectChain::INTENSITY_EPS + 1e-9) {
            _hooks.set_region_intensity(static_cast<float>(intensity));
            _route.last_region_intensity = static_cast<float>(intensity);
        }
    }
    // 9. The soak run's sampler.
    _soak.frame();
    // 10. The frame-rate label.
    _readouts.update_fps(delta_sec, _svc.fps ? _svc.fps() : 0.0, _heat.capped());
    // 11. The video link's latency stamp comes with the link.
    // 12-17. Clip switching clock, learn floor, beat flip, crossfader, playback speed, sequencer playheads.
    if (_hooks.advance_clock) _hooks.advance_clock(delta_sec);
    if (_hooks.tick_learn_floor) _hooks.tick_learn_floor(delta_sec);
    if (_hooks.tick_flip) _hooks.tick_flip(delta_sec);
    if (_hooks.tick_xfade) _hooks.tick_xfade(delta_sec);
    if (_hooks.drive_playback_speed) _hooks.drive_playback_speed();
    if (_hooks.update_seq_playhead) _hooks.update_seq_playhead();
    // 18. The settings file, last: 1.5 s of frame time after the first unsaved change.
    _settings.process(delta_sec);
}

// ---------------------------------------------------------------------------------------------------------
// The soak run's context, in the log's order.

SoakContext ShowController::_soak_context() const {
    const SettingsRecord& r = _settings.record();
    const EffectEntry* fx = _effects.current();
    char xf[16];
    std::snprintf(xf, sizeof xf, "%.2f", std::round(r.seq.xfade * 100.0) / 100.0);
    static constexpr const char* XFADE_MODES[4] = {"MANUAL", "BEAT", "AUDIO", "LFO"};
    return {
        {"device", _svc.device_name ? _svc.device_name() : "desktop"},
        {"deck_mode", MODE_NAMES[static_cast<std::size_t>(_mode)]},
        {"effect", fx ? fx->name : "Off"},
        {"display", display_mode_label(r.deck.display_mode, r.deck.dual_feed)},
        {"lane_b_armed", "false"},  // lane B is armed by its own concern; none yet
        {"lane_b_source", "CLIPS"},
        {"xfade", xf},
        {"xfade_mode", XFADE_MODES[std::clamp(r.seq.xfade_mode, 0, 3)]},
        {"peer_slot", "no-link"},
        {"td_slot", "not-built"},
        {"tracking", "false"},
        {"perf_mode", "false"},
    };
}

}  // namespace vxr
