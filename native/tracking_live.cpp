/*
 * Turns camera frames into tracking values. The feed reports a frame to _on_frame(), which hands
 * at most one job to the worker thread; the worker runs the detector and posts a Result to the
 * main queue, where _apply() updates the values that the getters return. The mutex guards only
 * _job, _busy and _quit; the published values have no lock and must stay on the queue's thread.
 * start() and _shutdown() each raise _generation, which is how late results and failure reports of
 * an earlier session are recognised and dropped.
 */
#include "native/tracking_live.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/camera/camera_devices.h"
#include "platform/camera/device_camera_feed.h"
#include "platform/gfx/texture.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

constexpr std::int64_t LOST_AFTER_MS = 500;
constexpr int PREVIEW_W = 320;

// The separator goes before each value but the first, so {0, 1, 0.5} gives "0|1|0.5" and an empty
// list an empty string.
std::string join(const std::vector<float>& v) {
    std::string out;
    char buf[32];
    for (size_t i = 0; i < v.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s%g", i ? "|" : "", static_cast<double>(v[i]));
        out += buf;
    }
    return out;
}

// "rear" = the first camera, "front" = the second, else the first.
const CameraDeviceInfo& camera_for_lens(const std::vector<CameraDeviceInfo>& devices, const std::string& lens) {
    // Index 0 is read without a check, so callers must have handled an empty list. The reference
    // is valid only as long as `devices`.
    return devices[lens == "front" && devices.size() > 1 ? 1 : 0];
}

}  // namespace

// The returned function keeps a reference to the queue, which must outlive it. Devices are listed
// again at each call, so a camera plugged in later can be found by the next start.
LiveTracking::FeedOpener LiveTracking::device_opener(MainQueue& queue, std::string dev_dir) {
    return [&queue, dev_dir](const std::string& lens, std::string& reason) -> std::unique_ptr<CameraFeed> {
        auto devices = list_camera_devices(dev_dir);
        if (devices.empty()) {
            reason = REFUSAL_NO_CAMERA;
            return nullptr;
        }
        // A copy, because it is moved into the feed while the list is only local.
        CameraDeviceInfo info = camera_for_lens(devices, lens);
        // The detectors work at a few hundred lines: the format nearest 640x480 costs least to capture.
        int best = -1;
        long best_cost = 0;
        for (size_t i = 0; i < info.formats.size(); ++i) {
            const auto& f = info.formats[i];
            if (camera_input_format(f.format).empty()) continue;
            // Compares pixel counts, not shapes: 320x240 costs 230400 and 1280x720 costs 614400,
            // so the smaller one wins. On a tie the earlier format stays.
            const long cost = std::labs(static_cast<long>(f.width) * f.height - 640L * 480L);
            if (best < 0 || cost < best_cost) {
                best = static_cast<int>(i);
                best_cost = cost;
            }
        }
        auto feed = std::make_unique<DeviceCameraFeed>(queue, std::move(info), CameraPixels::RGBA);
        // With no convertible format nothing is selected and the feed keeps its own choice.
        if (best >= 0) feed->select_format(best);
        return feed;
    };
}

// Picks the camera by the same lens rule as device_opener(); both need the same dev_dir for the
// menu to belong to the opened camera.
LiveTracking::ExposureMenuReader LiveTracking::device_exposure_menu(std::string dev_dir) {
    return [dev_dir](const std::string& lens) -> std::vector<std::int64_t> {
        const auto devices = list_camera_devices(dev_dir);
        if (devices.empty()) return {};
        return v4l2_exposure_bias_menu(camera_for_lens(devices, lens).path);
    };
}

LiveTracking::LiveTracking(MainQueue& queue, const Clock& clock, FeedOpener opener, std::string face_cascade)
    : _queue(queue), _clock(clock), _opener(std::move(opener)), _cascade(std::move(face_cascade)) {}

// The worker uses this object's members, so it has to be joined before they are destroyed.
LiveTracking::~LiveTracking() { _shutdown(); }

void LiveTracking::process(double delta_sec) {
    if (_feed) _feed->process(delta_sec);
}

