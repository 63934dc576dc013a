#pragma once
// ShowController: the root of the main scene and the spine of the show. It holds the two orders the show
// depends on, the start-up sequence and the per-frame step, and joins the concerns to each other and to
// the services. Each concern is a module (controller/kit/show_module.h) in a file of its own, given its
// neighbours when it is made and reporting upward through its own signals, which the spine connects:
//   status_line (the one status line)      show_settings (settings.cfg: record, reader, writer, flush)
//   effect_chain (effects, quality)        deck_source (clips or camera, camera fallback)
//   render_route (who feeds whom)          audio_input (sound settings, microphone, learn floor, tap tempo)
//   tempo_prompt (the SET BPM prompt)      beat_flip (half the picture over the other, on the music)
//   panel_kit, nav_bar, status_bar, side_panels, deck_readouts, chrome_layer (the interface)
//   clips_folder (storage's answers)       shell (lane A's clip events, lifecycle, Back)
//   clip_pool (the grid's gestures, playlist.cfg)
//   browser_screens (local files, recordings)  idle_screen (the display's picture while the pool is empty)
//   lane_b (the second deck and its mix)    crossfader (lane B over lane A, by hand or on the beat)
//   input_router (touch flags, keys)       tour, soak_run, heat_watch, help_hold, deck_views
//   seq_queue (bar-queued sequencer actions)  perf_mode (performance mode and its strip)
//   switch_clock (the switching modes, the cue target)   sequencer (both lanes, their files, the strip)
//   mod_matrix (the modulation matrix, deck intensity, lane A's playback speed; its MODE rows)
//   mask_editor (the region editor's opening and routing)  clip_sources (the clip server, the cloud drive)
//   led_panel (the LED panel over DDP and its Life source)
// The warp editor's host (controller/editors_host.h) is made by the app and reached as the warp editor port.
// The concerns that are absent from a show (ShowLaterParts) are explicit optionals; each one's absent
// behaviour is stated where it is declared. Main thread. process() is the per-frame step; the frame loop
// runs the services before it.
//
//   ShowController* show = tree.root().make_child<ShowController>(context, later);
//   show->start();   each frame: tree.process(dt) calls show->process(dt)
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/sound/audio_input.h"
#include "controller/lanes/audio_switch.h"
#include "controller/deck/beat_flip.h"
#include "controller/deck/browser_screens.h"
#include "controller/chrome/chrome_layer.h"
#include "controller/deck/clip_pool.h"
#include "controller/deck/clip_sources.h"
#include "controller/deck/clips_folder.h"
#include "controller/lanes/crossfader.h"
#include "controller/chrome/deck_readouts.h"
#include "controller/deck/deck_source.h"
#include "controller/deck/deck_views.h"
#include "controller/outputs/display_output.h"
#include "controller/kit/dialog_relay.h"
#include "controller/deck/effect_chain.h"
#include "controller/chrome/heat_watch.h"
#include "controller/deck/idle_screen.h"
#include "controller/chrome/help_hold.h"
#include "controller/chrome/input_router.h"
#include "controller/lanes/lane_b.h"
#include "controller/kit/lanes.h"
#include "controller/outputs/led_panel.h"
#include "controller/link/link_env.h"
#include "controller/link/link_show.h"
#include "controller/mask_editor.h"
#include "controller/sound/mod_matrix.h"
#include "controller/panels/about_rows.h"
#include "controller/panels/mod_matrix_rows.h"
#include "controller/chrome/nav_bar.h"
#include "controller/kit/nav_text.h"
#include "controller/kit/panel_kit.h"
#include "controller/lanes/perf_mode.h"
#include "controller/outputs/recording.h"
#include "controller/deck/render_route.h"
#include "controller/lanes/seq_queue.h"
#include "controller/lanes/sequencer.h"
#include "controller/shell.h"
#include "controller/kit/show_later.h"
#include "controller/kit/show_module.h"
#include "controller/kit/show_ports.h"
#include "controller/settings/show_settings.h"
#include "controller/panels/side_panels.h"
#include "controller/outputs/soak_run.h"
#include "controller/chrome/splash.h"
#include "controller/chrome/status_bar.h"
#include "controller/kit/status_line.h"
#include "controller/lanes/switch_clock.h"
#include "controller/sound/tempo_prompt.h"
#include "controller/chrome/tour.h"
#include "controller/outputs/osc_surface.h"
#include "controller/tracking/tracking_env.h"
#include "controller/panels/tracking_rows.h"
#include "controller/tracking/tracking_show.h"
#include "controller/kit/vocab.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/node.h"

