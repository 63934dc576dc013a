/*
 * Stands between the tracking component and its users. Requests go straight down to the component,
 * while its signals come back through handlers that update the running state before passing the
 * news on. While running, process() polls one frame, replaces bad numbers, and hands a new frame
 * to the crowd and the trigger lanes. Lanes also receive beats and bars from a followed clock.
 * Without a component, calls that need one do nothing or return an empty, false or default answer.
 */
#include "analysis/tracking/tracking_engine.h"

#include <cmath>

#include "analysis/sound/beat_clock.h"
#include "platform/os/log.h"

namespace vxr {

// The handlers capture `this`, so the engine must stay at one address while connected. The order
// of these connections is relied on by the destructor, which disconnects them by index.
TrackingEngine::TrackingEngine(VextrelTracking* component, const Clock& clock) : _component(component), _clock(clock) {
    if (!_component) return;
    _connections.push_back(_component->tracking_started.connect([this](const std::string& m) { _on_started(m); }));
    _connections.push_back(_component->tracking_failed.connect([this](const std::string& r) { _on_failed(r); }));
    _connections.push_back(_component->tracking_stopped.connect([this] { _on_stopped(); }));
    _connections.push_back(_component->subject_acquired.connect([this] { subject_acquired.emit(); }));
    _connections.push_back(_component->subject_lost.connect([this] { subject_lost.emit(); }));
}

TrackingEngine::~TrackingEngine() {
    // Done before the component check, because a clock can be followed without a component. Both
    // the followed clock and the component must still be alive here, since their signals are
    // accessed to disconnect.
    follow_beat_clock(nullptr);
    if (!_component) return;
    _component->tracking_started.disconnect(_connections[0]);
    _component->tracking_failed.disconnect(_connections[1]);
    _component->tracking_stopped.disconnect(_connections[2]);
    _component->subject_acquired.disconnect(_connections[3]);
    _component->subject_lost.disconnect(_connections[4]);
}

// An empty answer means the start was accepted or one is already under way; whether tracking
// really runs is told later by started or failed. Any other text is the reason for refusal, either
// from here or passed on from the component.
std::string TrackingEngine::start(const std::string& lens, const std::string& mode) {
    if (!_component) return REFUSAL_NO_PLUGIN;
    // A start already accepted but not yet reported counts as running: a second component start
    // would restart the camera under the first.
    if (_running || _start_pending) return "";
    // The camera check comes before the permission check, so a busy camera does not raise a
    // permission request. Either callback may be unset, and its check is then skipped.
    if (camera_engine_running && camera_engine_running()) return REFUSAL_CAMERA_BUSY;
    if (camera_permission_granted && !camera_permission_granted()) {
        // The request does not resume the start: this call is refused, and the caller has to start
        // again once permission is granted.
        if (request_camera_permission) request_camera_permission();
        return REFUSAL_NO_PERMISSION;
    }
    _lens = lens;
    const std::string answer = _component->start(mode, lens);
    if (answer != "ok") return answer;
    _start_pending = true;
    return "";
}

// The state is off as soon as this returns, without waiting for the component. No signal is
// emitted here; stopped is passed on, and the lanes dropped, when the component reports.
void TrackingEngine::stop() {
    // Also while a start is pending, so that a tracker switched off before it reported does not then
    // take the lens anyway.
    if (_component && (_running || _start_pending)) _component->stop();
    _start_pending = false;
    _running = false;
    _mode = TRACKING_MODE_OFF;
}

void TrackingEngine::_on_started(const std::string& m) {
    _start_pending = false;
    _running = true;
    _mode = m;
    started.emit(m);
}

// State and lanes are settled before the signal goes out, so a listener that reads the engine
// finds it already off.
void TrackingEngine::_on_failed(const std::string& reason) {
    _start_pending = false;
    _running = false;
    _mode = TRACKING_MODE_OFF;
    _drop_lanes();
    failed.emit(reason);
}

void TrackingEngine::_on_stopped() {
    _running = false;
    _mode = TRACKING_MODE_OFF;
    _drop_lanes();
    stopped.emit();
}

void TrackingEngine::_drop_lanes() {
    // Walking by index rereads the size each time, so a lane appended during the loop would not
    // invalidate it.
    for (size_t i = 0; i < _lanes.size(); ++i) _lanes[i].second->drop();
}

// The array answer is tried first. If it has another type, the engine switches to the text form
// and reads it in the same call, so this poll is not lost. Nothing here switches back, so the log
// line appears once per engine.
void TrackingEngine::process(double /*delta_sec*/) {
    if (!_component || !_running) return;
    if (!_string_fallback) {
        const NativeAnswer answer = _component->getFrame();
        if (auto frame = float_array(answer)) {
            _take(std::move(*frame));
            return;
        }
        _string_fallback = true;
        log_line("track", "getFrame() marshalled as %s — using string fallback", native_answer_type(answer));
    }
    const auto text = _component->getFrameStr();
    if (!text || text->empty()) return;
    std::vector<float> frame;
    // Both forms end as the same float array, so everything after _take() is unaware of which one
    // was used.
    for (const auto& f : split_fields(*text)) frame.push_back(static_cast<float>(field_number(f)));
    _take(std::move(frame));
}

// The newest frame is stored even when its counter repeats, but the crowd and the lanes are fed
// once per counter value. Polling faster than the component produces frames therefore does not
// feed the same measurement twice.
void TrackingEngine::_take(std::vector<float> frame) {
    if (frame.empty()) return;
    // Non-finite values from the component never reach uniforms, OSC or the modulation matrix.
    for (auto& v : frame)
        if (!std::isfinite(v)) v = 0.0f;
    _frame = std::move(frame);
    if (_frame[0] == _last_seq) return;
    _last_seq = _frame[0];
    if (_mode == TRACKING_MODE_CROWD) _feed_crowd();
    _feed_lanes();
}

// The array is a count followed by records of four floats. With 9 values there is room for (9 - 1)
// / 4 = 2 records; a count of 3.7 is floored to 3, then limited to 2, and the records start at
// indices 1 and 5.
void TrackingEngine::_feed_crowd() {
    const auto raw = float_array(_component->getCrowdRaw());
    // Besides skipping a missing answer, this keeps the size - 1 below from wrapping round on an
    // empty array.
    if (!raw || raw->empty()) return;
    const auto& a = *raw;
    // The count is outside input: NaN, negative or huge counts must not index past the records given.
    const size_t whole = (a.size() - 1) / 4;
    size_t n = 0;
    if (std::isfinite(a[0]) && a[0] > 0.0f)
        n = static_cast<size_t>(std::min<double>(std::floor(a[0]), static_cast<double>(whole)));
    std::vector<CrowdDetection> dets;
    dets.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t s = 1 + 4 * i;
        dets.push_back({a[s], a[s + 1], a[s + 2], a[s + 3]});
    }
    // Set before feed() so that these detections are handled with the current lens. A count of
    // zero still feeds an empty list, which differs from no answer at all, where nothing is fed.
    crowd.mirror_output = lens_front();
    crowd.feed(dets, _clock.now_msec());
}

