/*
 * Shows the tracking component's camera picture in a render target. Frames arrive by one of two
 * paths: an external GL texture the engine fills once it is armed, or an RGBA copy fetched while
 * it is not. process() chooses the path, watches for stalls and leaves the texture, matrix and
 * transform for _draw(), which uploads any waiting copy and paints it. The engine pointer has to
 * be set and the engine running before start() succeeds.
 */
#include "analysis/tracking/track_camera_source.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/gfx/canvas.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/material.h"
#include "platform/gfx/shader_library.h"
#include "platform/gfx/texture.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

constexpr const char* TAG = "trackcam";

std::string column_text(const PreviewMatrix& m, int col) {
    char b[96];
    std::snprintf(b, sizeof b, "(%.3f, %.3f, %.3f, %.3f)", m[col * 4], m[col * 4 + 1], m[col * 4 + 2], m[col * 4 + 3]);
    return b;
}

}  // namespace

TrackCamXform track_cam_xform(const PublishTransform& pub, const PreviewMatrix& matrix, int rot_offset,
                              int mirror_override, int target_w, int target_h) {
    TrackCamXform x;
    // Into 0..359 whatever the signs: the shader reads anything but 90, 180 and 270 as upright.
    x.rot = static_cast<int>(((static_cast<long long>(pub.rot) + rot_offset) % 360 + 360) % 360);
    // The published flag is inverted by default. An override of 0 forces mirroring off and 1
    // forces it on; other values leave the default.
    x.mirror = !pub.mirror;
    if (mirror_override == 0) x.mirror = false;
    else if (mirror_override == 1) x.mirror = true;

    double cw = pub.buf.w, ch = pub.buf.h;
    if (!pub.crop.empty() && pub.buf.w > 0 && pub.buf.h > 0) {
        const double bw = pub.buf.w, bh = pub.buf.h;
        const double l = pub.crop.x, t = pub.crop.y, r = pub.crop.x + pub.crop.w, b = pub.crop.y + pub.crop.h;
        // The crop arrives in pixels from the top edge and leaves as fractions from the bottom
        // edge. In a 640x480 buffer, a 480x360 crop at (80, 0) becomes x 0.125, y 0.25, width
        // 0.75, height 0.75.
        x.crop = {static_cast<float>(l / bw), static_cast<float>((bh - b) / bh), static_cast<float>((r - l) / bw),
                  static_cast<float>((b - t) / bh)};
        cw = pub.crop.w;
        ch = pub.crop.h;
    }
    // In this column-major matrix the first two elements say where the x axis goes. If its y part
    // is larger, the matrix already contains a quarter turn.
    x.matrix_swaps = std::fabs(matrix[1]) > std::fabs(matrix[0]);
    const bool rot_swaps = x.rot == 90 || x.rot == 270;
    // Two quarter turns cancel out, so the sides are exchanged only when exactly one of the two is
    // present. An uncropped 640x480 buffer with rot 90 and no turn in the matrix counts as
    // 480x640; on a 1280x720 target the fit is 0.75 / 1.778, about 0.42.
    if (x.matrix_swaps != rot_swaps) std::swap(cw, ch);
    if (cw > 0 && ch > 0 && target_w > 0 && target_h > 0)
        x.fit = static_cast<float>((cw / ch) / (static_cast<double>(target_w) / target_h));
    return x;
}

PreviewMatrix top_first_matrix() {
    PreviewMatrix m = identity_matrix();
    m[5] = -1.0f;  // y' = 1 - y
    m[13] = 1.0f;
    return m;
}

TrackCameraSource::TrackCameraSource(GfxDevice& gfx, const Clock& clock, int width, int height)
    : TrackCameraSource(gfx.graph(), &gfx.canvas(), &gfx.shaders(), clock, width, height) {}

// Canvas and shaders may be null: _arm() then creates no texture and _draw() returns at once,
// while the start, frame and stall logic still runs.
TrackCameraSource::TrackCameraSource(RenderGraph& graph, Canvas* canvas, ShaderLibrary* shaders, const Clock& clock,
                                     int width, int height)
    : _canvas(canvas), _shaders(shaders), _clock(clock), _target(graph, "TrackCameraSource", width, height),
      _cam_xform(identity_matrix()) {
    _target.set_transparent_bg(true);
    _target.set_update_mode(UpdateMode::DISABLED);  // on air only while running
    _target.set_draw([this] { _draw(); });
}