namespace vxr {

class AndroidProbe;
class Clock;
class DeckViewSource;
class FolderSource;
struct RecorderPcmBlock;
class BeatClock;
class GlobalBus;
class Opener;
class RenderGraph;
class RenderTarget;
class Storage;
class TempoDetect;
class Theme;
class Timers;
class UiRoot;
class VextrelPresentation;

// The main scene and the services the show runs on. Everything here is required.
struct ShowContext {
    // The main scene.
    RenderTarget& output_world;
    DeckEngine& lane_a;
    CameraPort& camera;
    EffectStagePort& stage;
    OutputWarpPort& warp;
    RegionsPort& regions;  // the mask world with the drawn regions, and the image mask
    UiRoot& ui_layer;      // the interface layer: the preview, then the chrome layer
    // The services.
    Storage& storage;
    GlobalBus& bus;
    BeatClock& beat_clock;
    Timers& timers;
    RenderGraph& graph;
    const Clock& clock;
    ShowHost& host;
    DeckViewSource& views;         // the library, thumbnails and deck A as the clip grid reads them
    const FolderSource& folders;   // the clip grid's folder tabs
    std::string data_dir;
    std::string font_path;         // "" or unreadable: the toolkit's own face
    // Native components a machine may lack.
    Optional<VextrelPresentation> presentation;  // absent (desktop): OUT shows none, the recorder hears nothing
    Optional<AndroidProbe> probe;                 // absent: no heat watch
    // The app's maker of lane B's engine and mix world; absent (a show without a second deck): arming
    // lane B refuses.
    Optional<LaneBMaker> lane_b_maker = {};
    // The mask world as the region editor reaches it.
    Optional<MaskWorldPort> mask_world = Optional<MaskWorldPort>::absent();  // absent: no region editor; MSK refuses
    // The system's opener of web pages and files; absent (tests): "Get more clips…" says it cannot open
    // the page, and a recording without the presentation component answers "no-plugin".
    Optional<Opener> opener = {};
    // Where recordings are when the storage component names no folder; empty: "recordings" in data_dir.
    std::string rec_dir_fallback = {};
    // The local files screen's shortcut folders; empty: the desktop's camera, videos, downloads and pictures.
    std::vector<LocalPlace> local_places = {};
    // The maker of the idle screen's world; empty: the idle screen never turns on.
    IdleWorldMaker make_idle_world = {};
    // What of a new output basis the ports do not reach (the app's warp, regions and image mask); absent:
    // the warp is refilled and the regions keep their size.
    Optional<OutputBasisPort> output_basis = {};
};

// The concerns that come with later work, each absent until it is built.
struct ShowLaterParts {
    Optional<WarpEditorPort> warp_editor;   // absent: WRP keeps "CORNERS"; the cell and key W refuse
    Optional<MaskEditorPort> mask_editor;   // absent: MSK shows the region count; the cell refuses
    Optional<CalibrationPort> calibration;  // absent: a camera failure offers the camera again
    // Pieces of the app's that a show may run without.
    Optional<TempoDetect> tempo_detect;      // absent: the tempo prompt's detector buttons refuse
    Optional<FlipPicturePort> flip_picture;  // absent: FLIP ON refuses ("BEAT FLIP: NOT BUILT YET")
    // The clip sources on the network; absent: the LIB rows "Clip Server…" and "Google Drive…" refuse.
    Optional<ClipSourcesEnv> clip_sources;
    // The tracking component's maker and the tracker's drawing pieces; absent: no component (tracking
    // refuses "TRACKING: NO PLUGIN (DESKTOP?)").
    Optional<TrackingEnv> tracking;
    // Where the OSC receiver listens; absent: no OSC port is opened.
    Optional<OscEnv> osc;
    // The LED panel's makers; absent: the LED rows show the settings and refuse ("LED PANEL: NOT BUILT YET").
    Optional<LedPanelEnv> led_panel;
    // The video link's environment; absent: the VIDEO LINK rows refuse, lane B's NET and TD are refused.
    Optional<LinkEnv> link;
};

class ShowController : public Node {
public:
    static constexpr int TEXTURE_CHECK_FRAMES = 15;  // frames
    static constexpr int READOUT_FRAMES = 6;         // frames
    // The audio intensity's base and amount while the modulation matrix is off (the matrix's own).
    static constexpr double AUDIO_BASE = ModMatrix::AUDIO_BASE;
    static constexpr double AUDIO_AMOUNT = ModMatrix::AUDIO_AMOUNT;
    // The navigation bar's minimum width.
    static constexpr float NAV_MIN_WIDTH = 11 * NavBar::CELL_MIN_W + NavBar::TEMPO_W;
    // The interface's own minimum width: the navigation bar's, and the widest row laid out at its fixed
    // sizes, the sequencer strip's title row. A narrower window scales the whole interface down to it.
    static constexpr float MIN_UI_WIDTH =
        NAV_MIN_WIDTH > SequenceStrip::MIN_W ? NAV_MIN_WIDTH : SequenceStrip::MIN_W;

