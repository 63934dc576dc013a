#include "controller/show_controller.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/nav_text.h"
#include "controller/text_case.h"
#include "core/config_file.h"
#include "core/storage.h"
#include "native/presentation.h"
#include "platform/gfx/render_target.h"
#include "platform/os/log.h"
#include "platform/scene/timers.h"

namespace vxr {
namespace {

constexpr double AUDIO_BASE = 0.15;
constexpr double AUDIO_AMOUNT = 1.6;

std::string fmt(const char* f, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, f, args...);
    return buf;
}

std::string bar8(double v) {
    int n = static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 8.0));
    return std::string(static_cast<std::size_t>(n), '#') + std::string(static_cast<std::size_t>(8 - n), '.');
}

}  // namespace

std::string soak_run_name(const std::string& raw) {
    std::string out;
    for (char c : raw) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (ok) out += c;
        if (out.size() >= 40) break;
    }
    return out.empty() ? "run" : out;
}

ShowController::ShowController(ShowScene scene, ShowServices services, ShowHooks hooks)
    : Node("pipeline"),
      _scene(scene),
      _svc(std::move(services)),
      _hooks(std::move(hooks)),
      _status(*_svc.timers),
      _flush([this] { _save_settings(); }),
      _route(RouteParts{_scene.shader_slot, _scene.quad_warp, _svc.graph, [this] { return _deck.source_texture(); },
                        {}}),
      _deck(DeckSourceParts{}),
      _effects(EffectChoiceParts{}),
      _kit(_flags, {}),
      _nav(*_svc.timers, _flags) {
    _settings_path = _svc.data_dir + "/" + SETTINGS_FILE;
    DeckSourceParts dp;
    dp.lane_a = _scene.clip_engine;
    dp.camera = _scene.camera_engine;
    dp.stage = _scene.shader_slot;
    dp.route = &_route;
    dp.status = &_status;
    dp.mark_dirty = [this] { mark_dirty(); };
    dp.close_panels = [this] { _nav.close_panels(); };
    dp.show_source = [this](const std::string& v) { _nav.set_value(NavCellId::SRC, v); };
    _deck = DeckSource(dp);
    EffectChoiceParts ep;
    ep.stage = _scene.shader_slot;
    ep.status = &_status;
    ep.mark_dirty = [this] { mark_dirty(); };
    ep.show_effect = [this](const std::string& v) {
        _nav.set_value(NavCellId::FX, v);
        for (std::size_t i = 0; _fx_panel && i < _fx_rows.size(); ++i)
            _fx_panel->rows()[static_cast<std::size_t>(_fx_rows[i])].active = static_cast<int>(i) == _effects.index();
    };
    _effects = EffectChoice(ep);
}

ShowController::~ShowController() = default;

// ---------------------------------------------------------------------------------------------------------
// Start-up. Later steps read what earlier steps set: the effect table before the settings (which clamp the
// stored effect to it), the settings before every builder, lane A's start index and handlers before the
// engine's own first scan, the builders before the deferred items of the first frame.

