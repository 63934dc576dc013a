#pragma once
// ShowController: the root of the main scene, and the spine of the show: it holds the start-up order and
// the order of the per-frame step, and wires the concerns to each other and to the services. Each concern
// lives in a file of its own (deck source, render route, effect choice, status line, settings flush, the
// chrome's bars and panels); this file only says who runs when. Neighbours that are not built yet are
// optional functions in ShowHooks, called at their place in the order.
// Main thread. process() is the per-frame step; the frame loop runs the services before it.
//
//   ShowController show(scene, services, hooks);
//   tree.root().add_child(...);   show.start();   each frame: show.process(dt)
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controller/chrome_layer.h"
#include "controller/deck_source.h"
#include "controller/effect_choice.h"
#include "controller/nav_bar.h"
#include "controller/panel_kit.h"
#include "controller/render_route.h"
#include "controller/settings_flush.h"
#include "controller/show_ports.h"
#include "controller/status_line.h"
#include "controller/vocab.h"
#include "platform/scene/node.h"

namespace vxr {

class BeatClock;
class GlobalBus;
class RenderTarget;
class SectionedConfigFile;
class Storage;
class Timers;
class VextrelPresentation;

// What the main scene hands over.
struct ShowScene {
    RenderTarget* output_world = nullptr;
    DeckEngine* clip_engine = nullptr;
    CameraPort* camera_engine = nullptr;
    EffectStagePort* shader_slot = nullptr;
    OutputWarpPort* quad_warp = nullptr;
    Node* ui_layer = nullptr;  // the chrome layer is added here
};

// The application-wide services and the runtime's facilities.
struct ShowServices {
    Storage* storage = nullptr;
    GlobalBus* bus = nullptr;
    BeatClock* beat_clock = nullptr;
    Timers* timers = nullptr;
    RenderGraph* graph = nullptr;
    std::string data_dir;
    std::string font_path;
    VextrelPresentation* presentation = nullptr;  // none on the desktop
    std::function<void(std::function<void()>)> defer;  // to the end of the current frame
    std::function<double()> fps;                       // the frame loop's measured rate
    std::function<Vec2()> screen_size;                 // the window's size in interface pixels
    std::function<std::vector<EffectSpec>()> effect_table;
    std::function<void(DeckEngine&)> bind_library;     // ClipLibrary bound to lane A's engine
    std::function<std::unique_ptr<SoakSampler>()> make_sampler;
    std::function<std::string()> device_name;
};

// Neighbouring concerns, each called at its place in the start-up or the frame; all optional.
struct ShowHooks {
    std::function<void()> mod_init_defaults, load_sequence, apply_cue_target;
    std::function<void(const SectionedConfigFile&)> read_settings;
    std::function<void(SectionedConfigFile&)> write_settings;
    std::function<void()> build_warp_editor, build_region_compositor, build_mask_overlay, build_calibration,
        build_mode_sections, build_fx_sections, build_lib_sections;
    std::function<void()> after_first_frame;  // warp slot 1, saved regions
    std::function<void()> build_outputs;      // LED, link, OSC, tracking
    std::function<void(double)> advance_clock, tick_learn_floor, tick_flip, tick_xfade;
    std::function<void()> drive_playback_speed, update_seq_playhead, apply_mod_targets;
};

class ShowController : public Node {
public:
    static constexpr double INTENSITY_EPS = 0.004;
    static constexpr double FPS_SAMPLE_SEC = 0.5;
    static constexpr int FPS_WARN = 50;
    static constexpr double TOUR_DELAY_SEC = 2.0;
    static constexpr double FOLDER_PROMPT_SEC = 2.5;
    static constexpr const char* SETTINGS_FILE = "settings.cfg";

    ShowController(ShowScene scene, ShowServices services, ShowHooks hooks = {});
    ~ShowController() override;

    // The start-up sequence; once.
    void start() override;
    // The per-frame step.
    void process(double delta_sec) override;

    // The application's notifications.
    void on_pause();
    void on_close();
    void on_resume();
    void on_back_requested();
    void on_key(const InputEvent& event);