    explicit ShowController(ShowContext context, ShowLaterParts later = {});
    ~ShowController() override;

    // The start-up sequence; once.
    void start() override;
    // The per-frame step.
    void process(double delta_sec) override;
    // Every event, before the interface (the touch flags); consumes only the three-finger tap.
    bool input(const InputEvent& event) override;
    // What no control took: the shortcut keys and the Back key.
    bool unhandled_input(const InputEvent& event) override;

    // The application's notifications.
    void on_pause() {
        _shell.on_pause();
        _ctx.regions.flush_pending_save();
    }
    void on_close() { _shell.on_close(); }
    void on_resume() {
        _shell.on_resume();
        _idle.update_idle_output();
        _idle.push_clip_to_hdmi(_ctx.lane_a.current_index());
        _display.on_resume();
    }
    void on_back_requested() { _shell.on_back_requested(); }

    // Concerns, for neighbours and tests.
    StatusLine& status() { return _status; }
    ShowSettings& settings() { return _settings; }
    EffectChain& effects() { return _effects; }
    DeckSource& deck_source() { return _deck; }
    RenderRoute& route() { return _route; }
    AudioInput& audio() { return _audio; }
    TempoPrompt& tempo() { return _tempo; }
    BeatFlip& flip() { return _flip; }
    AudioSwitch& audio_switch() { return _switch; }
    NavBar& nav() { return _nav; }
    StatusBar& status_bar() { return _bar; }
    PanelKit& panels() { return _kit; }
    SidePanels& side_panels() { return _panels; }
    DeckReadouts& readouts() { return _readouts; }
    ManualIntensity& manual_intensity() { return _manual; }
    ModMatrix& modulation() { return _mod; }
    ModMatrixRows& modulation_rows() { return _mod_rows; }
    ClipsFolder& clips_folder() { return _clips; }
    Shell& shell() { return _shell; }
    Tour& tour() { return _tour; }
    SoakRun& soak() { return _soak; }
    HeatWatch& heat() { return _heat; }
    HelpHold& help() { return _help; }
    DeckViews& deck_views() { return _views; }
    MaskEditor* mask_editor() const { return _mask_editor.get(); }  // null without the mask world
    ClipPool& clip_pool() { return _pool; }
    BrowserScreens& screens() { return _screens; }
    IdleScreen& idle_screen() { return _idle; }
    DisplayOutput& display() { return _display; }
    Recording& recording() { return _rec; }
    SeqQueue& seq_queue() { return _queue; }
    PerfMode& perf() { return _perf; }
    LaneB& lane_b() { return _lane_b; }
    Crossfader& crossfader() { return _xfade; }
    SwitchClock& switching() { return _switching; }
    BeatClock& beat_clock() { return _ctx.beat_clock; }
    Sequencer& sequencer() { return _seq; }
    ClipSources* clip_sources() const { return _sources.get(); }  // null without the clip sources
    ShowTracking& tracking() { return _track; }
    TrackingRows& tracking_rows() { return _track_rows; }
    OscSurface& osc() { return _osc; }
    LedPanel* led_panel() const { return _led.get(); }            // null without the LED panel's makers
    // Before the app's pieces go: the LED output stops and lets go of the output world.
    void release_led_panel() {
        if (_led) _led->release();
    }
    LinkShow* link() const { return _link.get(); }                 // null without the link's environment
    // Before the link's environment goes: its nodes go first.
    void release_link() {
        if (_link) _link->release();
    }
    // Before lane B's engine and mix world go: they are forgotten.
    void release_lane_b() {
        _route.clear_mix();
        _xfade.clear_deck_b();
        _lane_b.release();
    }
    // Before the library, the thumbnails or lane A's engine go: the deck views and the lanes' reading of them.
    void release_library() {
        _views.teardown();
        _pool.teardown();
        _seq.teardown();
    }
    // Before the regions go: the route stops feeding them.
    void release_regions() {
        _route.clear_regions();
        if (_mask_editor) _mask_editor->release_world();
    }
    TouchFlags& touch_flags() { return _flags; }
    // Where every concern's dialogs go: the chrome layer once it exists (a test may point it elsewhere).
    DialogRelay& dialogs() { return _dialogs; }
    ChromeLayer* chrome() const { return _chrome.get(); }
    PreviewRect* preview() const { return _preview.get(); }
    Splash* splash() const { return _splash.get(); }  // null once it has gone
    const std::shared_ptr<Theme>& theme() const { return _theme; }

