/*
 * Runs the tracking engine for the show and shares one camera lens between it and the deck.
 * Settings must be applied before build(), which makes the engine, trigger lanes, camera source
 * and viewer from them. Starts and stops go to the engine, and its started, failed and stopped
 * signals move the deck's picture to or from the tracker. _lens_handed, _camera_wanted and
 * _track_switching carry a hand-over across those signals. Where a changed setting needs a fresh
 * start, _restart() stops the engine now and starts it again after a delay.
 */
#include "controller/tracking/tracking_show.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/sound/beat_clock.h"
#include "controller/deck/deck_source.h"
#include "controller/kit/panel_kit.h"
#include "controller/kit/status_line.h"
#include "controller/kit/text_case.h"
#include "controller/tracking/tracking_crowd.h"
#include "platform/gfx/render_target.h"
#include "platform/os/log.h"
#include "platform/scene/node.h"
#include "platform/scene/timers.h"

namespace vxr {

ShowTracking::ShowTracking(Optional<TrackingEnv> env, RenderGraph& graph, RenderTarget& output_world, Node& overlay,
                           CameraPort& camera, DeckSource& deck, StatusLine& status, Timers& timers,
                           const Clock& clock, BeatClock& beat_clock, ShowHost& host, PanelKit& kit)
    : _env(env),
      _graph(graph),
      _output_world(output_world),
      _overlay(overlay),
      _camera(camera),
      _deck(deck),
      _status(status),
      _timers(timers),
      _clock(clock),
      _beat_clock(beat_clock),
      _host(host),
      _kit(kit) {}

ShowTracking::~ShowTracking() {
    // Comes first, to cut off the bar, beat and restart-timer callbacks: they capture this object,
    // and the clock and timers are not owned here.
    _alive.expire();
    // The viewer lives in the tree, which outlives this concern: it goes now, with the engine it reads.
    if (_viewer && _viewer->parent()) _viewer->parent()->remove_child(_viewer);
    _viewer = nullptr;
}

void ShowTracking::apply_settings(const SettingsRecord& r) {
    _cfg = r.tracking;
    // Any word but "front" becomes "rear", so toggle_lens() has just two values to switch between.
    _cfg.lens = _cfg.lens == "front" ? "front" : "rear";
    _cfg.crowd_slots = std::clamp(_cfg.crowd_slots, 1, CrowdTracker::K);
    _triggers_cfg = r.triggers;
}

// Copies field by field, so values with no row here, such as stand_in and crowd_min_conf, stay as
// the record already has them. A start that was refused has set enabled to false, and that is what
// gets collected.
void ShowTracking::collect_settings(SettingsRecord& r) const {
    TrackingSettings& t = r.tracking;
    t.enabled = _cfg.enabled;
    t.lens = _cfg.lens;
    t.zoom = _cfg.zoom;
    t.crowd_slots = _cfg.crowd_slots;
    t.ae_lock = _cfg.ae_lock;
    t.exposure = _cfg.exposure;
    t.torch = _cfg.torch;
    t.filter_min_cutoff = _cfg.filter_min_cutoff;
    t.filter_beta = _cfg.filter_beta;
    t.inference_hz = _cfg.inference_hz;
    t.hands = _cfg.hands;
    t.hands_only = _cfg.hands_only;
    t.crowd_spike = _cfg.crowd_spike;
    t.crowd_osc_slots = _cfg.crowd_osc_slots;
}

Optional<TrackingEngine> ShowTracking::engine() const {
    return _engine ? Optional<TrackingEngine>(*_engine) : Optional<TrackingEngine>();
}

// ---------------------------------------------------------------------------------------------------------
// Build.

void ShowTracking::build() {
    // A second call must do nothing, or the engine would be replaced under the camera source and
    // viewer that point at it, and the clock handlers would be connected twice.
    if (_engine) return;
    if (_env.present() && _env->make_component) _component = _env->make_component(_cfg.stand_in);
    // 1. The engine, with the deck's camera engine as the holder of the lens it must not take.
    _engine = std::make_unique<TrackingEngine>(_component.component(), _clock);
    CameraPort* camera = &_camera;
    _engine->camera_engine_running = [camera] { return camera->is_running(); };
    // 2. The crowd tracker as the settings tune it.
    CrowdTracker& crowd = _engine->crowd;
    if (crowd.slot_count() != _cfg.crowd_slots) crowd.set_slots(_cfg.crowd_slots);
    crowd.min_conf = _cfg.crowd_min_conf;
    crowd.max_jump = _cfg.crowd_max_jump;
    crowd.acquire_frames = _cfg.crowd_acquire_frames;
    crowd.grace_ms = _cfg.crowd_grace_ms;
    crowd.cooldown_ms = _cfg.crowd_slot_cooldown_ms;
    crowd.energy_gain = _cfg.crowd_energy_gain;
    crowd.filter_min_cutoff = _cfg.filter_min_cutoff;
    crowd.filter_beta = _cfg.filter_beta;
    // 3. The engine's reports.
    _engine->started.connect([this](const std::string& mode) {
        // The start succeeded, so a later failure must no longer give the lens back on account of
        // this hand-over.
        _lens_handed = false;
        // run_camera() was called while the start was still pending and left its wish in this
        // flag; the camera source can start now.
        if (_camera_wanted && _camera_src) {
            _camera_wanted = false;
            _camera_src->start();
        }
        const bool took = _claim_wall_for_tracking();
        // The camera alone is no tracking: the deck's own source text stays.
        if (mode == TRACKING_MODE_CAMERA) return;
        _status.flash(took ? "TRACKING ON \u2014 CAMERA NOW VIA TRACKING" : "TRACKING ON");
    });
    _engine->failed.connect([this](const std::string& reason) {
        _cfg.enabled = false;
        rows_stale.emit();
        _release_wall_from_tracking();
        // A start that failed after the deck's camera engine gave up the lens gives it back.
        if (_lens_handed && _deck.source_is_camera() && !_camera.is_running()) _deck.apply_source();
        _lens_handed = false;
        _status.flash("TRACKING: " + upper_utf8(reason));
    });
    // The stop inside _restart() also arrives here, but the release then returns early because
    // _track_switching is set.
    _engine->stopped.connect([this] { _release_wall_from_tracking(); });
    _engine->subject_acquired.connect([this] {
        _status.flash("TRACK: SUBJECT LOCKED");
        osc_event.emit("/vxr/out/track/acquired");
    });
    _engine->subject_lost.connect([this] {
        _status.flash("TRACK: SUBJECT LOST");
        osc_event.emit("/vxr/out/track/lost");
    });
    // Quantised lanes wait on the show's beat clock, which may outlive this concern.
    _engine->set_beat_clock(true);
    {
        _beat_clock.bar.connect([this](int i) {
            if (_engine) _engine->on_bar(i);
        }, _alive.token());
        _beat_clock.beat.connect([this](int i) {
            if (_engine) _engine->on_beat(i);
        }, _alive.token());
    }
    // 4. The trigger lanes.
    _build_trigger_lanes();
    // 5. The camera source inside the output world.
    Canvas* canvas = _env.present() ? _env->canvas : nullptr;
    // Either pointer may be null; the camera source is still made, so the rest of this class can
    // rely on it after build().
    ShaderLibrary* shaders = _env.present() ? _env->shaders : nullptr;
    _camera_src = std::make_unique<TrackCameraSource>(_graph, canvas, shaders, _clock, _output_world.width(),
                                                       _output_world.height());
    _camera_src->target().set_parent(&_output_world);
    _camera_src->engine = _engine.get();
    _camera_src->rot_offset = _cfg.publish_rot;
    _camera_src->mirror_override = _cfg.publish_mirror;
    _camera_src->camera_failed.connect([this](const std::string& reason) { _deck.on_camera_failed(reason); });
    // 6. The viewer above the interface.
    _viewer_font = _kit.body_font(static_cast<int>(TrackViewer::LABEL_PX));
    const Vec2 screen = _host.screen_size();
    // The viewer borrows the font, which _viewer_font keeps alive. The overlay holds the viewer as
    // a child, so the destructor has to take it out of the tree.
    _viewer = _overlay.make_child<TrackViewer>(_viewer_font.get(), static_cast<int>(screen.x),
                                               static_cast<int>(screen.y));
    _viewer->set_name("TrackViewer");
    _viewer->engine = _engine.get();
    _viewer->set_visible(false);
    // 7. Tracking as the settings left it.
    if (_cfg.enabled) track_start();
}

void ShowTracking::_build_trigger_lanes() {
    for (const auto& [name, value] : _triggers_cfg) {
        // One value that does not parse costs only its own lane; the loop goes on with the others.
        std::optional<TriggerLaneSpec> spec = TriggerLaneSpec::parse(value);
        if (!spec) {
            log_line("track", "trigger '%s' skipped (want: channel enter exit [dwell_ms quantise invert]): %s",
                     name.c_str(), value.c_str());
            continue;
        }
        TriggerLane& lane = _engine->add_lane(name, spec->make_lane());
        auto found = std::find_if(_trigger_state.begin(), _trigger_state.end(),
                                  [&](const auto& e) { return e.first == name; });
        // The state list holds one entry per name: a name already there goes back to 0 instead of
        // being added again.
        if (found == _trigger_state.end()) {
            _trigger_state.emplace_back(name, 0);
        } else {
            found->second = 0;
        }
        // A copy, because the handlers below outlive this loop and apply_settings() can replace
        // the entry that name refers to.
        const std::string lane_name = name;
        // Finds the entry by name on each call rather than holding a reference, which later
        // additions to the list could invalidate.
        auto set_state = [this, lane_name](int s) {
            for (auto& e : _trigger_state)
                if (e.first == lane_name) e.second = s;
        };
        lane.fired.connect([this, set_state, lane_name] {
            set_state(1);
            _status.flash("TRIG: " + upper_utf8(lane_name));
        });
        lane.released.connect([set_state] { set_state(0); });
    }
    if (!_triggers_cfg.empty()) {
        // Counts the engine's lanes, not the settings, so skipped triggers are left out.
        log_line("track", "%d trigger lane(s) armed", static_cast<int>(_engine->lanes().size()));
    }
}

void ShowTracking::frame(double delta_sec) {
    // The component runs before the engine built on it, and the engine before the camera source
    // that points at it, so new values can pass down the chain within one frame. The component is
    // processed even while there is no engine.
    _component.process(delta_sec);
    if (!_engine) return;
    _engine->process(delta_sec);
    if (_camera_src) _camera_src->process(delta_sec);
    if (_viewer) {
        const Vec2 screen = _host.screen_size();
        _viewer->set_screen_size(static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Start, stop, the wall.

void ShowTracking::track_start() {
    // Before build() this returns without a message, but the request is not lost: set_enabled()
    // has already stored it, and build() starts tracking when enabled is set.
    if (!_engine) return;
    if (!_engine->available()) {
        _status.flash("TRACKING: NO PLUGIN (DESKTOP?)");
        _cfg.enabled = false;
        rows_stale.emit();
        return;
    }
    // The tracker holding the lens for the deck's camera alone: tracking takes over through a restart (a
    // start while it runs would change nothing).
    if (_engine->is_running() && _engine->mode() == TRACKING_MODE_CAMERA) {
        _restart();
        return;
    }
    TrackingEngine& e = *_engine;
    // The whole set is sent on each start, because set_zoom(), set_exposure() and toggle_ae_lock()
    // reach the engine only while it runs. A zoom chosen while tracking was off arrives here.
    e.set_delegate(_cfg.delegate);
    e.set_crowd_model(_cfg.crowd_model);
    e.set_analysis_res(_cfg.analysis_res);
    e.set_crowd_score(_cfg.crowd_min_conf);
    e.set_zoom(_cfg.zoom);
    e.set_exposure(_cfg.exposure);
    e.set_torch(_cfg.torch);
    if (_cfg.ae_lock) e.set_ae_lock(true);
    e.set_filter(_cfg.filter_min_cutoff, _cfg.filter_beta);
    e.set_inference_rate(_cfg.inference_hz);
    e.set_hands(_cfg.hands);
    e.set_hands_only(_cfg.hands_only);
    // The deck's camera engine gives the lens up first.
    const bool handed = _deck.source_is_camera() && _camera.is_running();
    if (handed) _camera.stop();
    const std::string refusal = e.start(_cfg.lens, _mode_word());
    // An empty refusal means the start was accepted, not that tracking runs; the started or failed
    // signal brings the outcome.
    if (refusal.empty()) {
        if (handed) _status.flash("TRACKING ON \u2014 HANDING THE LENS OVER");
        _lens_handed = handed;
    } else {
        if (handed) _camera.start();
        // Must be cleared before the release on the next line, which does nothing while the flag
        // is set.
        _track_switching = false;
        _release_wall_from_tracking();
        _cfg.enabled = false;
        if (refusal == REFUSAL_CAMERA_BUSY) {
            _status.flash("TRACKING BLOCKED: CAMERA SOURCE HOLDS THE LENS");
        } else if (refusal == REFUSAL_NO_PERMISSION) {
            _status.flash("TRACKING: GRANT CAMERA, THEN RE-TAP");
        } else {
            _status.flash("TRACKING: " + upper_utf8(refusal));
        }
    }
    rows_stale.emit();
}

void ShowTracking::set_enabled(bool on) {
    // Stored before track_start(), which sets it back to false on a refusal. The rows are
    // refreshed last and so show the outcome, not the wish.
    _cfg.enabled = on;
    _changed();
    if (on) {
        track_start();
    } else if (_engine) {
        // The deck's picture is given back by the stopped handler, not here.
        _engine->stop();
    }
    rows_stale.emit();
}

// True only when this very call moved the deck's picture to the tracker. It is false when the deck
// shows another source, when the picture already came through the tracker, or when apply_source()
// chose otherwise.
bool ShowTracking::_claim_wall_for_tracking() {
    if (!_deck.source_is_camera() || _deck.cam_via_tracking()) return false;
    _deck.apply_source();
    return _deck.cam_via_tracking();
}

void ShowTracking::_release_wall_from_tracking() {
    // A restart stops the engine only to start it again. Releasing the picture now could let the
    // deck's own camera take the lens in the gap.
    if (_track_switching) return;
    if (!_deck.source_is_camera() || !_deck.cam_via_tracking()) return;
    _deck.apply_source();
    _status.flash("CAMERA: TRACKING RELEASED THE LENS");
}

void ShowTracking::_restart() {
    if (!_engine) return;
    // Set before the stop, so the stopped handler already sees it and leaves the deck's picture
    // alone.
    _track_switching = true;
    _engine->stop();
    _timers.after(
        RESTART_SEC,
        [this] {
            _track_switching = false;
            // Read again after the delay, because tracking may have been switched off meanwhile.
            // In that case the release held back during the switch is made now.
            if (_cfg.enabled) {
                track_start();
            } else {
                _release_wall_from_tracking();
            }
        },
        _alive.token());
}

// ---------------------------------------------------------------------------------------------------------
// The rows' operations.

void ShowTracking::toggle_crowd_mode() {
    _cfg.crowd_spike = !_cfg.crowd_spike;
    rows_stale.emit();
    // The mode is fixed when the engine starts, so running tracking needs a restart to change it.
    // With tracking off, the next start picks it up.
    if (_cfg.enabled) _restart();
    _changed();
    _status.flash(std::string("TRACKING MODE: ") + (_cfg.crowd_spike ? "CROWD" : "LANDMARK"));
}

void ShowTracking::toggle_lens() {
    _cfg.lens = _cfg.lens == "front" ? "rear" : "front";
    rows_stale.emit();
    // The lens is an argument of start(), so it cannot change on a running engine either.
    if (_cfg.enabled) _restart();
    _changed();
}

void ShowTracking::set_hands(bool on) {
    _cfg.hands = on;
    // The new value reaches the engine through track_start(), which the restart calls after its
    // delay.
    if (_cfg.enabled) _restart();
    _changed();
}

void ShowTracking::set_zoom(double zoom) {
    // A request for 14 is stored as 10 and one for 0.5 as 1. While the engine is off the value is
    // only stored.
    _cfg.zoom = std::clamp(zoom, 1.0, 10.0);
    if (_engine_running()) _engine->set_zoom(_cfg.zoom);
    _changed();
}

void ShowTracking::toggle_ae_lock() {
    _cfg.ae_lock = !_cfg.ae_lock;
    if (_engine_running()) {
        if (!_engine->set_ae_lock(_cfg.ae_lock)) {
            // A refusal stores false before _changed() runs, so a lock the camera did not take is
            // not kept as on.
            _cfg.ae_lock = false;
            _status.flash("AE LOCK REFUSED BY CAMERA");
        } else {
            _status.flash(std::string("AE/AWB ") + (_cfg.ae_lock ? "LOCKED" : "AUTO"));
        }
    }
    rows_stale.emit();
    _changed();
}

void ShowTracking::set_exposure(double index) {
    // Clamped, then rounded with halves away from zero: 2.5 gives 3, -2.5 gives -3, and 40 gives
    // 12.
    _cfg.exposure = static_cast<int>(std::lround(std::clamp(index, -12.0, 12.0)));
    if (_engine_running()) _engine->set_exposure(_cfg.exposure);
    _changed();
}

void ShowTracking::cycle_crowd_slots() {
    // Steps by two and wraps to 2 when the next step would pass K. If K were 8, a count of 6 would
    // go to 8 and then to 2, and an odd 5 to 7 and then to 2.
    const int next = _cfg.crowd_slots + 2 > CrowdTracker::K ? 2 : _cfg.crowd_slots + 2;
    _cfg.crowd_slots = next;
    if (_engine) _engine->crowd.set_slots(next);
    rows_stale.emit();
    _changed();
    _status.flash("CROWD SLOTS: " + std::to_string(next) + " (identities reset)");
}

void ShowTracking::toggle_per_slot_osc() {
    _cfg.crowd_osc_slots = !_cfg.crowd_osc_slots;
    rows_stale.emit();
    _changed();
    // Four addresses per slot: 6 slots announce 24, and switching off announces 0.
    const int n = _cfg.crowd_osc_slots ? _cfg.crowd_slots * 4 : 0;
    _status.flash(std::string("PER-SLOT OSC: ") + (_cfg.crowd_osc_slots ? "ON" : "OFF") + " (" + std::to_string(n) +
                  " addresses)");
}

void ShowTracking::set_filter_cutoff(double v) {
    _cfg.filter_min_cutoff = std::clamp(v, 0.1, 3.0);
    // set_filter() takes both values together, so the unchanged beta goes along. Unlike zoom, this
    // is sent whenever the engine exists, running or not.
    if (_engine) _engine->set_filter(_cfg.filter_min_cutoff, _cfg.filter_beta);
    _changed();
}

void ShowTracking::set_filter_beta(double v) {
    _cfg.filter_beta = std::clamp(v, 0.0, 0.2);
    if (_engine) _engine->set_filter(_cfg.filter_min_cutoff, _cfg.filter_beta);
    _changed();
}

void ShowTracking::rebaseline() {
    if (_engine) _engine->rebaseline();
    _status.flash("TRACK: REBASELINE");
}

void ShowTracking::toggle_viewer() {
    if (!_viewer) return;
    _viewer->set_open(!_viewer->is_open());
}

// ---------------------------------------------------------------------------------------------------------
// Read-outs.

std::string ShowTracking::head_readout() const {
    if (!_engine_running()) return "OFF";
    char buf[96];
    const std::string& mode = _engine->mode();
    if (mode == TRACKING_MODE_CROWD) {
        const CrowdAggregates a = _engine->crowd.aggregates();
        // Five people with an overflow read as "CROWD 5 · x 0.42 · spread 0.18 · OVF"; without the
        // overflow the last part is missing.
        std::snprintf(buf, sizeof buf, "CROWD %d \u00B7 x %.2f \u00B7 spread %.2f%s", a.count, a.centroid_x, a.spread,
                      a.overflow > 0.5 ? " \u00B7 OVF" : "");
        return buf;
    }
    if (mode == TRACKING_MODE_CAMERA) return "CAMERA ONLY";
    const auto h = _engine->head();
    // Below a presence of 0.5 the three numbers still show, marked "(NO SUBJECT)".
    // landmark_crowd_points() drops the head at the same limit.
    std::snprintf(buf, sizeof buf, "%.2f \u00B7 %.2f \u00B7 %.2f %s", h[0], h[1], h[2],
                  _engine->presence() < 0.5 ? "(NO SUBJECT)" : "");
    return buf;
}

// ---------------------------------------------------------------------------------------------------------
// The deck's camera through the tracker.

bool ShowTracking::running() const { return _camera_src && _engine_running(); }

std::shared_ptr<Texture> ShowTracking::texture() const { return _camera_src ? _camera_src->texture() : nullptr; }

void ShowTracking::run_camera(bool on) {
    if (!_camera_src) return;
    if (!on) {
        // Withdraws a wish left by an earlier call, or the started handler would turn the camera
        // source on after it was switched off.
        _camera_wanted = false;
        _camera_src->stop();
        // The tracker held the lens for the deck's camera alone: nobody needs it now.
        if (!_cfg.enabled && _engine && _engine->mode() == TRACKING_MODE_CAMERA) _engine->stop();
        return;
    }
    // An accepted start reports later: the camera source starts once the tracker runs.
    if (!_engine_running() && _engine && _engine->is_start_pending()) {
        _camera_wanted = true;
        return;
    }
    _camera_src->start();
}

// Tells whether the deck's camera could go through the tracker, not whether it does now. It stays
// false until build() has made the engine.
bool ShowTracking::camera_via_tracker() const {
    return _cfg.camera_through_tracker && _engine && _engine->available();
}

// Starts the engine for the picture alone, without the tuning that track_start() sends and without
// stopping the deck's camera. Returns the refusal, or an empty string when the start was accepted.
std::string ShowTracking::start_camera_mode() {
    if (!_engine) return REFUSAL_NO_PLUGIN;
    return _engine->start(_cfg.lens, TRACKING_MODE_CAMERA);
}

// ---------------------------------------------------------------------------------------------------------
// The crowd effects' points.

int ShowTracking::crowd_points(std::array<CrowdPoint, CROWD_POINTS>& points) const {
    points = {};
    if (!_engine_running()) return 0;
    const TrackingEngine& e = *_engine;
    if (e.mode() == TRACKING_MODE_LANDMARK) {
        LandmarkInput in;
        in.presence = e.presence();
        const auto h = e.head();
        in.head_x = h[0];
        in.head_y = h[1];
        in.head_size = e.value_at(IDX_HEAD_SIZE);
        in.hand_present = e.hand_present();
        in.hand_x = e.hand()[0];
        in.hand_y = e.hand()[1];
        return landmark_crowd_points(in, points);
    }
    if (e.mode() != TRACKING_MODE_CROWD) return 0;
    // Keeps the loop inside the points array when the tracker has more slots than the effects can
    // draw.
    const int n = std::min(e.crowd.slot_count(), CROWD_POINTS);
    // The fill matters only while the deck shows the tracker's picture. With a fit of 1,
    // crowd_slot_point() just mirrors y, so a raw 0.3 lands at 0.7 before the edges are clamped.
    const double fit = _deck.cam_via_tracking() && _camera_src ? std::max<double>(_camera_src->last_fit, 0.001) : 1.0;
    const bool flip = _cfg.crowd_fx_flip;
    bool any = false;
    double top0 = 0.0, bottom0 = 0.0;
    CrowdSlotRaw raw0;
    for (int i = 0; i < n; ++i) {
        CrowdSlotRaw raw{e.crowd.slot_raw(i, CrowdTracker::CH_X), e.crowd.slot_raw(i, CrowdTracker::CH_Y),
                         e.crowd.slot_raw(i, CrowdTracker::CH_SIZE),
                         e.crowd.slot_raw(i, CrowdTracker::CH_PRESENT) >= 0.5};
        double top = 0.0, bottom = 0.0;
        // Each slot keeps its own index, present or not, so the returned count is the number of
        // slots, not of people. An empty slot has 0 as its last value.
        points[static_cast<std::size_t>(i)] = crowd_slot_point(raw, fit, flip, &top, &bottom);
        any = any || raw.present;
        if (i == 0) raw0 = raw, top0 = top, bottom0 = bottom;
    }
    // The counter moves only on calls where someone is present, so an empty room neither logs nor
    // uses up the interval.
    if (any && _crowd_frames++ % CROWD_LOG_FRAMES == 0 && n > 0) {
        log_line("crowdfx", "%s", crowd_slot_log(raw0, points[0], top0, bottom0, fit, flip).c_str());
    }
    return n;
}

}  // namespace vxr