std::string LiveTracking::start(const std::string& mode, const std::string& lens) {
    // A second start is accepted but changes nothing: mode and lens stay those of the session
    // under way.
    if (_running || _starting) return "ok";
    std::string reason;
    std::unique_ptr<CameraFeed> feed = _opener ? _opener(lens, reason) : nullptr;
    if (!feed) return reason.empty() ? REFUSAL_NO_CAMERA : reason;
    // The feed stays local until it is active, so a refusal leaves the tracker's state as it was.
    if (!feed->set_active(true)) {
        log_line("track", "camera: %s", feed->last_error().c_str());
        return REFUSAL_NO_CAMERA;
    }
    _feed = std::move(feed);
    _controls.attach(_feed.get(), _exposure_menu ? _exposure_menu(lens) : std::vector<std::int64_t>{});
    ++_generation;
    _mode = mode;
    // Only the first frame turns this into _running and emits tracking_started, so "ok" means that
    // the camera opened, not that pictures arrive.
    _starting = true;
    _present = false;
    _baseline = 0.0;
    _hits[0] = _hits[1] = _hits[2] = 0;
    _last_face_ms = -1;
    _next_job_ms = -1;
    _analyses = 0;
    _latched_seq = -1;  // a new feed counts its frames afresh
    _ex = _ey = _es = Euro{};
    std::fill(_frame.begin(), _frame.end(), 0.0f);
    // The sequence number goes on from the last session while the other values return to zero, so
    // a reader that compares numbers does not mistake a new frame for an old one.
    _frame[0] = _seq;
    _crowd = {0.0f};
    _crowd_max = 0;
    _landmarks.clear();
    _feed->frame_arrived.connect([this](CameraFramePtr f) { _on_frame(f); });
    const std::uint64_t gen = _generation;
    _feed->feed_failed.connect([this, gen](const std::string& why) {
        // Deferred: the feed is inside its own report here.
        _queue.post(_alive.token(), [this, gen, why] {
            // A stop or restart may have happened between the report and this task; the failure
            // then belongs to a feed already gone.
            if (gen != _generation) return;
            // Shut down before the signal, so that a handler may call start() again at once.
            _shutdown();
            tracking_failed.emit(why);
        });
    });
    {
        std::lock_guard<std::mutex> lock(_m);
        // Must be cleared before the thread starts: _shutdown() leaves it true, and the worker
        // would return at once.
        _quit = false;
        _job.reset();
        _busy = false;
    }
    _thread = std::thread([this] { _worker(); });
    log_line("track", "live tracker on %s, mode %s", _feed->name().c_str(), mode.c_str());
    return "ok";
}

void LiveTracking::stop() {
    _shutdown();
    // The report is posted, so it comes after stop() has returned, and it is sent even if nothing
    // was running.
    _queue.post(_alive.token(), [this] { tracking_stopped.emit(); });
}

void LiveTracking::_shutdown() {
    // Raised first, so results already waiting in the queue no longer match.
    ++_generation;
    _running = false;
    _starting = false;
    // The controls hold a plain pointer to the feed and must let go of it before the reset below.
    _controls.attach(nullptr);
    if (_feed) _feed->set_active(false);
    _feed.reset();
    {
        std::lock_guard<std::mutex> lock(_m);
        // Set under the lock so that the worker cannot miss it between testing its condition and
        // going to sleep.
        _quit = true;
        _job.reset();
    }
    _cv.notify_all();
    // Joined without holding the lock, which the worker needs to finish. This can wait for one
    // whole analysis.
    if (_thread.joinable()) _thread.join();
}

// Returns when the worker has nothing left or is told to quit. The last result has been posted by
// then but still needs the main queue to run before the getters show it.
void LiveTracking::wait_idle() {
    std::unique_lock<std::mutex> lock(_m);
    _cv.wait(lock, [this] { return _quit || (!_job && !_busy); });
}