void ShowController::start() {
    if (_started) return;
    _started = true;

    // 1-2. Black as the default clear colour; the interface theme.
    if (_scene.output_world) _scene.output_world->set_clear_color(BRAND_DARK);
    _step("theme");
    if (!_svc.font_path.empty()) _theme.load(_svc.font_path);

    // 3. The effect table.
    _step("effect_table");
    if (_svc.effect_table) _effects.set_table(_svc.effect_table());

    // 4. Audio defaults into the sound analyser.
    _step("audio_defaults");
    if (_svc.bus) {
        _svc.bus->gain = 8.0;
        _svc.bus->beat_min_level = 0.15;
        _svc.bus->beat_threshold = 1.45;
    }

    // 5. Modulation defaults.
    _step("mod_defaults");
    if (_hooks.mod_init_defaults) _hooks.mod_init_defaults();

    // 6. The settings file.
    _step("load_settings");
    _load_settings();

    // 7. The tour, until it has been finished once.
    _step("help_timers");
    if (!_tour_seen) {
        std::weak_ptr<int> alive = _alive;
        _svc.timers->after(TOUR_DELAY_SEC, [this, alive] {
            if (!alive.expired()) log_line("help", "tour card 1 due");
        }, _alive);
    }

    // 8. Lane A's sequence.
    _step("load_sequence");
    if (_hooks.load_sequence) _hooks.load_sequence();

    // 9. Clock and sound signals.
    _step("clock_and_sound");
    _connect_clock_and_sound();

    // 10. Lane A: start index and signals, before its own deferred first scan.
    _step("lane_a");
    _connect_lane_a();

    // 11. The clip library bound to lane A.
    _step("bind_library");
    if (_svc.bind_library && _scene.clip_engine) _svc.bind_library(*_scene.clip_engine);

    // 12. The cue target.
    _step("cue_target");
    if (_hooks.apply_cue_target) _hooks.apply_cue_target();

    // 13-14. Storage's signals.
    _step("storage");
    _connect_storage();
    _connect_camera();

    // 15. The render chain.
    _step("render_chain");
    _render_chain();

    // 16. The builders.
    _step("builders");
    if (_hooks.build_warp_editor) _hooks.build_warp_editor();
    if (_hooks.build_region_compositor) _hooks.build_region_compositor();
    if (_hooks.build_mask_overlay) _hooks.build_mask_overlay();
    if (_hooks.build_calibration) _hooks.build_calibration();
    _build_mode_panel();
    _build_fx_panel();
    _build_params_panel();
    _build_controls();

    // 17. The restored effect and source take hold.
    _step("apply_effect_and_source");
    _effects.apply_effect(true);
    _deck.apply_source();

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

    // 20-21. The presentation component.
    _step("presentation");
    _probe_presentation();

    // 22. Outputs: LED, link, OSC, tracking.
    _step("outputs");
    if (_hooks.build_outputs) _hooks.build_outputs();

    // 24. First-run folder prompt.
    if (_svc.storage && _svc.storage->needs_setup()) {
        _svc.timers->after(FOLDER_PROMPT_SEC, [this] { _status.hold("CHOOSE YOUR CLIPS FOLDER"); }, _alive);
    }

    // 26. The soak run.
    _step("soak");
    if (!_s4_run.empty()) {
        log_line("s4", "run '%s' armed \u2014 starts in %.0f s, lasts %.0f s", _s4_run.c_str(), _s4_delay, _s4_secs);
        _svc.timers->after(_s4_delay, [this] { _start_s4(); }, _alive);
    }
}

void ShowController::_connect_clock_and_sound() {
    if (_svc.beat_clock) {
        _svc.beat_clock->bpm_changed.connect([this](double bpm) {
            _nav.set_bpm(bpm);
            mark_dirty();
        });
        _nav.set_bpm(_svc.beat_clock->bpm);
    }
}

void ShowController::_connect_lane_a() {
    DeckEngine* e = _scene.clip_engine;
    if (!e) return;
    e->set_start_index(_saved_clip_index);
    e->swap_held.connect([] { log_line("seq", "HELD \u00B7 A"); });
    e->clips_ready.connect([this](int n) { _on_clips_ready(n); });
    e->clip_changed.connect([this](const std::string& name, int i, int n) { _on_clip_changed(name, i, n); });
    e->clip_missing.connect([this](const std::string& dir) { _on_clip_missing(dir); });
    e->active_texture_changed.connect([this](std::shared_ptr<Texture> t) { _deck.on_active_texture_changed(t); });
}