    // Operations the interface and the shortcuts call.
    void flash_status(const std::string& text) { _status.flash(text); }
    void mark_dirty() { _flush.mark_dirty(); }
    void tap_tempo();
    void rescan();
    void apply_quality();
    void set_quality(Quality q);

    // Concerns, for neighbours and tests.
    StatusLine& status() { return _status; }
    SettingsFlush& settings_flush() { return _flush; }
    DeckSource& deck_source() { return _deck; }
    RenderRoute& route() { return _route; }
    EffectChoice& effects() { return _effects; }
    NavBar& nav() { return _nav; }
    StatusBarModel& status_bar() { return _bar; }
    PanelKit& panels() { return _kit; }
    ChromeLayer* chrome() { return _chrome; }
    TouchFlags& touch_flags() { return _flags; }
    Quality quality() const { return _quality; }
    const std::string& settings_path() const { return _settings_path; }

    // The order in which start-up ran its steps (names), for the order tests.
    const std::vector<std::string>& startup_log() const { return _startup_log; }
    // The intensity last pushed into the effect (-1 = push at the next frame).
    double last_intensity() const { return _last_intensity; }
    // Read by the frame step; the fader writes these.
    double manual_intensity = 1.0;
    bool intensity_override = false;
    std::uint64_t frames() const { return _frames; }
    // Time spent in the per-frame step itself (steady clock), summed since start, microseconds.
    std::int64_t step_usec_total() const { return _step_usec; }

    // Deck intensity: the fader while dragged, else the audio base plus level times amount.
    double deck_intensity() const;

private:
    void _step(const char* name) { _startup_log.emplace_back(name); }
    void _frame_step(double delta_sec);
    void _load_settings();
    void _save_settings();
    void _connect_clock_and_sound();
    void _connect_lane_a();
    void _connect_storage();
    void _connect_camera();
    void _render_chain();
    void _build_controls();
    void _build_mode_panel();
    void _build_fx_panel();
    void _build_params_panel();
    void _probe_presentation();
    void _start_s4();
    void _update_fps(double delta_sec);
    void _refresh_readouts();
    void _refresh_nav_values();

    void _on_clips_ready(int count);
    void _on_clip_changed(const std::string& name, int index, int count);
    void _on_clip_missing(const std::string& dir);
    void _on_storage_folder_changed(const std::string& dir);
    void _on_demo_clips_done(int copied, int skipped);
    void _play_first_when_needed(bool force);

    ShowScene _scene;
    ShowServices _svc;
    ShowHooks _hooks;

    StatusLine _status;
    SettingsFlush _flush;
    RenderRoute _route;
    DeckSource _deck;
    EffectChoice _effects;
    Theme _theme;
    TouchFlags _flags;
    PanelKit _kit;
    NavBar _nav;
    StatusBarModel _bar;
    ChromeLayer* _chrome = nullptr;

    std::string _settings_path;
    int _saved_clip_index = 0;
    Quality _quality = Quality::FULL;
    bool _tour_seen = false;
    double _saved_bpm = 120.0;
    SwitchMode _mode = SwitchMode::MANUAL;

    std::uint64_t _frames = 0;
    std::int64_t _step_usec = 0;
    double _last_intensity = -1.0;
    double _fps_accum = 0.0;
    int _fps_shown = -1;
    int _fps_side = -1;  // 1: at or above FPS_WARN

    // Soak run.
    std::unique_ptr<SoakSampler> _s4;
    std::string _s4_run;
    double _s4_secs = 600.0;
    double _s4_delay = 20.0;

    // Mode panel readouts (row indexes; -1 = none).
    SidePanel* _mode_panel = nullptr;
    SidePanel* _fx_panel = nullptr;
    SidePanel* _lib_panel = nullptr;
    int _row_intensity_out = -1;
    int _row_sources = -1;
    std::vector<int> _fx_rows;

    bool _started = false;
    std::vector<std::string> _startup_log;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

// The soak run's name as it may stand in a file name: letters, digits, '_' and '-', at most 40; "run"
// when nothing is left.
std::string soak_run_name(const std::string& raw);

}  // namespace vxr
