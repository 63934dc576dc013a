/*
 * Opens one camera feed, keeps its newest frame and paints it into an offscreen target. start()
 * leads, after a permission answer where one is needed, to _attempt(), which lists the cameras
 * afresh, opens one and connects its signals. A refusal goes to _retry(), which arms a countdown
 * that process() runs down before attempting again. Arriving frames wait in _pending until the
 * target's draw callback uploads them. _attempting, _opening and _running mark the stage and
 * decide which calls have an effect.
 */
#include "engine/camera_engine.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/camera/camera_devices.h"
#include "platform/camera/device_camera_feed.h"
#include "platform/camera/test_camera_feed.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/material.h"
#include "platform/gfx/shader_library.h"
#include "platform/gfx/texture.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

constexpr const char* TAG = "CameraEngine";
// Frame time is summed in floats; a countdown this close to zero has run out.
constexpr double WAIT_EPSILON = 1e-9;

std::string upper(std::string s) {
    // toupper() is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the cast.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

CameraFeedLister device_camera_feeds(MainQueue& queue, std::string dev_dir) {
    // The lister and the open functions it hands out keep a reference to the queue, so the queue
    // must outlive them; the folder is held by value.
    return [&queue, dev_dir = std::move(dev_dir)] {
        std::vector<CameraFeedEntry> out;
        for (CameraDeviceInfo& dev : list_camera_devices(dev_dir)) {
            CameraFeedEntry e;
            e.name = dev.name.empty() ? dev.path : dev.name;
            e.formats = dev.formats;
            // The device is captured by copy because the list it comes from is gone once the
            // lister returns. This never returns null or fills the reason: trouble shows when the
            // feed is switched on or through its failure signal.
            e.open = [&queue, dev](CameraPixels pixels, std::string&) -> std::unique_ptr<CameraFeed> {
                return std::make_unique<DeviceCameraFeed>(queue, dev, pixels);
            };
            out.push_back(std::move(e));
        }
        return out;
    };
}

CameraFeedLister file_camera_feed(MainQueue& queue, const Clock& clock, std::string path) {
    return [&queue, &clock, path = std::move(path)] {
        CameraFeedEntry e;
        // The probe reads the file's format; a file that cannot be read lists none and refuses to start.
        TestCameraFeed probe(queue, clock, path);
        e.name = probe.name();
        e.formats = probe.formats();
        // The probe ends with this listing; the feed that plays is a second one, built with the
        // pixel form asked for.
        e.open = [&queue, &clock, path](CameraPixels pixels, std::string&) -> std::unique_ptr<CameraFeed> {
            return std::make_unique<TestCameraFeed>(queue, clock, path, pixels);
        };
        return std::vector<CameraFeedEntry>{std::move(e)};
    };
}

CameraFormatChoice choose_camera_format(const std::vector<CameraFormat>& formats) {
    CameraFormatChoice choice;
    double best = 0.0;
    for (size_t i = 0; i < formats.size(); ++i) {
        const CameraFormat& f = formats[i];
        // Also keeps the ratio below from dividing by zero.
        if (f.width <= 0 || f.height <= 0) continue;
        double score = static_cast<double>(f.width) * f.height;
        // Examples: 1280x960 is 4:3 and scores 1228800 * 0.5 = 614400, so 1280x720 wins with
        // 921600. 3840x2160 scores 8294400 * 0.2 = 1658880 and loses to 1920x1080 with 2073600.
        if (std::fabs(static_cast<double>(f.width) / f.height - 16.0 / 9.0) > 0.06) score *= 0.5;
        if (f.height > 1080) score *= 0.2;
        if (score > best) {  // the first wins a tie
            best = score;
            choice.index = static_cast<int>(i);
        }
    }
    // False only for an empty list, which leaves yuv unset. When no format has a usable size, the
    // text of format 0 is judged.
    if (choice.index < static_cast<int>(formats.size())) {
        const std::string text = upper(formats[static_cast<size_t>(choice.index)].format);
        if (!text.empty())
            choice.yuv = text.find("YUV") != std::string::npos || text.find("420") != std::string::npos ||
                         text.find("YCBCR") != std::string::npos;
    }
    return choice;
}

CameraEngine::CameraEngine(GfxDevice& gfx, CameraFeedLister feeds)
    : CameraEngine(gfx.graph(), &gfx.canvas(), &gfx.shaders(), std::move(feeds)) {}

CameraEngine::CameraEngine(RenderGraph& graph, Canvas* canvas, ShaderLibrary* shaders, CameraFeedLister feeds)
    : _canvas(canvas), _shaders(shaders), _feeds(std::move(feeds)), _target(graph, "CameraEngine", TARGET_W, TARGET_H) {
    _target.set_transparent_bg(true);
    // Not on air until a feed runs: a target nobody shows costs nothing.
    _target.set_update_mode(UpdateMode::DISABLED);
    // The callback holds `this`, as do the feed's signal handlers, so the engine must stay at one
    // address.
    _target.set_draw([this] { _draw(); });
}

// The feed is switched off and freed while every member its handlers touch still exists; left to
// member order, _pending would go before it.
CameraEngine::~CameraEngine() { _release_feed(); }

void CameraEngine::start() {
    // A second start while attempting would run a second retry chain and could report failure twice.
    if (_running || _attempting || _awaiting_permission) return;
    if (camera_permission_granted && !camera_permission_granted()) {
        // Set before the request, so an answer given from inside that call is not ignored by
        // on_camera_permission().
        _awaiting_permission = true;
        if (request_camera_permission) request_camera_permission();
        return;
    }
    _begin_attempts();
}

void CameraEngine::on_camera_permission(bool granted) {
    if (!_awaiting_permission) return;  // stopped meanwhile, or never asked
    _awaiting_permission = false;
    if (!granted) {
        camera_failed.emit("camera permission denied — allow it in Android settings ▸ apps ▸ permissions");
        return;
    }
    _begin_attempts();
}

void CameraEngine::stop() {
    _attempting = false;
    _awaiting_permission = false;
    _opening = false;
    _retries = 0;
    const bool was_running = _running;
    // Must be false before the last frame is drawn: _draw() then returns early and the target is
    // only cleared.
    _running = false;
    _release_feed();
    _pending.reset();
    _shown = false;
    _shown_time_usec = -1;
    // One more frame clears the picture away, then the target stops drawing.
    if (was_running) _target.set_update_mode(UpdateMode::ONCE);
}

void CameraEngine::process(double delta_sec) {
    // Comes before the feed's process(), so a feed that failed during an earlier frame has left
    // its own signal by now.
    _retired.reset();
    if (_feed) _feed->process(delta_sec);
    if (_opening) _attempt_age += std::max(0.0, delta_sec);
    // While a feed is opening the countdown stands still; its first frame or its failure ends that
    // stage.
    if (!_attempting || _running || _opening) return;
    _retry_wait -= std::max(0.0, delta_sec);
    // With frames of 1/60 s the 0.5 s pause ends after 30 frames; a rounding remainder could
    // otherwise cost one more.
    if (_retry_wait <= WAIT_EPSILON) _attempt();
}

void CameraEngine::_begin_attempts() {
    _retries = 0;
    _after_dropout = false;
    // Set before the attempt, because a feed that opens at once clears it again in _on_opened().
    _attempting = true;
    _attempt();
}

void CameraEngine::_attempt() {
    if (_running || _opening) return;
    // Asked at each attempt, since the permission can change between retries.
    if (camera_permission_granted && !camera_permission_granted()) return _retry("no camera permission");
    std::vector<CameraFeedEntry> entries = _feeds ? _feeds() : std::vector<CameraFeedEntry>{};
    auto it = std::find_if(entries.begin(), entries.end(),
                           [](const CameraFeedEntry& e) { return e.position == CameraPosition::BACK; });
    if (it == entries.end()) it = entries.begin();
    // The empty reason keeps the one from an earlier attempt, so the final report can still name
    // it.
    if (it == entries.end() || !it->open) return _retry("");
    CameraFeedEntry& entry = *it;

    std::optional<CameraFormatChoice> choice;
    if (!entry.formats.empty()) {
        choice = choose_camera_format(entry.formats);
        // Without a judgement the previous value stays, also from an earlier feed, and decides the
        // pixel form below.
        if (choice->yuv) _fmt_is_yuv = *choice->yuv;
        const CameraFormat& f = entry.formats[static_cast<size_t>(choice->index)];
        const std::string w = f.width > 0 ? std::to_string(f.width) : "?";
        const std::string h = f.height > 0 ? std::to_string(f.height) : "?";
        log_line(TAG, "formats=%d, chose #%d = %sx%s %s (yuv=%s)", static_cast<int>(entry.formats.size()),
                 choice->index, w.c_str(), h.c_str(), f.format.c_str(), _fmt_is_yuv ? "true" : "false");
    }
    const CameraPixels pixels = _fmt_is_yuv ? CameraPixels::YCBCR : CameraPixels::RGBA;
    std::string reason;
    std::unique_ptr<CameraFeed> feed = entry.open(pixels, reason);
    if (!feed) return _retry(reason.empty() ? "cannot open " + entry.name : reason);
    // A refused format does not fail the attempt.
    if (choice && !feed->select_format(choice->index))
        log_line(TAG, "feed '%s' refused format #%d, keeps its own", entry.name.c_str(), choice->index);
    // On a refusal the feed is still local and unconnected, so returning frees it and no handler
    // runs.
    if (!feed->set_active(true)) return _retry(feed->last_error().empty() ? "cannot start " + entry.name : feed->last_error());

    // Only the newest frame is kept: one that arrives before the last was drawn replaces it. The
    // first frame also ends the opening stage.
    feed->frame_arrived.connect([this](CameraFramePtr f) {
        _pending = std::move(f);
        if (_opening) _on_opened();
    });
    feed->feed_failed.connect([this](const std::string& why) { _on_feed_failed(why); });
    _feed = std::move(feed);
    _feed_name = entry.name;
    _feed_position = entry.position;
    _opening = true;
    _attempt_age = 0.0;
    // A device opened on the capture thread counts as started only once its first frame is here.
    if (_feed->is_open()) _on_opened();
}

void CameraEngine::_on_opened() {
    _opening = false;
    _running = true;
    _attempting = false;
    _retries = 0;
    _last_reason.clear();
    // The textures may still hold the previous camera's picture; nothing is drawn until a frame of
    // this feed is uploaded.
    _shown = false;
    _target.set_update_mode(UpdateMode::ALWAYS);
    log_line(TAG, "started feed '%s' (datatype %d, pos %d)", _feed_name.c_str(), _fmt_is_yuv ? 1 : 0,
             static_cast<int>(_feed_position));
    // Emitted last, so a listener already sees is_running() true and is_starting() false.
    camera_started.emit(_feed_name);
}

// Counts a refusal and arms the next wait, or gives up. Refusals 1 to 10 raise _retries to 10; the
// 11th finds the limit reached and reports.
void CameraEngine::_retry(const std::string& reason) {
    if (!reason.empty()) _last_reason = reason;
    if (_retries >= MAX_RETRIES) {
        // Cleared before the signal, so a listener may call start() again from inside it.
        _attempting = false;
        _retries = 0;
        std::string why = "no camera feed (the camera service reported none";
        why += _last_reason.empty() ? ")" : " that opens: " + _last_reason + ")";
        _last_reason.clear();
        log_line(TAG, "%s", why.c_str());
        camera_failed.emit(why);
        return;
    }
    ++_retries;
    _retry_wait = RETRY_SEC;
    // A final list will not change in the next 5 s: the last attempt comes with the next frame, and its
    // refusal is the failure (so it is reported from a frame, never from inside start()).
    if (_list_final && !_after_dropout) {
        // With the count at its limit, a refusal of the next attempt takes the branch above and
        // reports.
        _retries = MAX_RETRIES;
        _retry_wait = 0.0;
    }
}

void CameraEngine::_on_feed_failed(const std::string& reason) {
    if (_opening) {
        // The device never opened: a failed attempt, counted toward the limit like a refusal. The
        // pause runs from the attempt, so the attempts keep their pace when the open fails quickly.
        log_line(TAG, "feed '%s' did not open: %s", _feed_name.c_str(), reason.c_str());
        _retired = std::move(_feed);  // inside the feed's own signal: freed at the next process
        _opening = false;
        _pending.reset();
        const double age = _attempt_age;
        _retry(reason);
        // An open that failed after 0.2 s leaves 0.3 s to wait; one that took 0.8 s leaves none. A
        // zero wait set for a final list stays zero. Skipped when _retry() has given up.
        if (_attempting) _retry_wait = std::min(_retry_wait, std::max(0.0, RETRY_SEC - age));
        return;
    }
    // A failure that arrives after stop() changes nothing.
    if (!_running) return;
    log_line(TAG, "feed '%s' failed: %s", _feed_name.c_str(), reason.c_str());
    // Called from inside the feed's own signal: the feed is freed at the next process, not here.
    _retired = std::move(_feed);
    _running = false;
    _pending.reset();
    _shown = false;
    _target.set_update_mode(UpdateMode::ONCE);
    _last_reason = reason;
    // A camera that dropped out (unplugged, taken by another program) often comes back: try again
    // from a fresh count, after the retry pause.
    _attempting = true;
    _after_dropout = true;
    _retries = 0;
    _retry_wait = RETRY_SEC;
}

void CameraEngine::_release_feed() {
    if (_feed) _feed->set_active(false);
    _feed.reset();
}

// Copies a frame into the textures of its form. False means the frame was refused, and _draw()
// then keeps its earlier capture time.
bool CameraEngine::_upload(const CameraFrame& f) {
    if (f.width <= 0 || f.height <= 0) return false;
    auto put = [](std::shared_ptr<Texture>& tex, int w, int h, TextureFormat fmt, const void* px) {
        if (!tex) tex = std::make_shared<Texture>();
        // A texture of the same size and format is overwritten in place; storage is allocated only
        // when either changes.
        if (tex->valid() && tex->width() == w && tex->height() == h && tex->format() == fmt)
            return tex->update(0, 0, w, h, px);
        return tex->allocate(w, h, fmt, px);
    };
    if (f.pixels == CameraPixels::YCBCR) {
        // The chroma plane has half the width and height with two bytes per sample. For 1920x1080
        // that is 2073600 luma bytes and 960 * 540 * 2 = 1036800 chroma bytes; other sizes are
        // refused, as the upload would read past the plane.
        const int cw = f.width / 2, ch = f.height / 2;
        if (cw <= 0 || ch <= 0 || f.luma.size() != static_cast<size_t>(f.width) * f.height ||
            f.cbcr.size() != static_cast<size_t>(cw) * ch * 2)
            return false;
        if (!put(_luma, f.width, f.height, TextureFormat::R8, f.luma.data())) return false;
        if (!put(_cbcr, cw, ch, TextureFormat::RG8, f.cbcr.data())) return false;
        _shown_yuv = true;
    } else {
        if (f.rgba.empty() || f.rgba.rgba.size() != static_cast<size_t>(f.rgba.width) * f.rgba.height * 4) return false;
        if (!put(_rgba, f.rgba.width, f.rgba.height, TextureFormat::RGBA8, f.rgba.rgba.data())) return false;
        _shown_yuv = false;
    }
    _frame_w = f.width;
    _frame_h = f.height;
    return true;
}

void CameraEngine::_draw() {
    if (!_canvas || !_shaders || !_running) return;
    if (_pending) {
        // Moved out, so each frame is uploaded once; draws without a new frame repaint the
        // textures as they are.
        CameraFramePtr f = std::move(_pending);
        if (_upload(*f)) {
            _shown = true;
            _shown_time_usec = f->time_usec;
        } else log_warn_once("camera-bad-frame", TAG, "a camera frame of %dx%d did not match its planes", f->width, f->height);
    }
    if (!_shown) return;
    const Rect2 full{0, 0, static_cast<float>(_target.width()), static_cast<float>(_target.height())};
    if (_shown_yuv) {
        if (!_ycbcr_material) _ycbcr_material = _shaders->make_material("camera_ycbcr");
        _ycbcr_material->set_uniform("cbcr_tex", _cbcr);
        _canvas->draw_texture_rect(_luma, full, FitMode::COVER, COLOR_WHITE, _ycbcr_material.get());
    } else {
        if (!_passthrough_material) _passthrough_material = _shaders->make_material("passthrough");
        _canvas->draw_texture_rect(_rgba, full, FitMode::COVER, COLOR_WHITE, _passthrough_material.get());
    }
}

}  // namespace vxr