void ShowController::_connect_storage() {
    Storage* s = _svc.storage;
    if (!s) return;
    s->folder_changed.connect([this](const std::string& dir) { _on_storage_folder_changed(dir); });
    s->folder_pick_cancelled.connect([this] { _status.flash("NO FOLDER CHOSEN"); });
    s->import_progress.connect([this](const std::string& name, int i, int n) {
        _status.flash(fmt("IMPORTING %d/%d \u2014 %s", i, n, upper_utf8(name).c_str()));
    });
    s->import_failed.connect([this](const std::string& reason) {
        _status.flash("IMPORT FAILED \u2014 " + upper_utf8(reason));
    });
    s->import_done.connect([this](const std::vector<std::string>& names) {
        if (names.empty()) {
            _status.flash("NOTHING IMPORTED");
            return;
        }
        if (_scene.clip_engine) _scene.clip_engine->scan();
        _play_first_when_needed(false);
        _status.flash(names.size() == 1 ? "IMPORTED \u2014 " + names[0] : fmt("IMPORTED \u2014 %d CLIPS", (int)names.size()));
    });
    s->demo_clips_done.connect([this](int copied, int skipped) { _on_demo_clips_done(copied, skipped); });
}

void ShowController::_connect_camera() {
    if (_scene.camera_engine) {
        _scene.camera_engine->camera_failed.connect([this](const std::string& r) { _deck.on_camera_failed(r); });
    }
}

void ShowController::_render_chain() {
    if (_scene.output_world) _scene.output_world->set_update_mode(UpdateMode::ALWAYS);
    if (_scene.shader_slot && _scene.clip_engine) _scene.shader_slot->set_input(_scene.clip_engine->active_texture());
    if (_scene.quad_warp) {
        _scene.quad_warp->fill_rect(static_cast<float>(OUTPUT_W), static_cast<float>(OUTPUT_H));
        if (_scene.shader_slot) _scene.quad_warp->set_source(_scene.shader_slot->texture());
    }
    apply_quality();
    // The preview and the chrome layer over it.
    if (!_scene.ui_layer) _scene.ui_layer = make_child<Node>("ui_layer");
    if (_scene.ui_layer) {
        _chrome = _scene.ui_layer->make_child<ChromeLayer>(_theme, _nav, _bar, _kit, _status);
        _chrome->on_back = [this] { on_back_requested(); };
        _chrome->on_key = [this](const InputEvent& e) { on_key(e); };
        if (_svc.screen_size) _chrome->set_screen_size(_svc.screen_size());
    }
    _deck.set_dialogs(_chrome);
}

void ShowController::_build_mode_panel() {
    _mode_panel = &_kit.make_panel("MODE");
    _kit.add_collapsible("SWITCH MODE", true);
    for (int i = 0; i < static_cast<int>(MODE_NAMES.size()); ++i) {
        int row = _kit.add_button_row(MODE_NAMES[static_cast<std::size_t>(i)], nullptr);
        _mode_panel->rows()[static_cast<std::size_t>(row)].active = i == static_cast<int>(_mode);
    }
    _kit.add_collapsible("MOD MATRIX", false);
    _row_intensity_out = _kit.add_readout_row("Intensity out");
    _row_sources = _kit.add_readout_row("Sources");
    if (_hooks.build_mode_sections) _hooks.build_mode_sections();
}

void ShowController::_build_fx_panel() {
    _fx_panel = &_kit.make_panel("FX");
    _kit.add_collapsible("EFFECT", true);
    _fx_rows.clear();
    for (int i = 0; i < _effects.count(); ++i) {
        const auto& fx = _effects.table()[static_cast<std::size_t>(i)];
        _fx_rows.push_back(_kit.add_button_row(fx.name, [this, i] { _effects.set_effect(i); }));
    }
    _kit.add_collapsible("EFFECT SETTINGS", false);
    _kit.add_button_row("Quality: Full", [this] { set_quality(Quality::FULL); });
    _kit.add_button_row("Quality: Half", [this] { set_quality(Quality::HALF); });
    _kit.add_button_row("Quality: Fast", [this] { set_quality(Quality::FAST); });
    if (_hooks.build_fx_sections) _hooks.build_fx_sections();
}