void LiveTracking::_on_frame(const CameraFramePtr& frame) {
    if (_starting) {
        _starting = false;
        _running = true;
        tracking_started.emit(_mode);
        if (!_running) return;  // stopped by a handler
    }
    if (_mode != "landmark" && _mode != "crowd") {
        // In other modes the sequence number still advances with each camera frame, without any
        // analysis.
        _seq += 1.0f;
        _frame[0] = _seq;
        return;
    }
    // Analyses keep to a schedule of the inference rate, so that camera frames arriving a little early
    // or late do not halve the rate.
    const std::int64_t now = _clock.now_msec();
    const auto period = static_cast<std::int64_t>(1000.0 / _rate_hz);
    if (_next_job_ms >= 0 && now < _next_job_ms) return;
    {
        std::lock_guard<std::mutex> lock(_m);
        // _next_job_ms is left as it was, so the next frame tries again without waiting another
        // period.
        if (_job || _busy) return;  // the analysis is behind: this frame is dropped
        _job = Job{frame, _mode, _analysis_height, _generation};
    }
    // At 10 Hz a first job at 0 ms sets 100; a frame at 133 then sets max(200, 183) = 200, so
    // lateness does not add up. After a long gap, a frame at 400 sets 450, which avoids a burst of
    // catch-up jobs.
    _next_job_ms = _next_job_ms < 0 ? now + period : std::max(_next_job_ms + period, now + period / 2);
    _cv.notify_all();
}

void LiveTracking::_worker() {
    // Copied once per thread, so a replaced function takes effect at the next start. The default
    // detector is built here, which keeps loading the cascade out of start().
    Detect detect = _detect;
    if (!detect) {
        auto detector = std::make_shared<TrackingDetector>(_cascade);
        if (!detector->has_faces())
            log_warn_once("live-cascade", "track", "face cascade %s not loaded", _cascade.c_str());
        detect = [detector](const Image& picture, const std::string& mode, int height) {
            return mode == "crowd" ? detector->people(picture, height) : detector->faces(picture, height);
        };
    }
    while (true) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(_m);
            _cv.wait(lock, [this] { return _quit || _job.has_value(); });
            if (_quit) return;
            job = std::move(*_job);
            _job.reset();
            // Set under the same lock that takes the job, so wait_idle() cannot see a moment with
            // neither a job nor a busy worker.
            _busy = true;
        }
        Result r;
        r.mode = job.mode;
        r.generation = job.generation;
        r.width = job.frame->rgba.width;
        r.height = job.frame->rgba.height;
        // Runs without the lock, so _on_frame() can look at _busy and drop frames meanwhile.
        r.boxes = detect(job.frame->rgba, job.mode, job.analysis_height);
        // Posted before _busy is cleared; wait_idle() relies on this order.
        _queue.post(_alive.token(), [this, r = std::move(r)] { _apply(r); });
        {
            std::lock_guard<std::mutex> lock(_m);
            _busy = false;
        }
        _cv.notify_all();
    }
}

// A One Euro filter: low-pass smoothing whose cutoff rises with speed, so a still face is steady
// and a moving one lags less. The first value passes through unchanged.
double LiveTracking::Euro::filter(double v, std::int64_t now_ms, double min_cutoff, double beta) {
    // The weight of the new sample: at a cutoff of 1 Hz and 0.1 s between samples it is about
    // 0.39, and it nears 1 as either grows.
    auto alpha = [](double dt, double cutoff) { return 1.0 / (1.0 + (1.0 / (2.0 * M_PI * cutoff)) / dt); };
    if (!has) {
        has = true;
        x = v;
        dx = 0.0;
        t_ms = now_ms;
        return v;
    }
    // The lower limit prevents a division by zero when two samples carry the same millisecond.
    const double dt = std::max((now_ms - t_ms) / 1000.0, 0.0001);
    t_ms = now_ms;
    // The speed is smoothed too, at a fixed 1 Hz, so that one jittery box does not open the
    // cutoff.
    dx = alpha(dt, 1.0) * ((v - x) / dt) + (1.0 - alpha(dt, 1.0)) * dx;
    x = alpha(dt, min_cutoff + beta * std::fabs(dx)) * v + (1.0 - alpha(dt, min_cutoff + beta * std::fabs(dx))) * x;
    return x;
}