TrackCameraSource::~TrackCameraSource() {
    // The component must not write into a texture that is about to go.
    if (_armed && engine) engine->preview_clear();
}

// A refusal is reported through camera_failed and leaves _running false, so the call can be
// repeated. A failed arm is no refusal: process() keeps trying.
void TrackCameraSource::start() {
    if (_running) return;
    if (!engine || !engine->available()) {
        camera_failed.emit("no tracking plugin (desktop or pre-M6 APK)");
        return;
    }
    if (!engine->is_running()) {
        camera_failed.emit("tracking is not running — TRK ON first");
        return;
    }
    _running = true;
    _frames = 0;
    _last_frame_ms = -1;
    _first_frame_done = false;
    // Forgets the last sequence number, so a preview already shown in an earlier run is accepted
    // again.
    _preview_seq = -1;
    _target.set_update_mode(UpdateMode::ALWAYS);
    if (!_arm(_clock.now_msec())) log_line(TAG, "arm deferred — retrying");
}

void TrackCameraSource::stop() {
    if (!_running) return;
    // _draw() paints nothing once this is false, which leaves the final ONCE pass below with just
    // the transparent background.
    _running = false;
    _visible = false;
    _pending_preview = {};
    _disarm();
    _target.set_update_mode(UpdateMode::ONCE);  // one frame clears the picture away
}

bool TrackCameraSource::_arm(std::int64_t now) {
    // Stamped before the attempt, so a failure also waits REARM_MS before the next try.
    _last_arm_ms = now;
    // The texture is created once and kept for later arms. A failed allocation is dropped, so the
    // next attempt starts afresh.
    if (!_external && _canvas) {
        _external = std::make_shared<Texture>();
        if (!_external->allocate(TEX_W, TEX_H, TextureFormat::RGBA8)) _external.reset();
    }
    const unsigned name = _external ? _external->gl_handle() : 0;
    if (name == 0 || !engine || !engine->preview_arm(name, TEX_W, TEX_H)) return false;
    _armed = true;
    log_line(TAG, "armed on GL name %u", name);
    return true;
}

void TrackCameraSource::_disarm() {
    if (!_armed) return;
    _armed = false;
    if (engine) engine->preview_clear();
}

void TrackCameraSource::process(double /*delta_sec*/) {
    if (!_running || !engine) return;
    const std::int64_t now = _clock.now_msec();
    if (!_armed) {
        if (now - _last_arm_ms >= REARM_MS) _arm(now);
        // While no texture is armed, the component's RGBA preview stands in.
        if (!_armed && _take_preview()) _on_frame(now);
        return;
    }
    // The matrix has to be fetched before _on_frame(), which may compute the crop and fit
    // transform from it.
    if (engine->preview_pump()) {
        // The external texture is shown from its first latched frame, not while it is still empty.
        _sampled = _external;
        _cam_xform = engine->preview_transform();
        _on_frame(now);
    } else if (_last_frame_ms >= 0 && now - _last_frame_ms >= STALL_MS) {
        log_line(TAG, "stalled %lld ms — re-arming", static_cast<long long>(now - _last_frame_ms));
        // Back to "no frame yet", so the next arm is timed from its own start. The old stamp,
        // already past STALL_MS, could otherwise end that arm on its first tick without a frame.
        _last_frame_ms = -1;
        _disarm();
    } else if (_last_frame_ms < 0 && now - _last_arm_ms >= STALL_MS) {
        // Armed but no frame came within STALL_MS of the arm. Disarming returns process() to the
        // preview path until a later arm succeeds.
        _disarm();
    }
}