    // `_output_size`: the output basis in pixels.
    Vec2 output_size() const { return _display.output_px(); }
    // `_ui_size`: the interface's size (the window over the UI scale); `_output_to_screen`.
    Vec2 ui_size() const { return _ui_size; }
    ScreenTransform output_to_screen() const;
    // `_refresh_nav_values`, for the editors' host; the output world's picture (the preview's own).
    void refresh_nav_values() { _refresh_nav_values(); }
    std::shared_ptr<Texture> output_world_texture() const;
    // Deck intensity: the fader while dragged, else the matrix's (off: the audio base plus level times
    // amount).
    double deck_intensity() const { return _mod.deck_intensity(); }

    // `_set_mode`: the switching mode (clamped to 0..3), with the grid reset, the MODE cell and rows, the
    // cue target, the save and the status; `_cycle_mode`: the next mode (key M).
    void set_mode(int mode);
    void cycle_mode() { set_mode((static_cast<int>(mode()) + 1) % static_cast<int>(MODE_NAMES.size())); }
    SwitchMode mode() const { return _switching.mode(); }

    // The names of the start-up steps as they ran, for the order tests.
    const std::vector<std::string>& startup_log() const { return _startup_log; }
    std::uint64_t frames() const { return _frames; }
    // The per-frame step's own CPU time (this thread's clock), summed since start, microseconds.
    std::int64_t step_usec_total() const { return _step_usec; }

private:
    void _step(const char* name) { _startup_log.emplace_back(name); }
    void _frame_step(double delta_sec);
    void _apply_global_theme();
    void _connect_concerns();
    void _prime_from_settings();
    // A settings or storage file that could not be used was kept as .bad: the status line says so, once.
    void _say_kept_files();
    void _collect_settings(SettingsRecord& r) const;
    void _on_key(ShowKey key);
    void _refuse(const char* feature);
    void _enter_warp();
    void _enter_masks();
    // The region editor's opening and closing: routing, preview, deck chrome, panels.
    void _on_mask_editor_open(bool open);
    void _set_deck_chrome_visible(bool show);
    MaskEditorHost _mask_editor_host();
    void _toggle_rec();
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

    ShowContext _ctx;
    ShowLaterParts _later;

    // The concerns, each made after the neighbours it is given (the route's picture source, the deck
    // source, is only stored by the route).
    StatusLine _status;
    ShowSettings _settings;
    DialogRelay _dialogs;
    TouchFlags _flags;
    HelpHold _help;
    PanelKit _kit;
    NavBar _nav;
    StatusBar _bar;
    EffectChain _effects;
    RenderRoute _route;
    DeckSource _deck;
    AudioInput _audio;
    TempoPrompt _tempo;
    BeatFlip _flip;
    AudioSwitch _switch;
    SidePanels _panels;
    ManualIntensity _manual;
    DeckReadouts _readouts;
    ModMatrix _mod;
    ModMatrixRows _mod_rows;
    ClipsFolder _clips;
    DeckViews _views;
    SwitchClock _switching;
    Sequencer _seq;
    ClipPool _pool;
    SeqQueue _queue;
    PerfMode _perf;
    LaneB _lane_b;
    Crossfader _xfade;
    BrowserScreens _screens;
    IdleScreen _idle;
    DisplayOutput _display;
    Recording _rec;
    OverlayChain _overlays;  // the Back key's overlay step: the browser screens and the clip grid
    Shell _shell;
    Tour _tour;
    SoakRun _soak;
    HeatWatch _heat;
    InputRouter _input;
    ShowTracking _track;
    OscSurface _osc;
    TrackingRows _track_rows;
    // The region editor, made here when the app hands over the mask world and no other one was given.
    std::unique_ptr<MaskEditor> _mask_editor;
    std::unique_ptr<ClipSources> _sources;  // made when the later parts give its environment
    std::unique_ptr<LedPanel> _led;         // made when the later parts give the LED panel's makers
    std::unique_ptr<LinkShow> _link;        // made when the later parts give its environment
    std::unique_ptr<AboutRows> _about;      // made with the MODE panel's ABOUT section
    // The modules whose settings the record holds, in the order they read it.
    std::vector<ShowModule*> _settings_modules;

    std::shared_ptr<Theme> _theme;
    Ref<ChromeLayer> _chrome;
    Ref<PreviewRect> _preview;
    Ref<Splash> _splash;

    Vec2 _window{0, 0};
    Vec2 _ui_size{0, 0};
    int _saved_clip_index = 0;  // lane A's start index
    int _loaded_clip = -1;      // [deck] clip as read, written back until lane A has played a clip

    std::uint64_t _frames = 0;
    std::int64_t _step_usec = 0;
    bool _started = false;
    std::vector<std::string> _startup_log;
    Lifetime _alive;  // last: deferred calls and timers for a freed controller are dropped
};

}  // namespace vxr