void LiveTracking::_apply(const Result& r) {
    // Drops results of an earlier session, and sizes of zero that the code below would divide by.
    if (r.generation != _generation || !_running || r.width <= 0 || r.height <= 0) return;
    ++_analyses;
    if (r.mode == "crowd") _apply_people(r);
    else _apply_faces(r, _clock.now_msec());
    // Raised after the values are written, so a handler of subject_acquired or subject_lost still
    // reads the previous number.
    _seq += 1.0f;
    _frame[0] = _seq;
}

void LiveTracking::_apply_faces(const Result& r, std::int64_t now_ms) {
    const DetectBox* best = nullptr;
    for (const auto& b : r.boxes)
        if (!best || b.w * b.h > best->w * best->h) best = &b;
    // A ring of the last three analyses. Two hits among them acquire the subject, so hit, miss,
    // hit is enough and a single false detection is not.
    _hits[_hit_at] = best ? 1 : 0;
    _hit_at = (_hit_at + 1) % 3;
    _frame[13] = static_cast<float>(r.boxes.size());
    // Without a face, position and size keep their last values.
    if (best) {
        _last_face_ms = now_ms;
        const double W = r.width, H = r.height;
        const double x = _ex.filter((best->x + best->w / 2.0) / W, now_ms, _min_cutoff, _beta);
        const double y = _ey.filter((best->y + best->h / 2.0) / H, now_ms, _min_cutoff, _beta);
        const double size = _es.filter(best->w / W, now_ms, _min_cutoff, _beta);
        // The first filtered size becomes the reference for the relative size below.
        if (_baseline <= 0.0) _baseline = size;
        _frame[5] = static_cast<float>(std::clamp(x, 0.0, 1.0));
        _frame[6] = static_cast<float>(std::clamp(y, 0.0, 1.0));
        // The reference size maps to 0.5 and twice that to 1: with a baseline of 0.2, a size of
        // 0.3 gives 0.75.
        _frame[7] = static_cast<float>(std::clamp(0.5 * size / _baseline, 0.0, 1.0));
        _frame[8] = static_cast<float>(size);
        const float l = best->x / W, t = best->y / H, rr = (best->x + best->w) / W, bb = (best->y + best->h) / H;
        // Four corners clockwise from the top left, then the centre, as x, y pairs. They come from
        // the unfiltered box and so move more than the smoothed position.
        _landmarks = {l, t, rr, t, rr, bb, l, bb, static_cast<float>((l + rr) / 2), static_cast<float>((t + bb) / 2)};
    }
    if (!_present && _hits[0] + _hits[1] + _hits[2] >= 2) {
        _present = true;
        _frame[2] = 1.0f;
        subject_acquired.emit();
    } else if (_present && !best && now_ms - _last_face_ms >= LOST_AFTER_MS) {
        // Needs a missed analysis as well as the elapsed time, so the loss is noticed only when a
        // result arrives.
        _present = false;
        _frame[2] = 0.0f;
        _landmarks.clear();
        subject_lost.emit();
    }
}

void LiveTracking::_apply_people(const Result& r) {
    // Layout: the count, then centre x, centre y, height and confidence for each person, with
    // positions and height as fractions of the picture.
    std::vector<float> crowd{0.0f};
    int n = 0;
    for (const auto& b : r.boxes) {
        const double w = std::isfinite(b.weight) ? std::max(b.weight, 0.0) : 0.0;
        // Maps an open-ended score into 0..1: 1 becomes 0.5 and 3 becomes 0.75. Negative and
        // non-finite scores count as 0.
        const double conf = w / (1.0 + w);
        if (conf < _min_conf) continue;
        crowd.push_back(static_cast<float>((b.x + b.w / 2.0) / r.width));
        crowd.push_back(static_cast<float>((b.y + b.h / 2.0) / r.height));
        crowd.push_back(static_cast<float>(static_cast<double>(b.h) / r.height));
        crowd.push_back(static_cast<float>(conf));
        ++n;
    }
    crowd[0] = static_cast<float>(n);
    _crowd = std::move(crowd);
    _crowd_max = std::max(_crowd_max, n);
    // Follows each result directly, without the hit count and delay used for faces.
    _frame[2] = n > 0 ? 1.0f : 0.0f;
    // Reaches 1 at eight people; two give 0.25.
    _frame[12] = static_cast<float>(std::min(n / 8.0, 1.0));
}

