#pragma once
// LinkShow: the video link as the show runs it. Builds the nodes when the link is on (at start-up when
// [link] enabled, and from the "Video link" toggle) and frees them when it goes off, or rebuilds them on a
// role change: the discovery beacon, the control channel, the sender, and on a main the peer-slot receiver
// with its picture layer over the output (the TD receiver and its layer on the first SRT pull) and, for
// H.264, the tripwire. Answers stream requests from listed peers only, sends the beat to the followers at
// every bar, tempo change and tap, and on a cam phone follows the main's beat. Shows the link statistics on
// the status bar every second, and lends its receivers to lane B (NET and TD), which goes back to its clips
// when the link goes. Whom to pull is LinkPulls'; the rows are LinkRows'; the beat following is
// LinkBeatFollower's. Main thread.
//
//   LinkShow link(env, {timers, status, bar, beat_clock, queue, lane_b, camera, deck, output_world, perf});
//   link.apply_settings(record);  link.build();   each frame: link.frame(dt);
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controller/link/link_env.h"
#include "controller/link/link_follower.h"
#include "controller/link/link_nodes.h"
#include "controller/link/link_pulls.h"
#include "controller/link/link_rows.h"
#include "controller/settings/settings_file.h"
#include "controller/kit/show_later.h"
#include "controller/kit/show_module.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"
#include "platform/scene/timers.h"

namespace vxr {

class BeatClock;
class CameraPort;
class DeckSource;
class LaneB;
class PanelKit;
class PerfMode;
class RenderTarget;
class SeqQueue;
class SoakRun;
class StatusBar;
class StatusLine;
class VBox;

struct LinkShowParts {
    Timers& timers;
    StatusLine& status;
    StatusBar& bar;
    BeatClock& beat_clock;
    SeqQueue& queue;  // the bar index, and where "seq" messages go
    LaneB& lane_b;
    CameraPort& camera;
    DeckSource& deck;
    RenderTarget& output_world;  // what stream 0 sends
    PerfMode& perf;              // the layer faders
    SoakRun& soak;               // the running soak log's notes
};

class LinkShow : public ShowModule, public LinkPort {
public:
    static constexpr double STATS_SEC = 1.0;
    static constexpr double PARTING_SEC = LinkControl::SEND_TIMEOUT_SECS + 0.5;

    LinkShow(LinkEnv& env, LinkShowParts parts);
    ~LinkShow() override;
    LinkShow(const LinkShow&) = delete;
    LinkShow& operator=(const LinkShow&) = delete;

    // The tracker's camera, once tracking exists (absent: stream 1 always runs the deck camera).
    void set_tracking(TrackingCameraPort& tracking) { _tracking.fill(tracking); }
    void refresh_peer_rows() override { _refresh_rows(); }

    void apply_settings(const SettingsRecord& r) override;
    void collect_settings(SettingsRecord& r) const override;
    // The start-up step: the clock's signals, then the link when it is on.
    void build() override;
    // The nodes' steps, the parting channels, the latency stamp.
    void frame(double delta_sec) override;

    // Before the environment goes: the nodes and parting channels are freed, nothing is sent, and the link
    // is not built again.
    void release();

    // The VIDEO LINK section's rows (SidePanelActions::link_rows).
    void build_rows(PanelKit& kit, VBox& section);

    // The rows' actions: the link on and off, its role, the debug counter, the auto-pull toggle and the
    // phase trim slider.
    void set_enabled(bool on);
    void cycle_role();
    void set_debug_counter(bool on);
    void set_auto_pull(bool on);
    void set_phase_trim(double ms);
    double alpha_for_peer(const std::string& name) const;
    void apply_layer_alphas() override;

    // LinkPort.
    bool sends_camera() const override { return _n.uses_camera && _n.sender && _n.sender->is_active(); }
    void send_beat() override;
    LaneBRemote lane_b_remote() const override;
    bool send_remote_slot(const LaneBRemote& to, int slot) override;
    bool send_remote_auto(const LaneBRemote& to, bool on) override;
    std::string layer_sender(int which) const override;
    void set_peer_alpha(const std::string& name, double v, bool announce = true) override;

    // For neighbours and tests.
    bool built() const { return _n.built(); }
    const LinkSettings& link_settings() const { return _s; }
    LinkNodes& nodes() { return _n; }
    LinkPulls& pulls() { return _pulls; }
    LinkRows& rows() { return _rows; }
    LinkBeatFollower& follower() { return _follower; }
    std::string display_name() const;
    // The soak log's "peer_slot" (false) or "td_slot" (true): "no-link" / "not-built" without that
    // receiver, else the sender's name ("-" when none) and the receiver's freshness.
    std::string slot_text(bool td) const;
    void update_stats();

    Signal<> settings_changed;

private:
    void _build_link();
    void _teardown_link();
    bool _ensure_td_source();
    void _on_freshness(bool td, Freshness state);
    void _refresh_layer_visibility();
    void _refresh_rows();
    void _on_stream_requested(int stream_id, const std::string& dest_ip, int dest_port, double fps,
                              double quality, const std::string& codec, const std::string& transport);
    void _on_stream_stopped(int stream_id, const std::string& remote_ip);
    void _on_beat(const std::string& from, double bpm, int beat, int bar, double phase);
    void _release_camera();
    void _stop_streams_to_lost_peers();
    LinkControl& _parting();

    LinkEnv& _env;
    LinkShowParts _p;
    Optional<TrackingCameraPort> _tracking;  // absent: stream 1 runs the deck camera
    LinkSettings _s;
    LinkNodes _n;
    LinkPulls _pulls;
    LinkRows _rows;
    LinkBeatFollower _follower;
    Timer _pull_timer;
    Timer _stats_timer;
    int _bc_beat_index = 0;  // the beat clock's latest beat
    double _time = 0.0;      // frame time, for the parting channels
    std::vector<std::pair<std::unique_ptr<LinkControl>, double>> _partings;  // channel, frame time it goes
    bool _stamp_shown = false;
    bool _released = false;
    Lifetime _alive;  // last: the clock's handlers for a freed link are dropped
};

}  // namespace vxr