void TrackingEngine::_feed_lanes() {
    // One reading of the clock serves all lanes, so triggers from the same frame share the same
    // time.
    const std::int64_t now = _clock.now_msec();
    for (size_t i = 0; i < _lanes.size(); ++i) {
        TriggerLane& lane = *_lanes[i].second;
        lane.feed(trigger_channel_read(lane.channel, _frame, lane.invert), now);
    }
}

void TrackingEngine::set_delegate(const std::string& d) {
    // Any name other than "gpu" selects "cpu", so the component never receives an unknown
    // delegate.
    if (_component) _component->setDelegate(d == "gpu" ? "gpu" : "cpu");
}
void TrackingEngine::set_crowd_model(const std::string& name) {
    if (_component) _component->setCrowdModel(name);
}
void TrackingEngine::set_analysis_res(int h) {
    if (_component) _component->setAnalysisRes(h);
}
void TrackingEngine::set_crowd_score(double v) {
    if (_component) _component->setCrowdScore(v);
}
void TrackingEngine::set_zoom(double ratio) {
    if (_component) _component->setZoom(ratio);
}
void TrackingEngine::set_exposure(int index) {
    if (_component) _component->setExposure(index);
}
void TrackingEngine::set_torch(bool on) {
    if (_component) _component->setTorch(on);
}
void TrackingEngine::set_filter(double min_cutoff, double beta) {
    if (_component) _component->setFilter(min_cutoff, beta);
}
void TrackingEngine::set_inference_rate(double hz) {
    if (_component) _component->setInferenceRate(hz);
}
void TrackingEngine::set_hands(bool on) {
    if (_component) _component->setHands(on);
}
void TrackingEngine::set_hands_only(bool on) {
    if (_component) _component->setHandsOnly(on);
}
void TrackingEngine::rebaseline() {
    if (_component) _component->rebaseline();
}
void TrackingEngine::set_viewer(bool on) {
    if (_component) _component->setViewer(on);
}

// True only when the component answers with a boolean true; an answer of another type counts as
// not locked.
bool TrackingEngine::set_ae_lock(bool on) {
    if (!_component) return false;
    const NativeAnswer a = _component->setAeLock(on);
    const bool* b = std::get_if<bool>(&a);
    return b && *b;
}

std::array<double, 3> TrackingEngine::head() const {
    return {value_at(IDX_HEAD_X), value_at(IDX_HEAD_Y), value_at(IDX_HEAD_Z)};
}

std::array<double, 2> TrackingEngine::hand() const { return {value_at(IDX_HAND_X), value_at(IDX_HAND_Y)}; }