void ShowController::_build_params_panel() {
    _lib_panel = &_kit.make_panel("LIB");
    _kit.add_collapsible("SOURCES & LIBRARY", true);
    _kit.add_button_row("Rescan clips", [this] { rescan(); });
    _kit.add_button_row("Load demo clips", [this] {
        if (!_svc.storage) return;
        _nav.close_panels();
        _status.flash("LOADING DEMO CLIPS INTO " + upper_utf8(_svc.storage->folder_label()) + "\u2026");
        _svc.storage->load_demo_clips();
    });
    if (_hooks.build_lib_sections) _hooks.build_lib_sections();
}

void ShowController::_build_controls() {
    NavActions a;
    DeckEngine* e = _scene.clip_engine;
    if (e) {
        a.prev_clip = [e] { e->prev_clip(); };
        a.next_clip = [e] { e->next_clip(); };
    }
    a.cycle_source = [this] { _deck.cycle_source(); };
    a.tap_tempo = [this] { tap_tempo(); };
    const EffectSpec* fx = _effects.current();
    _nav.build(a, MODE_NAMES[static_cast<std::size_t>(_mode)], fx ? fx->name : "Off", source_name(_deck.source()),
               _mode_panel, _fx_panel, _lib_panel, {});
    if (_svc.bus) _svc.bus->beat.connect([this] { _nav.pulse_tap_dot(); });
    _bar.out_green = _svc.presentation != nullptr;
}