// Copied into each job, so a change applies from the next analysis and not to the one running.
void LiveTracking::setAnalysisRes(int height) { _analysis_height = std::clamp(height, 120, 2160); }
void LiveTracking::setCrowdScore(double v) {
    // NaN would pass through clamp unchanged, hence the test; the earlier value then stays.
    if (std::isfinite(v)) _min_conf = std::clamp(v, 0.0, 1.0);
}
void LiveTracking::setInferenceRate(double hz) {
    if (std::isfinite(hz)) _rate_hz = std::clamp(hz, 1.0, 60.0);
}
void LiveTracking::setFilter(double min_cutoff, double beta) {
    // The two values are checked separately, so one can be taken and the other ignored. A cutoff
    // of zero would divide by zero in the filter.
    if (std::isfinite(min_cutoff) && min_cutoff > 0.0) _min_cutoff = min_cutoff;
    if (std::isfinite(beta) && beta >= 0.0) _beta = beta;
}

void LiveTracking::_unsupported(const std::string& what) {
    log_warn_once("live-tracking-" + what, "track", "%s: not supported by this camera", what.c_str());
}

void LiveTracking::setZoom(double ratio) { _controls.set_zoom(ratio); }
void LiveTracking::setExposure(int index) { _controls.set_exposure(index); }
void LiveTracking::setTorch(bool on) { _controls.set_torch(on); }

void LiveTracking::setHands(bool on) {
    // Switching off needs no support and is accepted silently.
    if (on) _unsupported("hand tracking");
}

void LiveTracking::setHandsOnly(bool on) {
    if (on) _unsupported("hand tracking");
}

NativeAnswer LiveTracking::setAeLock(bool on) { return _controls.set_ae_lock(on); }

std::optional<std::string> LiveTracking::getExposureRange() {
    const auto r = _controls.exposure_range();
    if (!r) return std::nullopt;
    return exposure_range_text(*r);
}

NativeAnswer LiveTracking::getFrame() { return _frame; }

std::optional<std::string> LiveTracking::getFrameStr() { return join(_frame); }

NativeAnswer LiveTracking::getCrowdRaw() { return _crowd; }

std::optional<std::string> LiveTracking::getCrowdCount() {
    const int n = static_cast<int>(_crowd[0]);
    double conf = 0.0;
    // Confidence is the fourth value of each group after the count, at 4 for the first person and
    // 8 for the second.
    for (int i = 0; i < n; ++i) conf += _crowd[static_cast<size_t>(4 + 4 * i)];
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d|%d|%.3f", n, _crowd_max, n ? conf / n : 0.0);
    return std::string(buf);
}

std::optional<std::string> LiveTracking::getPreviewInfo() {
    const CameraFramePtr f = _feed ? _feed->latest() : nullptr;
    if (!f || f->rgba.empty()) return std::nullopt;
    // Keeps the aspect: a 640x480 frame gives 240 rows. getPreviewRgba() uses the same formula,
    // and the two must agree for a reader to size its buffer.
    const int h = std::max(1, f->rgba.height * PREVIEW_W / f->rgba.width);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d|%d|0|%lld", PREVIEW_W, h, static_cast<long long>(f->seq + 1));
    return std::string(buf);
}

NativeAnswer LiveTracking::getPreviewRgba() {
    const CameraFramePtr f = _feed ? _feed->latest() : nullptr;
    if (!f || f->rgba.empty()) return {};
    const int w = PREVIEW_W, h = std::max(1, f->rgba.height * PREVIEW_W / f->rgba.width);
    std::vector<std::uint8_t> out(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const int sy = y * f->rgba.height / h;
        for (int x = 0; x < w; ++x) {
            // Nearest pixel: from a width of 640, column 10 of the preview reads source column 20.
            const std::uint8_t* s = f->rgba.pixel(x * f->rgba.width / w, sy);
            std::copy(s, s + 4, out.begin() + (static_cast<size_t>(y) * w + x) * 4);
        }
    }
    return out;
}

