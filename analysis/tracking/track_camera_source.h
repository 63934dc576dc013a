#pragma once
// TrackCameraSource: the deck's camera picture while the tracking component holds the camera. An
// offscreen render target (transparent; the controller gives it the output world's size) showing the
// component's camera frames through the `track_camera` shader, which undoes the sensor rotation, mirrors,
// crops to the published buffer area and fills the target without distortion.
// Two ways in, chosen by the component's answers:
//   - external texture: a 1280x720 texture is handed to the component (`preview_arm`), which latches
//     camera frames into it (`preview_pump`) with a texture transform; an arm that yields no frame, or a
//     stall of 2 s, drops the arm, and it is re-armed every second.
//   - RGBA preview: while no texture is armed (a component that does not take one, as on the desktop,
//     answers nothing), each new `preview_rgba` picture is uploaded to a texture on the main thread.
// Both ways get the same publish transform (polled at most every 500 ms). The first frame after a start
// shows the picture and emits camera_started("tracking camera").
// Does not: start tracking or decide when it is the deck's camera (the controller). Main thread only;
// process() once a frame; the clock gives the milliseconds. Log lines start with "[trackcam] ". The
// engine must outlive the source: a source destroyed while armed tells the component to stop writing.
//
//   TrackCameraSource cam(gfx, clock);
//   cam.engine = &tracking;
//   cam.camera_failed.connect([&](const std::string& why) { ... });
//   cam.start();                          // refused unless tracking runs
//   effect.set_input(cam.texture());
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "analysis/tracking/tracking_engine.h"
#include "analysis/tracking/tracking_records.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/image.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/clock.h"
#include "platform/scene/signal.h"

namespace vxr {

class Canvas;
class GfxDevice;
class Material;
class ShaderLibrary;

inline constexpr const char* TRACK_CAMERA_SHADER = "track_camera";

// The shader's picture settings worked out from the component's publish transform.
struct TrackCamXform {
    int rot = 0;                       // 0, 90, 180 or 270
    bool mirror = false;
    Vec4 crop{0.0f, 0.0f, 1.0f, 1.0f};  // x, y, width, height in the buffer, 0..1, y from the bottom
    float fit = 1.0f;                  // image aspect / target aspect
    bool matrix_swaps = false;         // the texture transform exchanges the axes
};

// rotation = (published + rot_offset) in 0..359; mirror_override 0 never, 1 always, else the opposite
// of the component's flag.
TrackCamXform track_cam_xform(const PublishTransform& pub, const PreviewMatrix& matrix, int rot_offset,
                              int mirror_override, int target_w, int target_h);

// The texture transform for a texture stored top row first (a plain upload): y flipped, since the shader
// counts buffer y from the bottom.
PreviewMatrix top_first_matrix();

class TrackCameraSource {
public:
    static constexpr int TEX_W = 1280;  // px
    static constexpr int TEX_H = 720;   // px
    static constexpr std::int64_t REARM_MS = 1000;
    static constexpr std::int64_t STALL_MS = 2000;
    static constexpr std::int64_t PUB_POLL_MS = 500;

    TrackCameraSource(GfxDevice& gfx, const Clock& clock, int width = 1920, int height = 1080);
    // `canvas` and `shaders` may be null when `graph` has no GL backend (then no texture is made, so
    // nothing can be armed).
    TrackCameraSource(RenderGraph& graph, Canvas* canvas, ShaderLibrary* shaders, const Clock& clock,
                      int width = 1920, int height = 1080);
    ~TrackCameraSource();
    TrackCameraSource(const TrackCameraSource&) = delete;
    TrackCameraSource& operator=(const TrackCameraSource&) = delete;

    TrackingEngine* engine = nullptr;  // set by the controller
    // Degrees added to the published rotation ([tracking] publish_rot). A desktop camera is mounted
    // upright, so 0 here, where a phone's sensor wants 270.
    int rot_offset = 0;
    int mirror_override = 0;  // [tracking] publish_mirror: 0 never, 1 always, else the component's opposite
    float last_fit = 1.0f;    // the last fill factor, for placing crowd points on the deck

    void start();
    void stop();
    bool is_running() const { return _running; }
    void process(double delta_sec);

    RenderTarget& target() { return _target; }
    const std::shared_ptr<Texture>& texture() const { return _target.texture(); }
    void set_size(int width, int height) { _target.set_size(width, height); }

    // State, for the controller's readouts and tests.
    bool is_armed() const { return _armed; }
    bool picture_visible() const { return _visible; }
    std::int64_t frames() const { return _frames; }
    const TrackCamXform& xform() const { return _xform; }
    const PreviewMatrix& cam_xform() const { return _cam_xform; }

    Signal<std::string> camera_started;  // "tracking camera"
    Signal<std::string> camera_failed;   // reason

private:
    bool _arm(std::int64_t now);
    void _disarm();
    void _on_frame(std::int64_t now);
    bool _take_preview();
    void _apply_publish();
    void _draw();

    Canvas* _canvas;
    ShaderLibrary* _shaders;
    const Clock& _clock;
    RenderTarget _target;

    bool _running = false;
    bool _armed = false;
    bool _first_frame_done = false;  // this start's first frame has been shown
    bool _visible = false;
    std::int64_t _last_arm_ms = -1;
    std::int64_t _last_frame_ms = -1;
    std::int64_t _last_pub_ms = -1;  // -1: never applied
    std::int64_t _frames = 0;
    int _logged_rot = -1;
    bool _logged_mirror = false;
    std::int64_t _preview_seq = -1;

    std::shared_ptr<Texture> _external;  // handed to the component, made once
    std::shared_ptr<Texture> _preview;   // the RGBA preview's upload
    std::shared_ptr<Texture> _sampled;   // what cam_tex shows now
    Image _pending_preview;              // waiting for the draw to upload it
    PreviewMatrix _cam_xform;
    TrackCamXform _xform;
    std::shared_ptr<Material> _material;
};

}  // namespace vxr
