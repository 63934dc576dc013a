#pragma once
// TrackingEngine: the app's one bridge to the tracking component. Starts and stops tracking with its
// refusals, passes camera and analysis settings through, pulls the component's frame once per frame while
// tracking runs, and on each new frame feeds the crowd tracker (crowd mode) and every trigger lane. It
// also wraps the preview calls of the tracking camera source and viewer.
// Does not: own the component (the app does) or the beat clock. Quantised lanes wait on the beat clock
// the engine follows (follow_beat_clock, normally the app-wide one), or on on_beat/on_bar forwarded by an
// owner that called set_beat_clock(true); with neither they fire at once.
// Main thread only; process() once a frame. Without a component every operation answers its neutral
// default (false, "", empty, the identity matrix, zero records) and the settings calls do nothing.
//
//   TrackingEngine engine(component_or_null, clock);
//   std::string refusal = engine.start("rear", "crowd");   // "" = accepted; `started` follows
//   engine.process(dt);                                     // every frame
//   double z = engine.head()[2];
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/tracking/crowd_tracker.h"
#include "analysis/tracking/tracker_frame.h"
#include "analysis/tracking/tracking_records.h"
#include "analysis/tracking/trigger_lane.h"
#include "native/tracking.h"
#include "platform/scene/clock.h"
#include "platform/scene/signal.h"

namespace vxr {

// TrackingMode words.
inline constexpr const char* TRACKING_MODE_OFF = "off";
inline constexpr const char* TRACKING_MODE_LANDMARK = "landmark";
inline constexpr const char* TRACKING_MODE_CROWD = "crowd";
inline constexpr const char* TRACKING_MODE_CAMERA = "camera";

// TrackingRefusal words (besides the component's own answer to start).
inline constexpr const char* REFUSAL_NO_PLUGIN = "no-plugin";
inline constexpr const char* REFUSAL_CAMERA_BUSY = "camera-busy";
inline constexpr const char* REFUSAL_NO_PERMISSION = "no-permission";

class BeatClock;

class TrackingEngine {
public:
    using LaneList = std::vector<std::pair<std::string, std::unique_ptr<TriggerLane>>>;

    // `component` may be null (not present); it must outlive the engine otherwise.
    TrackingEngine(VextrelTracking* component, const Clock& clock);
    ~TrackingEngine();
    TrackingEngine(const TrackingEngine&) = delete;
    TrackingEngine& operator=(const TrackingEngine&) = delete;

    // Set by the controller: whether the deck's camera engine runs (empty = no camera engine), and the
    // camera permission (empty = granted, as on a desktop).
    std::function<bool()> camera_engine_running;
    std::function<bool()> camera_permission_granted;
    std::function<void()> request_camera_permission;

    CrowdTracker crowd;

    Signal<std::string> started;  // mode
    Signal<std::string> failed;   // reason
    Signal<> stopped;
    Signal<> subject_acquired;
    Signal<> subject_lost;

    bool available() const { return _component != nullptr; }
    bool is_running() const { return _running; }
    const std::string& mode() const { return _mode; }
    bool lens_front() const { return _lens == "front"; }
    // An accepted start whose report has not arrived yet.
    bool is_start_pending() const { return _start_pending; }

    // "" when accepted or already running (or starting), else a refusal word or the component's answer.
    std::string start(const std::string& lens, const std::string& mode = TRACKING_MODE_LANDMARK);
    void stop();

    void process(double delta_sec);

    // Settings, passed straight through.
    void set_delegate(const std::string& d);
    void set_crowd_model(const std::string& name);
    void set_analysis_res(int h);
    void set_crowd_score(double v);
    void set_zoom(double ratio);
    void set_exposure(int index);
    void set_torch(bool on);
    void set_filter(double min_cutoff, double beta);
    void set_inference_rate(double hz);
    void set_hands(bool on);
    void set_hands_only(bool on);
    void rebaseline();
    void set_viewer(bool on);
    bool set_ae_lock(bool on);

    // Values of the current frame (the last one stays readable after a stop; test is_running() first).
    double value_at(int idx) const { return tracker_value(_frame, idx); }
    double presence() const { return value_at(IDX_PRESENCE); }
    std::array<double, 3> head() const;
    std::array<double, 2> hand() const;
    bool hand_present() const { return value_at(IDX_HAND_PRESENT) >= 0.5; }
    CrowdCount crowd_count();
    ExposureRange exposure_range();

    // Preview.
    bool preview_arm(unsigned tex_id, int w, int h);
    bool preview_pump();
    PreviewMatrix preview_transform();
    PublishTransform publish_transform();
    void preview_clear();
    std::string preview_stats();
    std::string preview_info();
    std::vector<std::uint8_t> preview_rgba();
    std::vector<float> debug_landmarks();
    std::vector<float> debug_hand_landmarks();

    // Lanes, in insertion order; a lane of the same name is replaced.
    TriggerLane& add_lane(const std::string& name, std::unique_ptr<TriggerLane> lane);
    const LaneList& lanes() const { return _lanes; }
    TriggerLane* lane(const std::string& name);

    // The beat grid. follow_beat_clock connects the clock's bar and beat events to the lanes (null: none);
    // the clock must outlive the engine, or be unfollowed first. Or an owner forwards the events itself
    // through on_beat/on_bar after set_beat_clock(true).
    void follow_beat_clock(BeatClock* clock);
    void set_beat_clock(bool wired);
    void on_beat(int index);
    void on_bar(int index);

private:
    void _on_started(const std::string& m);
    void _on_failed(const std::string& reason);
    void _on_stopped();
    void _drop_lanes();
    void _take(std::vector<float> frame);
    void _feed_crowd();
    void _feed_lanes();

    VextrelTracking* _component;
    const Clock& _clock;
    bool _running = false;
    bool _start_pending = false;
    std::string _mode = TRACKING_MODE_OFF;
    std::string _lens = "rear";
    double _last_seq = -1.0;
    TrackerFrame _frame;
    bool _string_fallback = false;
    bool _beat_clock = false;
    BeatClock* _followed = nullptr;
    ConnectionId _followed_bar = 0, _followed_beat = 0;
    LaneList _lanes;
    std::vector<ConnectionId> _connections;
};

}  // namespace vxr
