#pragma once
// ShowController: the root of the main scene and the spine of the show. It holds the two orders the show
// depends on, the start-up sequence and the per-frame step, and wires the concerns to each other and to
// the services; each concern lives in a file of its own and talks to the others through the narrow
// functions and signals wired here:
//   status_line (the one status line)      show_settings (settings.cfg: record, reader, writer, flush)
//   effect_chain (effects, quality)        deck_source (clips or camera, camera fallback)
//   render_route (who feeds whom)          audio_input (sound settings, tap tempo)
//   panel_kit, nav_bar, status_bar, side_panels, deck_readouts, chrome_layer (the interface)
//   clips_folder (storage's answers)       shell (lane A's clip events, lifecycle, Back)
//   input_router (touch flags, keys)       tour, soak_run
// Neighbours that have not landed are optional functions in ShowHooks, called at their place in the order.
// Main thread. process() is the per-frame step; the frame loop runs the services before it.
//
//   ShowController* show = tree.root().make_child<ShowController>(scene, services, hooks);
//   show->start();   each frame: tree.process(dt) calls show->process(dt)
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/audio_input.h"
#include "controller/audio_switch.h"
#include "controller/chrome_layer.h"
#include "controller/clips_folder.h"
#include "controller/deck_readouts.h"
#include "controller/deck_source.h"
#include "controller/deck_views.h"
#include "controller/effect_chain.h"
#include "controller/heat_watch.h"
#include "controller/help_hold.h"
#include "controller/input_router.h"
#include "controller/nav_bar.h"
#include "controller/nav_text.h"
#include "controller/panel_kit.h"
#include "controller/render_route.h"
#include "controller/shell.h"
#include "controller/show_ports.h"
#include "controller/show_settings.h"
#include "controller/side_panels.h"
#include "controller/soak_run.h"
#include "controller/splash.h"
#include "controller/status_bar.h"
#include "controller/status_line.h"
#include "controller/tour.h"
#include "controller/vocab.h"
#include "platform/scene/node.h"

namespace vxr {

class AndroidProbe;
class ClipLibrary;
class ThumbnailService;
struct RecorderPcmBlock;
class BeatClock;
class GlobalBus;
class RenderGraph;
class RenderTarget;
class Storage;
class Theme;
class Timers;
class UiRoot;
class VextrelPresentation;

// What the main scene hands over.
struct ShowScene {
    RenderTarget* output_world = nullptr;
    DeckEngine* clip_engine = nullptr;
    CameraPort* camera_engine = nullptr;
    EffectStagePort* shader_slot = nullptr;
    OutputWarpPort* quad_warp = nullptr;
    UiRoot* ui_layer = nullptr;  // the interface layer: the preview, then the chrome layer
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
    std::function<Vec2()> screen_size;                 // the window's size in pixels
    std::function<void(DeckEngine&)> bind_library;     // ClipLibrary bound to lane A's engine
    std::function<std::unique_ptr<SoakSampler>()> make_sampler;
    std::function<std::string()> device_name;
    // The splash's still picture and a player for its clip; either may be missing (black, no clip).
    std::function<std::shared_ptr<Texture>()> splash_still;
    std::function<std::unique_ptr<SplashClip>()> make_splash_clip;
    // The device probe (thermal status) and the frame loop's rate limit (0 = unlimited), for the heat watch.
    AndroidProbe* probe = nullptr;
    std::function<int()> max_fps;
    std::function<void(int)> set_max_fps;
    // The clip grid's and the sequencer strip's reading of the library: given directly (tests), else made
    // over the library and the thumbnails when both are given and lane A is a ClipEngine.
    ClipLibrary* library = nullptr;
    ThumbnailService* thumbs = nullptr;
    DeckViewSource* deck_view_source = nullptr;
    const FolderSource* folder_source = nullptr;
};

// Neighbouring concerns, each called at its place in the start-up or the frame; all optional.
struct ShowHooks {
    // Start-up.
    std::function<void()> mod_init_defaults, load_sequence, apply_cue_target;
    std::function<void()> build_warp_editor, build_region_compositor, build_mask_overlay, build_calibration,
        build_heat_watch;
    std::function<void()> after_first_frame;  // warp slot 1, the saved regions
    std::function<void()> build_outputs;      // LED, link, OSC, tracking
    std::function<void()> build_perf_strip, rearm_lane_b;
    // Per frame.
    std::function<void()> refresh_output_texture, apply_mod_targets;
    std::function<void(double)> rec_poll, advance_clock, tick_learn_floor, tick_flip, tick_xfade;
    std::function<void()> drive_playback_speed, update_seq_playhead;
    // The regions: present, and their intensity.
    std::function<bool()> regions_present;
    std::function<void(float)> set_region_intensity;
    // The nav values: the region count, the region editor's state text and the warp editor's slot and
    // grid (none until the editor exists).
    std::function<int()> region_count;
    std::function<std::string()> region_nav_state;
    std::function<std::optional<WarpNavState>()> warp_nav;
    // Whether lane A's sequence drives the cuts, and whether a recording take runs (both false until
    // their concerns exist).
    std::function<bool()> seq_drives, rec_running;
    // Pause: what must reach the disk now besides the settings (the image mask's pending save).
    std::function<void()> on_pause;
};

class ShowController : public Node {
public:
    static constexpr int TEXTURE_CHECK_FRAMES = 15;
    static constexpr int READOUT_FRAMES = 6;
    // The audio intensity's base and amount (the deck's, until the modulation matrix takes it over).
    static constexpr double AUDIO_BASE = 0.15;
    static constexpr double AUDIO_AMOUNT = 1.6;
    // The navigation bar's minimum width; a narrower window scales the interface down to fit it.
    static constexpr float MIN_UI_WIDTH = 11 * NavBar::CELL_MIN_W + NavBar::TEMPO_W;