CrowdCount TrackingEngine::crowd_count() {
    if (!_component) return {};
    return parse_crowd_count(_component->getCrowdCount());
}

ExposureRange TrackingEngine::exposure_range() {
    if (!_component) return {};
    return parse_exposure_range(_component->getExposureRange());
}

namespace {
// The component's answer can hold several types. One that is not a boolean reads as false, so
// arming or pumping succeeds only on an explicit true.
bool truth(const NativeAnswer& a) {
    const bool* b = std::get_if<bool>(&a);
    return b && *b;
}
}  // namespace

bool TrackingEngine::preview_arm(unsigned tex_id, int w, int h) {
    return _component && truth(_component->setPreviewTexture(tex_id, w, h));
}

bool TrackingEngine::preview_pump() { return _component && truth(_component->pumpPreview()); }

PreviewMatrix TrackingEngine::preview_transform() {
    // The identity leaves texture coordinates unchanged, so callers can use the result without
    // checking for a component.
    if (!_component) return identity_matrix();
    return parse_preview_matrix(_component->getPreviewTransform());
}

PublishTransform TrackingEngine::publish_transform() {
    if (!_component) return {};
    return parse_publish_transform(_component->getPublishTransform());
}

void TrackingEngine::preview_clear() {
    if (_component) _component->clearPreviewTexture();
}

std::string TrackingEngine::preview_stats() {
    if (!_component) return "";
    return _component->getPreviewStats().value_or("");
}

std::string TrackingEngine::preview_info() {
    if (!_component) return "";
    return _component->getPreviewInfo().value_or("");
}

// The bytes are moved out of the local answer, which avoids copying a whole picture. An answer of
// another type gives an empty vector, which callers must treat as no picture.
std::vector<std::uint8_t> TrackingEngine::preview_rgba() {
    if (!_component) return {};
    NativeAnswer a = _component->getPreviewRgba();
    if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&a)) return std::move(*bytes);
    return {};
}

std::vector<float> TrackingEngine::debug_landmarks() {
    if (!_component) return {};
    NativeAnswer a = _component->getDebugLandmarks();
    if (auto* f = std::get_if<std::vector<float>>(&a)) return std::move(*f);
    return {};
}

std::vector<float> TrackingEngine::debug_hand_landmarks() {
    if (!_component) return {};
    NativeAnswer a = _component->getDebugHandLandmarks();
    if (auto* f = std::get_if<std::vector<float>>(&a)) return std::move(*f);
    return {};
}

// `lane` must not be null. A lane added after the clock was wired learns of it here. Reusing a
// name replaces the lane in its old place in the order and destroys the previous one, so
// references to that one become invalid. Adding other names leaves returned references valid, as
// each lane has its own allocation.
TriggerLane& TrackingEngine::add_lane(const std::string& name, std::unique_ptr<TriggerLane> lane) {
    lane->has_clock = _beat_clock;
    for (auto& [n, l] : _lanes) {
        if (n == name) {
            l = std::move(lane);
            return *l;
        }
    }
    _lanes.emplace_back(name, std::move(lane));
    return *_lanes.back().second;
}

// Null for an unknown name. The engine keeps ownership, and the pointer is good until the name is
// added again or the engine goes away.
TriggerLane* TrackingEngine::lane(const std::string& name) {
    for (auto& [n, l] : _lanes)
        if (n == name) return l.get();
    return nullptr;
}

// Lets go of the old clock before taking the new one, so following the same clock twice does not
// deliver each beat twice. Null only detaches. A followed clock must not be destroyed before it is
// released here.
void TrackingEngine::follow_beat_clock(BeatClock* clock) {
    if (_followed) {
        _followed->bar.disconnect(_followed_bar);
        _followed->beat.disconnect(_followed_beat);
    }
    _followed = clock;
    if (clock) {
        // The clock emits bar before beat on a downbeat, so a bar wait ends before a beat wait there.
        _followed_bar = clock->bar.connect([this](int i) { on_bar(i); });
        _followed_beat = clock->beat.connect([this](int i) { on_beat(i); });
    }
    set_beat_clock(clock != nullptr);
}

// Sets the flag for present lanes and remembers it for later ones, but connects nothing. A caller
// that uses it without follow_beat_clock() has to deliver on_beat() and on_bar() itself.
void TrackingEngine::set_beat_clock(bool wired) {
    _beat_clock = wired;
    for (auto& entry : _lanes) entry.second->has_clock = wired;
}

// Reaches the lanes whether or not tracking runs. The beat's number is not used; a lane learns
// only that a beat came.
void TrackingEngine::on_beat(int /*index*/) {
    for (size_t i = 0; i < _lanes.size(); ++i) _lanes[i].second->on_beat();
}

void TrackingEngine::on_bar(int /*index*/) {
    for (size_t i = 0; i < _lanes.size(); ++i) _lanes[i].second->on_bar();
}

}  // namespace vxr
