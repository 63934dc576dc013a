#pragma once
// ShowTracking: the show's side of camera tracking. At its start-up step it makes the tracking component
// the settings name (through the app's TrackingEnv), the tracking engine, the tracking camera source in
// the output world and the tracker viewer over the interface, and the trigger lanes of [triggers]. It
// starts tracking with the performer's camera and analysis settings pushed first and says every refusal on
// the status line; it hands the camera between the deck's camera engine and the tracker, so the deck's
// CAMERA source keeps a picture whichever holds the lens (the wall: claimed when tracking reports its
// start, released when it stops or fails); it restarts tracking 0.4 s after the mode, lens or hands
// change; it gives the crowd effects their points (CrowdSource) and the deck source the tracker's camera
// (TrackingCameraPort). Owns [tracking] and reads [triggers].
// Does not: build the TRACKING rows (tracking_rows.h, which hear `rows_stale`); send OSC (the outputs desk turns
// `osc_event` into the OSC output's events). Main thread; frame() once a frame.
//
//   ShowTracking t(env, graph, output_world, overlay, camera, deck, status, timers, clock, beat, host, kit);
//   t.apply_settings(record);  ...  t.build();      // after the OSC output
//   each frame: t.frame(dt);
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/tracking/track_camera_source.h"
#include "analysis/tracking/track_viewer.h"
#include "analysis/tracking/tracking_engine.h"
#include "controller/deck/effect_chain.h"
#include "controller/settings/settings_file.h"
#include "controller/kit/show_later.h"
#include "controller/kit/show_module.h"
#include "controller/kit/show_ports.h"
#include "controller/tracking/tracking_env.h"
#include "native/tracking_desktop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"

namespace vxr {

class BeatClock;
class DeckSource;
class Font;
class Node;
class PanelKit;
class RenderGraph;
class RenderTarget;
class StatusLine;
class Timers;

class ShowTracking : public ShowModule, public TrackingCameraPort, public CrowdSource {
public:
    static constexpr double RESTART_SEC = 0.4;
    static constexpr int CROWD_LOG_FRAMES = 60;  // frames between two crowd-point log lines

    // `env` absent: no component (every start refuses "no-plugin"). `overlay`: the node the viewer goes
    // under, drawn above the interface. `kit`: the viewer's label font.
    ShowTracking(Optional<TrackingEnv> env, RenderGraph& graph, RenderTarget& output_world, Node& overlay,
                 CameraPort& camera, DeckSource& deck, StatusLine& status, Timers& timers, const Clock& clock,
                 BeatClock& beat_clock, ShowHost& host, PanelKit& kit);
    ~ShowTracking() override;
    ShowTracking(const ShowTracking&) = delete;
    ShowTracking& operator=(const ShowTracking&) = delete;

    void apply_settings(const SettingsRecord& r) override;
    void collect_settings(SettingsRecord& r) const override;
    void build() override;
    // The component's own step (the live stand-in reads its camera), the engine's pull, the camera source.
    void frame(double delta_sec) override;

    // The rows' operations. Each marks the settings when it
    // changes one (a refusal or failure does not).
    void track_start();
    void set_enabled(bool on);
    bool enabled() const { return _cfg.enabled; }
    void toggle_crowd_mode();
    void toggle_lens();
    void set_zoom(double zoom);
    void toggle_ae_lock();
    void set_exposure(double index);
    void cycle_crowd_slots();
    void toggle_per_slot_osc();
    void set_filter_cutoff(double v);
    void set_filter_beta(double v);
    void rebaseline();
    void toggle_viewer();
    void set_hands(bool on);

    const TrackingSettings& config() const { return _cfg; }
    bool crowd_mode() const { return _cfg.crowd_spike; }
    bool switching() const { return _track_switching; }
    bool viewer_open() const { return _viewer && _viewer->is_open(); }
    // The engine; absent before build().
    Optional<TrackingEngine> engine() const;
    TrackCameraSource* camera_source() const { return _camera_src.get(); }
    TrackViewer* viewer() const { return _viewer; }
    // Lane name -> 0 or 1, in lane order.
    const std::vector<std::pair<std::string, int>>& trigger_states() const { return _trigger_state; }
    // "Head x·y·z": what the readout shows now.
    std::string head_readout() const;

    // TrackingCameraPort: the camera source and the tracker's state as the deck source reads them.
    bool running() const override;
    std::string lens() const override { return _cfg.lens; }
    std::shared_ptr<Texture> texture() const override;
    void run_camera(bool on) override;
    bool camera_via_tracker() const override;
    std::string start_camera_mode() override;

    // CrowdSource: the points of the crowd effects this frame.
    int crowd_points(std::array<CrowdPoint, CROWD_POINTS>& points) const override;

    Signal<> rows_stale;               // the rows' captions are due a re-sync
    Signal<std::string> osc_event;     // an OSC event address ("/vxr/out/track/acquired"), value 1
    Signal<> settings_changed;

private:
    void _build_trigger_lanes();
    bool _claim_wall_for_tracking();
    void _release_wall_from_tracking();
    void _restart();
    void _changed() { settings_changed.emit(); }
    std::string _mode_word() const { return _cfg.crowd_spike ? TRACKING_MODE_CROWD : TRACKING_MODE_LANDMARK; }
    bool _engine_running() const { return _engine && _engine->is_running(); }

    Optional<TrackingEnv> _env;  // absent: no component
    RenderGraph& _graph;
    RenderTarget& _output_world;
    Node& _overlay;
    CameraPort& _camera;
    DeckSource& _deck;
    StatusLine& _status;
    Timers& _timers;
    const Clock& _clock;
    BeatClock& _beat_clock;
    ShowHost& _host;
    PanelKit& _kit;

    TrackingSettings _cfg;
    TriggerSpecs _triggers_cfg;
    // Declared so that each goes before what it calls: the camera source tells the engine to stop
    // writing, the engine lets go of the component.
    DesktopTracking _component;
    std::unique_ptr<TrackingEngine> _engine;
    std::unique_ptr<TrackCameraSource> _camera_src;
    TrackViewer* _viewer = nullptr;  // a child of `_overlay`, removed when this concern goes
    std::shared_ptr<Font> _viewer_font;
    std::vector<std::pair<std::string, int>> _trigger_state;
    bool _track_switching = false;
    bool _camera_wanted = false;  // the deck asked for the tracker's camera while a start was pending
    bool _lens_handed = false;    // the camera engine gave the lens up for a start not yet reported
    mutable int _crowd_frames = 0;
    Lifetime _alive;  // last: the beat clock and the timers may outlive this concern
};

}  // namespace vxr