bool TrackCameraSource::_take_preview() {
    const std::vector<std::string> f = split_fields(engine->preview_info());
    if (f.size() != 4) return false;
    const int w = field_int(f[0]), h = field_int(f[1]);
    const double seq = field_number(f[3]);
    // A repeated sequence number means no new picture, so it does not count as a frame.
    if (w <= 0 || h <= 0 || seq <= 0 || seq == static_cast<double>(_preview_seq)) return false;
    std::vector<std::uint8_t> bytes = engine->preview_rgba();
    // The buffer must match the announced size exactly, 1,228,800 bytes for 640x480. The sequence
    // number is recorded only after this check, so a mismatched picture is tried again on the next
    // tick.
    if (bytes.size() != static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 4u) return false;
    _preview_seq = static_cast<std::int64_t>(seq);
    _pending_preview.width = w;
    _pending_preview.height = h;
    _pending_preview.rgba = std::move(bytes);
    _cam_xform = top_first_matrix();
    return true;
}

void TrackCameraSource::_on_frame(std::int64_t now) {
    // The transform is refreshed at most once per PUB_POLL_MS, so a change of rotation or crop may
    // show that much later than the frame it belongs to.
    if (_last_pub_ms < 0 || now - _last_pub_ms >= PUB_POLL_MS) {
        _apply_publish();
        _last_pub_ms = now;
    }
    _last_frame_ms = now;
    ++_frames;
    // Everything below happens once per start(), on the first frame from either path; re-arming
    // after a stall does not announce the camera again.
    if (_first_frame_done) return;
    _first_frame_done = true;
    _visible = true;
    camera_started.emit("tracking camera");
    log_line(TAG, "first frame — the lens is on the wall");
}

void TrackCameraSource::_apply_publish() {
    const PublishTransform pub = engine->publish_transform();
    _xform = track_cam_xform(pub, _cam_xform, rot_offset, mirror_override, _target.width(), _target.height());
    last_fit = _xform.fit;
    // The new transform is already in use at this point; only the logging depends on a change of
    // rotation or mirroring. A change of fit alone is not logged.
    if (_xform.rot == _logged_rot && _xform.mirror == _logged_mirror) return;
    log_line(TAG, "xform rot=%d (cameraX %d + offset %d) mirror=%s buf=%dx%d fit=%.3f", _xform.rot, pub.rot, rot_offset,
             _xform.mirror ? "true" : "false", pub.buf.w, pub.buf.h, _xform.fit);
    log_line(TAG, "  ST matrix x=%s y=%s w=%s swaps=%s", column_text(_cam_xform, 0).c_str(),
             column_text(_cam_xform, 1).c_str(), column_text(_cam_xform, 3).c_str(), _xform.matrix_swaps ? "true" : "false");
    _logged_rot = _xform.rot;
    _logged_mirror = _xform.mirror;
}

void TrackCameraSource::_draw() {
    if (!_canvas || !_shaders || !_running) return;
    // The upload waits until drawing, so process() only hands over bytes. A picture of unchanged
    // size is written into the existing texture, another size reallocates it. If that fails, the
    // previously sampled texture stays, and the waiting picture is dropped either way.
    if (!_pending_preview.empty()) {
        if (!_preview) _preview = std::make_shared<Texture>();
        const Image& im = _pending_preview;
        const bool same = _preview->valid() && _preview->width() == im.width && _preview->height() == im.height;
        const bool ok = same ? _preview->update(0, 0, im.width, im.height, im.rgba.data())
                             : _preview->allocate(im.width, im.height, TextureFormat::RGBA8, im.rgba.data());
        if (ok) _sampled = _preview;
        _pending_preview = {};
    }
    if (!_visible || !_sampled) return;
    // The material is made on the first draw that has a picture and then reused; its uniforms are
    // set on each draw because the texture and transform can change between frames.
    if (!_material) _material = _shaders->make_material(TRACK_CAMERA_SHADER);
    _material->set_uniform("cam_tex", _sampled);
    _material->set_uniform("cam_xform", std::vector<float>(_cam_xform.begin(), _cam_xform.end()));
    _material->set_uniform("cam_rot", _xform.rot);
    _material->set_uniform("cam_mirror", _xform.mirror);
    _material->set_uniform("cam_crop", _xform.crop);
    _material->set_uniform("cam_fit", _xform.fit);
    _canvas->draw_rect({0, 0, static_cast<float>(_target.width()), static_cast<float>(_target.height())}, COLOR_WHITE,
                       _material.get());
}

}  // namespace vxr