void ShowController::_probe_presentation() {
    if (_svc.presentation) {
        log_line("hdmi", "plugin ready: %s", _svc.presentation->getDisplayInfo().c_str());
    } else {
        log_line("hdmi", "plugin not present (desktop/editor build)");
    }
    _bar.out_green = _svc.presentation != nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Settings: read once before any builder; written by load, set, save so keys this build does not write
// survive. A file that does not parse is kept beside it as .bad by the config reader and every value keeps
// its default.

void ShowController::_load_settings() {
    SectionedConfigFile f;
    ConfigLoadResult r = f.load(_settings_path);
    if (!r.ok() && r.status != ConfigLoadStatus::MISSING) {
        log_line("settings", "cannot read %s (%s); defaults kept", _settings_path.c_str(), r.reason.c_str());
    }
    _effects.restore(f.get_int("deck", "effect", _effects.index()));
    _saved_clip_index = static_cast<int>(std::max<long long>(0, f.get_int("deck", "clip", _saved_clip_index)));
    _deck.restore(source_from_int(f.get_int("deck", "source", static_cast<int>(_deck.source()))));
    _quality = quality_from_int(f.get_int("deck", "quality", static_cast<int>(_quality)));
    long long mode = std::clamp<long long>(f.get_int("deck", "mode", 0), 0, 3);
    _mode = static_cast<SwitchMode>(mode);
    if (_svc.beat_clock) _svc.beat_clock->set_bpm(f.get_real("deck", "bpm", _svc.beat_clock->bpm));
    _tour_seen = f.get_bool("help", "tour_seen", _tour_seen);
    _s4_run = f.get_text("perf", "s4_run", "");
    if (!_s4_run.empty()) _s4_run = soak_run_name(_s4_run);
    _s4_secs = std::clamp(f.get_real("perf", "s4_secs", 600.0), 10.0, 3600.0);
    _s4_delay = std::clamp(f.get_real("perf", "s4_delay", 20.0), 0.0, 600.0);
    if (_hooks.read_settings) _hooks.read_settings(f);
    log_line("settings", "restored mode=%s bpm=%.0f fx=%d clip=%d aswitch=%s display=%s uiflip=%s",
             MODE_NAMES[static_cast<std::size_t>(_mode)], _svc.beat_clock ? _svc.beat_clock->bpm : 120.0,
             _effects.index(), _saved_clip_index, "false", "DUAL\u00B7TEX", "false");
}

void ShowController::_save_settings() {
    SectionedConfigFile f;
    ConfigLoadResult r = f.load(_settings_path);
    if (r.status == ConfigLoadStatus::UNREADABLE) {
        log_line("settings", "cannot read %s before writing (%s); not written", _settings_path.c_str(),
                 r.reason.c_str());
        return;
    }
    f.set("deck", "mode", static_cast<std::int64_t>(_mode));
    if (_svc.beat_clock) f.set("deck", "bpm", _svc.beat_clock->bpm);
    f.set("deck", "effect", static_cast<std::int64_t>(_effects.index()));
    int clip = _scene.clip_engine ? _scene.clip_engine->current_index() : _saved_clip_index;
    f.set("deck", "clip", static_cast<std::int64_t>(std::max(0, clip)));
    f.set("deck", "source", static_cast<std::int64_t>(_deck.source()));
    f.set("deck", "quality", static_cast<std::int64_t>(_quality));
    f.set("help", "tour_seen", _tour_seen);
    if (_hooks.write_settings) _hooks.write_settings(f);
    if (!f.save(_settings_path)) {
        log_line("settings", "cannot write %s", _settings_path.c_str());
        return;
    }
    log_line("settings", "saved %s", _settings_path.c_str());
}

// ---------------------------------------------------------------------------------------------------------
// The per-frame step. Frame-counted throttles count the frames since start; the rest is frame time.

double ShowController::deck_intensity() const {
    if (intensity_override) return manual_intensity;
    double level = _svc.bus ? _svc.bus->level : 0.0;
    return AUDIO_BASE + level * AUDIO_AMOUNT;
}

void ShowController::process(double delta_sec) {
    auto t0 = std::chrono::steady_clock::now();
    _frame_step(delta_sec);
    _step_usec += std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
}

void ShowController::_frame_step(double delta_sec) {
    ++_frames;
    if (_chrome && _svc.screen_size) _chrome->set_screen_size(_svc.screen_size());

    // 1-2. Texture hand-over check and recorder poll: only while texture output or recording runs, which
    // needs the presentation component.

    // 3. Deck intensity.
    double intensity = deck_intensity();

    // 4. Readouts of the MODE panel, every 6th frame while it is shown.
    if (_frames % 6 == 0 && _mode_panel && _mode_panel->visible()) _refresh_readouts();

    // 5. Modulation targets.
    if (_hooks.apply_mod_targets) _hooks.apply_mod_targets();

    // 6. Intensity into the effect, when it moved by more than the epsilon (or the effect just changed).
    bool force = _effects.take_force_push();
    if (force) _last_intensity = -1.0;
    if (_effects.has_intensity() && _scene.shader_slot &&
        (_last_intensity < 0.0 || std::fabs(intensity - _last_intensity) > INTENSITY_EPS + 1e-9)) {
        if (_scene.shader_slot->set_uniform("intensity", static_cast<float>(intensity))) _last_intensity = intensity;
    }

    // 8. Intensity into the regions, with their own last value.
    // (The region compositor pushes through the route when it exists.)

    // 9. The soak run.
    if (_s4) _s4->frame();

    // 10. The frame-rate label.
    _update_fps(delta_sec);

    // 12-17. Clip switching clock, learn floor, beat flip, crossfader, playback speed, sequencer playheads.
    if (_hooks.advance_clock) _hooks.advance_clock(delta_sec);
    if (_hooks.tick_learn_floor) _hooks.tick_learn_floor(delta_sec);
    if (_hooks.tick_flip) _hooks.tick_flip(delta_sec);
    if (_hooks.tick_xfade) _hooks.tick_xfade(delta_sec);
    if (_hooks.drive_playback_speed) _hooks.drive_playback_speed();
    if (_hooks.update_seq_playhead) _hooks.update_seq_playhead();

    // 18. The settings, last.
    _flush.process(delta_sec);
}

void ShowController::_refresh_readouts() {
    if (_row_intensity_out >= 0)
        _mode_panel->rows()[static_cast<std::size_t>(_row_intensity_out)].readout = fmt("%.2f", deck_intensity());
    if (_row_sources >= 0 && _svc.bus) {
        const GlobalBus& b = *_svc.bus;
        _mode_panel->rows()[static_cast<std::size_t>(_row_sources)].readout =
            "LOW " + bar8(b.low) + " MID " + bar8(b.mid) + " HIGH " + bar8(b.high) + " HIT " + bar8(b.hit) +
            " BRIGHT " + bar8(b.bright);
    }
}

void ShowController::_update_fps(double delta_sec) {
    if (!std::isfinite(delta_sec) || delta_sec < 0.0) return;
    _fps_accum += delta_sec;
    if (_fps_accum < FPS_SAMPLE_SEC) return;
    _fps_accum = 0.0;
    int fps = static_cast<int>(std::lround(_svc.fps ? _svc.fps() : 0.0));
    if (fps == _fps_shown) return;
    _fps_shown = fps;
    _bar.fps = fmt("FPS %d", fps);
    int side = fps >= FPS_WARN ? 1 : 0;
    if (side != _fps_side) {
        _fps_side = side;
        _bar.fps_red = side == 0;
    }
}

void ShowController::_refresh_nav_values() {
    // The warp and mask editors set these once they exist; until then the cells keep their first values.
}

// ---------------------------------------------------------------------------------------------------------
// Lane A and the clips folder.

void ShowController::_on_clips_ready(int count) { _status.flash(fmt("%d CLIP(S) LOADED", count)); }

void ShowController::_on_clip_changed(const std::string& name, int index, int count) {
    _bar.clip = fmt("CLIP %d/%d \u00B7 %s", index + 1, count, name.c_str());
    mark_dirty();
    if (_svc.presentation) {
        auto clips = _scene.clip_engine ? _scene.clip_engine->clips() : std::vector<std::string>{};
        if (index >= 0 && index < static_cast<int>(clips.size()))
            (void)clips;  // the presentation display plays clips itself only in player mode
    }
}

void ShowController::_on_clip_missing(const std::string& dir) {
    _bar.clip = "NO CLIPS";
    if (_svc.storage && _svc.storage->available()) {
        _status.hold("NO CLIPS IN " + upper_utf8(_svc.storage->folder_label()) +
                     "\n\nLIB \u25B8 SOURCES & LIBRARY \u25B8 LOAD DEMO CLIPS,\nIMPORT PACK (.ZIP), IMPORT CLIPS "
                     "(GOOGLE DRIVE, DOWNLOADS\u2026),\nOR CLIPS FOLDER TO PICK ANOTHER.");
    } else {
        _status.hold("NO CLIPS FOUND IN:\n" + dir + "\n\nCOPY .MP4 FILES THERE, THEN RESCAN.");
    }
}

void ShowController::_play_first_when_needed(bool force) {
    DeckEngine* e = _scene.clip_engine;
    if (!e) return;
    int n = static_cast<int>(e->clips().size());
    if (n == 0) return;
    int cur = e->current_index();
    if (force || cur < 0 || cur >= n) e->play_index(0);
}

void ShowController::_on_storage_folder_changed(const std::string& dir) {
    DeckEngine* e = _scene.clip_engine;
    if (!e) return;
    e->set_clips_dir(dir);
    e->scan();
    int n = static_cast<int>(e->clips().size());
    if (n == 0) {
        _on_clip_missing(dir);
    } else {
        int cur = e->current_index();
        e->play_index(cur >= 0 && cur < n ? cur : 0);
    }
    std::string label = _svc.storage ? _svc.storage->folder_label() : "";
    _status.flash(fmt("CLIPS: %s \u2014 %d CLIP(S)", upper_utf8(label).c_str(), n));
}

void ShowController::_on_demo_clips_done(int copied, int skipped) {
    DeckEngine* e = _scene.clip_engine;
    bool was_empty = !e || e->clips().empty();
    if (e) e->scan();
    _play_first_when_needed(was_empty);
    std::string label = _svc.storage ? upper_utf8(_svc.storage->folder_label()) : "";
    if (copied == 0 && skipped == 0) {
        _status.flash("NO DEMO CLIPS IN THIS BUILD");
    } else if (copied == 0) {
        _status.flash(fmt("DEMO CLIPS ALREADY IN %s (%d)", label.c_str(), skipped));
    } else {
        _status.flash(fmt("DEMO CLIPS \u2014 %d ADDED TO %s", copied, label.c_str()));
    }
}

void ShowController::rescan() {
    DeckEngine* e = _scene.clip_engine;
    if (!e) return;
    e->scan();
    _play_first_when_needed(false);
    _status.flash(fmt("RESCANNED \u2014 %d CLIP(S)", static_cast<int>(e->clips().size())));
}

// ---------------------------------------------------------------------------------------------------------
// Tempo, quality, keys, Back, lifecycle.

void ShowController::tap_tempo() {
    if (!_svc.beat_clock) return;
    _svc.beat_clock->tap();
    _status.flash(fmt("TAP\u2026 %.1f BPM", _svc.beat_clock->bpm));
}

void ShowController::apply_quality() {
    if (_scene.shader_slot) {
        QualitySize s = QUALITY_SIZES[static_cast<std::size_t>(_quality)];
        _scene.shader_slot->set_size(s.width, s.height);
    }
    _route.refresh_output_source();
}

void ShowController::set_quality(Quality q) {
    _quality = q;
    apply_quality();
    mark_dirty();
}

void ShowController::on_key(const InputEvent& e) {
    if (e.type != InputType::KEY || !e.pressed || e.echo) return;
    DeckEngine* lane = _scene.clip_engine;
    switch (e.key) {
        case keys::SPACE: _effects.cycle_effect(); break;
        case keys::RIGHT: if (lane) lane->next_clip(); break;
        case keys::LEFT: if (lane) lane->prev_clip(); break;
        case 't': tap_tempo(); break;
        case 'r': rescan(); break;
        default: break;
    }
}

void ShowController::on_back_requested() {
    if (_chrome && _chrome->dismiss_topmost()) return;
    if (_nav.open_panel()) {
        _nav.close_panels();
        return;
    }
    _status.flash("BACK IS DISABLED \u2014 HOME OR RECENTS TO LEAVE");
}

void ShowController::on_pause() { _flush.flush_now(); }
void ShowController::on_close() { _flush.flush_now(); }

void ShowController::on_resume() {
    if (_svc.storage && _svc.storage->folder_changed_since_scan()) rescan();
}

// ---------------------------------------------------------------------------------------------------------
// The soak run: a frame-time log of a run named in the settings.

void ShowController::_start_s4() {
    if (_s4_run.empty() || _s4 || !_svc.make_sampler) return;
    _s4 = _svc.make_sampler();
    if (!_s4) return;
    const EffectSpec* fx = _effects.current();
    char xf[16];
    std::snprintf(xf, sizeof xf, "%.2f", 0.5);
    SoakContext ctx = {
        {"device", _svc.device_name ? _svc.device_name() : "desktop"},
        {"deck_mode", MODE_NAMES[static_cast<std::size_t>(_mode)]},
        {"effect", fx ? fx->name : "Off"},
        {"display", "DUAL\u00B7TEX"},
        {"lane_b_armed", "false"},
        {"lane_b_source", "CLIPS"},
        {"xfade", xf},
        {"xfade_mode", "MANUAL"},
        {"peer_slot", "no-link"},
        {"td_slot", "not-built"},
        {"tracking", "false"},
        {"perf_mode", "false"},
    };
    _s4->start(_s4_run, _s4_secs, ctx);
}

}  // namespace vxr