    ShowController(ShowScene scene, ShowServices services, ShowHooks hooks = {});
    ~ShowController() override;

    // The start-up sequence; once.
    void start() override;
    // The per-frame step.
    void process(double delta_sec) override;
    // Every event, before the interface (the touch flags); never consumes.
    bool input(const InputEvent& event) override;
    // What no control took: the shortcut keys and the Back key.
    bool unhandled_input(const InputEvent& event) override;

    // The application's notifications.
    void on_pause() {
        _shell.on_pause();
        if (_hooks.on_pause) _hooks.on_pause();
    }
    void on_close() { _shell.on_close(); }
    void on_resume() { _shell.on_resume(); }
    void on_back_requested() { _shell.on_back_requested(); }

    // Concerns, for neighbours and tests.
    StatusLine& status() { return _status; }
    ShowSettings& settings() { return _settings; }
    EffectChain& effects() { return _effects; }
    DeckSource& deck_source() { return _deck; }
    RenderRoute& route() { return _route; }
    AudioInput& audio() { return _audio; }
    AudioSwitch& audio_switch() { return _switch; }
    NavBar& nav() { return _nav; }
    StatusBar& status_bar() { return _bar; }
    PanelKit& panels() { return _kit; }
    SidePanels& side_panels() { return _panels; }
    DeckReadouts& readouts() { return _readouts; }
    ManualIntensity& manual_intensity() { return _manual; }
    ClipsFolder& clips_folder() { return _clips; }
    Shell& shell() { return _shell; }
    Tour& tour() { return _tour; }
    SoakRun& soak() { return _soak; }
    HeatWatch& heat() { return _heat; }
    HelpHold& help() { return _help; }
    DeckViews& deck_views() { return _views; }
    // Before the library, the thumbnails or lane A's engine go: the deck views and their reading of them.
    void release_library() {
        _views.teardown();
        _own_view_source.reset();
        _own_folders.reset();
    }
    TouchFlags& touch_flags() { return _flags; }
    ChromeLayer* chrome() const { return _chrome.get(); }
    PreviewRect* preview() const { return _preview.get(); }
    Splash* splash() const { return _splash.get(); }  // null once it has gone
    const std::shared_ptr<Theme>& theme() const { return _theme; }

    // `_output_size`: the output basis in pixels.
    Vec2 output_size() const { return _output_px; }
    // `_ui_size`: the interface's size (the window over the UI scale); `_output_to_screen`.
    Vec2 ui_size() const { return _ui_size; }
    ScreenTransform output_to_screen() const;
    // Deck intensity: the fader while dragged, else the audio base plus level times amount.
    double deck_intensity() const;

    // `_set_mode`: the switching mode (clamped to 0..3), with the grid reset, the MODE cell and rows, the
    // cue target, the save and the status; `_cycle_mode`: the next mode (key M).
    void set_mode(int mode);
    void cycle_mode() { set_mode((static_cast<int>(_mode) + 1) % static_cast<int>(MODE_NAMES.size())); }
    SwitchMode mode() const { return _mode; }

    // The names of the start-up steps as they ran, for the order tests.
    const std::vector<std::string>& startup_log() const { return _startup_log; }
    std::uint64_t frames() const { return _frames; }
    // The per-frame step's own CPU time (this thread's clock), summed since start, microseconds.
    std::int64_t step_usec_total() const { return _step_usec; }

private:
    void _step(const char* name) { _startup_log.emplace_back(name); }
    void _frame_step(double delta_sec);
    void _apply_global_theme();
    void _prime_from_settings();
    void _collect_settings(SettingsRecord& r) const;
    void _connect_clock_and_sound();
    void _connect_lane_a();
    void _render_chain();
    void _build_preview();
    void _build_splash();
    void _build_controls();
    void _probe_presentation();
    void _on_resize();
    // `_refresh_nav_values`: WRP and MSK from the warp editor and the regions.
    void _refresh_nav_values();
    // `_on_pcm_captured`: a captured sound block to the recorder while a take runs.
    void _on_pcm_captured(const RecorderPcmBlock& block);
    SoakContext _soak_context() const;

    ShowScene _scene;
    ShowServices _svc;
    ShowHooks _hooks;

    StatusLine _status;
    ShowSettings _settings;
    EffectChain _effects;
    RenderRoute _route;
    DeckSource _deck;
    AudioInput _audio;
    AudioSwitch _switch;
    TouchFlags _flags;
    PanelKit _kit;
    NavBar _nav;
    StatusBar _bar;
    SidePanels _panels;
    ManualIntensity _manual;
    DeckReadouts _readouts;
    ClipsFolder _clips;
    Shell _shell;
    Tour _tour;
    SoakRun _soak;
    HeatWatch _heat;
    InputRouter _input;
    HelpHold _help;
    std::unique_ptr<DeckViewSource> _own_view_source;
    std::unique_ptr<FolderSource> _own_folders;
    DeckViews _views;

    std::shared_ptr<Theme> _theme;
    Ref<ChromeLayer> _chrome;
    Ref<PreviewRect> _preview;
    Ref<Splash> _splash;

    Vec2 _output_px{OUTPUT_W, OUTPUT_H};
    Vec2 _window{0, 0};
    Vec2 _ui_size{0, 0};
    int _saved_clip_index = 0;
    SwitchMode _mode = SwitchMode::MANUAL;

    std::uint64_t _frames = 0;
    std::int64_t _step_usec = 0;
    bool _started = false;
    std::vector<std::string> _startup_log;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace vxr
