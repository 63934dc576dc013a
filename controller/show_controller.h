#pragma once
// ShowController: the root of the main scene and the spine of the show. It holds the show's common services
// (the status line, the settings file, the dialogs' relay, the touch flags) and one table of desks, one desk
// per wing (controller/kit/desk.h), lowest first; it runs the start-up steps and the per-frame slots through
// that table, reads and writes the settings through it and offers it Back and the app's pause. Each desk
// owns its wing's concerns and connects them; the spine connects nothing but the settings file.
// The concerns that are absent from a show (ShowLaterParts) are explicit optionals in a record per wing,
// which goes to its desk whole; each one's absent behaviour is stated where it is declared. Main thread.
// process() is the per-frame step; the frame loop runs the services before it.
//
//   ShowController* show = tree.root().make_child<ShowController>(context, later);
//   show->start();   each frame: tree.process(dt) calls show->process(dt)
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controller/chrome/chrome_desk.h"
#include "controller/deck/deck_desk.h"
#include "controller/kit/desk.h"
#include "controller/kit/dialog_relay.h"
#include "controller/kit/show_later.h"
#include "controller/kit/show_services.h"
#include "controller/lanes/lanes_desk.h"
#include "controller/link/link_desk.h"
#include "controller/outputs/outputs_desk.h"
#include "controller/panels/panels_desk.h"
#include "controller/settings/show_settings.h"
#include "controller/shell_desk.h"
#include "controller/sound/sound_desk.h"
#include "controller/tracking/tracking_desk.h"
#include "platform/scene/node.h"

namespace vxr {

class Opener;

// The main scene and the services the show runs on (everything there is required), and what of the app's
// the wings take besides.
struct ShowContext : ShowServices {
    // The app's maker of lane B's engine and mix world; absent (a show without a second deck): arming
    // lane B refuses.
    Optional<LaneBMaker> lane_b_maker = {};
    // The system's opener of web pages and files; absent (tests): "Get more clips…" says it cannot open
    // the page, and a recording without the presentation component answers "no-plugin".
    Optional<Opener> opener = {};
    // Where recordings are when the storage component names no folder; empty: "recordings" in data_dir.
    std::string rec_dir_fallback = {};
    // The local files screen's shortcut folders; empty: the desktop's camera, videos, downloads and pictures.
    std::vector<LocalPlace> local_places = {};
    // The maker of the idle screen's world; empty: the idle screen never turns on.
    IdleWorldMaker make_idle_world = {};
};

// The concerns that come with later work or with the app's pieces, each absent until it is built: a record
// per wing, each given to its desk whole. The editors are the shell's; the deck and the panels take the
// ones they reach from there.
struct ShowLaterParts {
    DeckDeskParts deck;
    SoundDeskParts sound;
    TrackingDeskParts tracking;
    OutputsDeskParts outputs;
    LinkDeskParts link;
    ShellDeskParts shell;
};

class ShowController : public Node {
public:
    static constexpr float MIN_UI_WIDTH = ChromeDesk::MIN_UI_WIDTH;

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

    // The application's notifications: passed desk by desk, the highest first (the shell's lifecycle before
    // the wings'); Back is offered in the table's order until a desk takes it.
    void on_pause();
    void on_close();
    void on_resume();
    void on_back_requested();