NativeAnswer LiveTracking::setPreviewTexture(unsigned gl_name, int w, int h) {
    if (gl_name == 0 || w <= 0 || h <= 0) return false;
    _tex = gl_name;
    _tex_w = w;
    _tex_h = h;
    // Forgets the last upload, so the current frame goes to the new texture even if the old one
    // already had it.
    _latched_seq = -1;
    _tex_matrix.clear();
    return true;
}

void LiveTracking::clearPreviewTexture() {
    _tex = 0;
    _tex_matrix.clear();
}

NativeAnswer LiveTracking::pumpPreview() {
    const CameraFramePtr f = _tex && _feed ? _feed->latest() : nullptr;
    // A frame already uploaded answers false, so true means that the texture has new content.
    if (!f || f->rgba.empty() || f->seq == _latched_seq) return false;
    const Image& src = f->rgba;
    if (src.rgba.size() < static_cast<size_t>(src.width) * src.height * 4) return false;
    const Image* up = &src;
    Image scaled;
    if (src.width > _tex_w || src.height > _tex_h) {
        // Aspect kept; nearest texel is enough for a picture about to be filtered by the GPU.
        const std::int64_t sw = src.width, sh = src.height, tw = _tex_w, th = _tex_h;
        // Compares the aspects by multiplying crosswise in 64 bits. A 1280x720 frame for a 640x640
        // texture is the wider one and becomes 640x360.
        const bool wider = sw * th > sh * tw;
        scaled.width = static_cast<int>(wider ? tw : std::max<std::int64_t>(1, sw * th / sh));
        scaled.height = static_cast<int>(wider ? std::max<std::int64_t>(1, sh * tw / sw) : th);
        scaled.rgba.resize(static_cast<size_t>(scaled.width) * scaled.height * 4);
        for (int y = 0; y < scaled.height; ++y) {
            const int sy = static_cast<int>(static_cast<std::int64_t>(y) * src.height / scaled.height);
            for (int x = 0; x < scaled.width; ++x) {
                const int sx = static_cast<int>(static_cast<std::int64_t>(x) * src.width / scaled.width);
                const std::uint8_t* p = src.pixel(sx, sy);
                std::copy(p, p + 4, scaled.pixel(x, y));
            }
        }
        up = &scaled;
    }
    if (const unsigned err = update_texture_name(_tex, up->width, up->height, up->rgba.data()); err != 0) {
        log_warn_once("live-preview-upload", "track", "preview texture upload failed (GL error 0x%x)", err);
        // _latched_seq is not updated here, so the next pump tries the same frame again.
        return false;
    }
    _latched_seq = f->seq;
    // Buffer coordinates (y from the bottom) to the uploaded area, stored top row first.
    const float sw = static_cast<float>(up->width) / static_cast<float>(_tex_w);
    const float sh = static_cast<float>(up->height) / static_cast<float>(_tex_h);
    // Column by column, this maps y to sh - sh * y. With 360 of 640 rows filled sh is 0.5625, so
    // the bottom (y = 0) reads at 0.5625 and the top (y = 1) at 0.
    _tex_matrix = {sw, 0, 0, 0, 0, -sh, 0, 0, 0, 0, 1, 0, 0, sh, 0, 1};
    return true;
}

NativeAnswer LiveTracking::getPreviewTransform() {
    // Empty until a pump has uploaded to the current texture, since the matrix depends on the
    // uploaded size.
    if (_tex_matrix.empty()) return {};
    return _tex_matrix;
}

NativeAnswer LiveTracking::getDebugLandmarks() { return _landmarks; }

std::optional<std::string> LiveTracking::getPublishTransform() {
    const CameraFramePtr f = _feed ? _feed->latest() : nullptr;
    // No answer without an open camera that has delivered a frame, as the size comes from the
    // frame itself.
    if (!f) return std::nullopt;
    char buf[96];
    std::snprintf(buf, sizeof buf, "0|0|0|0|%d|%d|%d|%d", f->width, f->height, f->width, f->height);
    return std::string(buf);
}

}  // namespace vxr