    // The desks, and their concerns for neighbours and tests.
    ChromeDesk& chrome_desk() { return _chrome; }
    DeckDesk& deck_desk() { return _deck; }
    SoundDesk& sound_desk() { return _sound; }
    LanesDesk& lanes_desk() { return _lanes; }
    TrackingDesk& tracking_desk() { return _tracking; }
    OutputsDesk& outputs_desk() { return _outputs; }
    LinkDesk& link_desk() { return _link; }
    PanelsDesk& panels_desk() { return _panels; }
    ShellDesk& shell_desk() { return _shell; }
    StatusLine& status() { return _status; }
    ShowSettings& settings() { return _settings; }
    TouchFlags& touch_flags() { return _flags; }
    // Where every concern's dialogs go: the chrome layer once it exists (a test may point it elsewhere).
    DialogRelay& dialogs() { return _dialogs; }
    EffectChain& effects() { return _deck.effects(); }
    DeckSource& deck_source() { return _deck.deck(); }
    RenderRoute& route() { return _deck.route(); }
    BeatFlip& flip() { return _deck.flip(); }
    ClipsFolder& clips_folder() { return _deck.clips(); }
    DeckViews& deck_views() { return _deck.views(); }
    BrowserScreens& screens() { return _deck.screens(); }
    IdleScreen& idle_screen() { return _deck.idle(); }
    ClipSources* clip_sources() const { return _deck.sources(); }
    AudioInput& audio() { return _sound.audio(); }
    TempoPrompt& tempo() { return _sound.tempo(); }
    ModMatrix& modulation() { return _sound.mod(); }
    AudioSwitch& audio_switch() { return _lanes.audio_switch(); }
    SwitchClock& switching() { return _lanes.switching(); }
    Sequencer& sequencer() { return _lanes.sequencer(); }
    ClipPool& clip_pool() { return _lanes.pool(); }
    SeqQueue& seq_queue() { return _lanes.queue(); }
    PerfMode& perf() { return _lanes.perf(); }
    LaneB& lane_b() { return _lanes.lane_b(); }
    Crossfader& crossfader() { return _lanes.crossfader(); }
    ShowTracking& tracking() { return _tracking.tracking(); }
    DisplayOutput& display() { return _outputs.display(); }
    Recording& recording() { return _outputs.recording(); }
    SoakRun& soak() { return _outputs.soak(); }
    OscSurface& osc() { return _outputs.osc(); }
    LedPanel* led_panel() const { return _outputs.led_panel(); }
    LinkShow* link() const { return _link.link(); }
    SidePanels& side_panels() { return _panels.side_panels(); }
    ModMatrixRows& modulation_rows() { return _panels.modulation_rows(); }
    TrackingRows& tracking_rows() { return _panels.tracking_rows(); }
    Shell& shell() { return _shell.shell(); }
    MaskEditor* mask_editor() const { return _shell.mask_editor(); }
    NavBar& nav() { return _chrome.nav(); }
    StatusBar& status_bar() { return _chrome.bar(); }
    PanelKit& panels() { return _chrome.kit(); }
    DeckReadouts& readouts() { return _chrome.readouts(); }
    ManualIntensity& manual_intensity() { return _chrome.manual(); }
    Tour& tour() { return _chrome.tour(); }
    HeatWatch& heat() { return _chrome.heat(); }
    HelpHold& help() { return _chrome.help(); }
    ChromeLayer* chrome() const { return _chrome.chrome(); }
    PreviewRect* preview() const { return _chrome.preview(); }
    Splash* splash() const { return _chrome.splash(); }  // null once it has gone
    const std::shared_ptr<Theme>& theme() const { return _chrome.theme(); }
    BeatClock& beat_clock() { return _ctx.beat_clock; }

    Vec2 output_size() { return _shell.output_size(); }
    Vec2 ui_size() const { return _chrome.ui_size(); }
    ScreenTransform output_to_screen() { return _shell.output_to_screen(); }
    void refresh_nav_values() { _shell.refresh_nav_values(); }
    std::shared_ptr<Texture> output_world_texture() const;
    double deck_intensity() { return _sound.mod().deck_intensity(); }
    void set_mode(int mode) { _lanes.set_mode(mode); }
    void cycle_mode() { set_mode((static_cast<int>(mode()) + 1) % static_cast<int>(MODE_NAMES.size())); }
    SwitchMode mode() const { return _lanes.mode(); }

    // The names of the start-up steps as they ran, for the order tests.
    const std::vector<std::string>& startup_log() const { return _startup_log; }
    std::uint64_t frames() const { return _frames; }
    // The per-frame step's own CPU time (this thread's clock), summed since start, microseconds.
    std::int64_t step_usec_total() const { return _step_usec; }

private:
    // A row of the desk table: the desk, the start-up steps it takes and the frame slots it fills.
    struct DeskRow {
        Desk& desk;
        std::vector<StartStep> steps;
        std::vector<FrameSlot> slots;
    };
    // A settings or storage file that could not be used was kept as .bad: the status line says so, once.
    void _say_kept_files();

    ShowContext _ctx;
    StatusLine _status;
    ShowSettings _settings;
    DialogRelay _dialogs;
    TouchFlags _flags;
    // The desks, lowest wing first: each is made after the desks it is given.
    ChromeDesk _chrome;
    DeckDesk _deck;
    SoundDesk _sound;
    LanesDesk _lanes;
    TrackingDesk _tracking;
    OutputsDesk _outputs;
    LinkDesk _link;
    PanelsDesk _panels;
    ShellDesk _shell;
    const std::vector<DeskRow> _table;
    // The table read by step, in their order, and the frame's calls, in the order of the slots.
    std::vector<std::vector<Desk*>> _by_step;
    std::vector<FrameCall> _frame_calls;

    std::uint64_t _frames = 0;
    std::int64_t _step_usec = 0;
    bool _started = false;
    std::vector<std::string> _startup_log;
};

}  // namespace vxr
