#pragma once
// CameraEngine: the machine's camera as a deck source: an offscreen render target (transparent, drawn
// every frame while the camera runs) whose picture is the newest camera frame, covering the target with
// its aspect kept.
// Does: start() picks a feed (the first at the back, else the first listed), its format (the largest
// picture near 16:9; pictures above 1080 lines count for little), switches it on and shows its frames:
// RGBA frames through `passthrough`, luma + CbCr frames through `camera_ycbcr` (the conversion to RGB
// happens on the GPU). Frames are uploaded in the draw, on the main thread, only while the camera runs.
// An attempt that finds no usable feed is retried every RETRY_SEC, MAX_RETRIES times (11 attempts over
// 5.0 s), then `camera_failed` reports it; with a final list (set_list_is_final) one more attempt on the
// next frame does. A feed that opens its device on its own thread has started only
// when it is open (its first frame); failing before that is a failed attempt, failing later (unplugged,
// taken by another program) starts the attempts again from a fresh count.
// stop() cancels pending retries and a pending permission answer, so a camera handed to the tracker or
// the video link is never reopened behind their backs.
// Does not: decide when the camera is the deck's source (the controller), or capture (platform/camera).
// Main thread only; process() once a frame (retries count frame time). Without a canvas (a graph on the
// null renderer) nothing is drawn or uploaded, which is how the attempts are tested.
//
//   CameraEngine camera(gfx, device_camera_feeds(queue));
//   camera.camera_failed.connect([&](const std::string& why) { back_to_video(why); });
//   camera.start();
//   loop.add_service(camera);                       // process(dt) every frame
//   effect.set_input(camera.texture());
//   // The tracker refuses to start while the deck's camera runs ("camera-busy"):
//   tracking.camera_engine_running = [&camera] { return camera.is_running(); };
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/camera/camera_feed.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/clock.h"
#include "platform/scene/signal.h"

namespace vxr {

class Canvas;
class GfxDevice;
class Material;
class ShaderLibrary;

// Where a feed's camera sits; numbered for the start log line.
enum class CameraPosition { UNSPECIFIED = 0, FRONT = 1, BACK = 2 };

// One camera the system offers: its name, position and formats, and how to open it with frames in the
// form asked for (null, with `reason`, when it cannot be opened).
struct CameraFeedEntry {
    std::string name;
    CameraPosition position = CameraPosition::UNSPECIFIED;
    std::vector<CameraFormat> formats;  // empty when the feed does not list them
    std::function<std::unique_ptr<CameraFeed>(CameraPixels pixels, std::string& reason)> open;
};

// Lists the cameras there are now; asked at every attempt, so a camera plugged in during the retries
// is found.
using CameraFeedLister = std::function<std::vector<CameraFeedEntry>()>;

// The machine's V4L2 cameras (position unknown: a desktop camera has no back or front).
CameraFeedLister device_camera_feeds(MainQueue& queue, std::string dev_dir = "/dev");
// A video file played as a camera in a loop (tests, a desktop without a camera).
CameraFeedLister file_camera_feed(MainQueue& queue, const Clock& clock, std::string path);

// The format choice: the winning index (0 when none qualifies), and whether its format text says
// YCbCr (empty when the text is empty: the earlier judgement stands).
struct CameraFormatChoice {
    int index = 0;
    std::optional<bool> yuv;
};
CameraFormatChoice choose_camera_format(const std::vector<CameraFormat>& formats);

class CameraEngine {
public:
    static constexpr int MAX_RETRIES = 10;  // count of opening attempts, RETRY_SEC apart
    static constexpr double RETRY_SEC = 0.5;
    // The target's size; the controller may change it with set_size.
    static constexpr int TARGET_W = 1920;  // px
    static constexpr int TARGET_H = 1080;  // px

    CameraEngine(GfxDevice& gfx, CameraFeedLister feeds);
    // `canvas` and `shaders` may be null when `graph` has no GL backend.
    CameraEngine(RenderGraph& graph, Canvas* canvas, ShaderLibrary* shaders, CameraFeedLister feeds);
    ~CameraEngine();
    CameraEngine(const CameraEngine&) = delete;
    CameraEngine& operator=(const CameraEngine&) = delete;

    // The camera permission, set by the app where the system asks for one (empty = granted, as on a
    // desktop). The answer comes back through on_camera_permission.
    std::function<bool()> camera_permission_granted;
    std::function<void()> request_camera_permission;
    void on_camera_permission(bool granted);

    // Whether the feed list is the system's whole answer the moment it is asked (a desktop's device nodes,
    // unlike a platform that announces its cameras late): then a start that finds no camera, or finds one
    // that cannot be opened, fails at once instead of after the attempts. A camera that opens and sends
    // nothing is waited for as before, and one that drops out while running is retried as before.
    void set_list_is_final(bool on) { _list_final = on; }

    void start();
    void stop();
    bool is_running() const { return _running; }
    // Attempting (a feed that is opening included), or waiting for the permission answer.
    bool is_starting() const { return _attempting || _awaiting_permission; }
    void process(double delta_sec);

    RenderTarget& target() { return _target; }
    void set_size(int width, int height) { _target.set_size(width, height); }
    // The camera picture: the render target's texture, the same object for the engine's life.
    const std::shared_ptr<Texture>& texture() const { return _target.texture(); }
    // The capture time (usec, the feed's clock) of the frame the texture shows; -1 before the first one.
    std::int64_t shown_time_usec() const { return _shown_time_usec; }
    // Whether the frames go to the YCbCr shader (decided by the running feed's format).
    bool fmt_is_yuv() const { return _fmt_is_yuv; }
    int retries() const { return _retries; }

    Signal<std::string> camera_started;  // feed name
    Signal<std::string> camera_failed;   // reason

private:
    void _begin_attempts();
    void _attempt();
    void _on_opened();
    void _retry(const std::string& reason);
    void _on_feed_failed(const std::string& reason);
    void _release_feed();
    void _draw();
    bool _upload(const CameraFrame& frame);

    Canvas* _canvas;
    ShaderLibrary* _shaders;
    CameraFeedLister _feeds;
    RenderTarget _target;

    std::unique_ptr<CameraFeed> _feed;           // the running feed, or none
    std::unique_ptr<CameraFeed> _retired;        // a failed feed, freed at the next process (not inside its own signal)
    std::string _feed_name;
    bool _fmt_is_yuv = false;                    // no system here hands out YCbCr by default
    bool _running = false;
    bool _attempting = false;
    bool _opening = false;                       // the attempt's feed is on but has not opened yet
    double _attempt_age = 0.0;                   // seconds of frame time since that attempt
    CameraPosition _feed_position = CameraPosition::UNSPECIFIED;
    bool _awaiting_permission = false;
    int _retries = 0;
    bool _list_final = false;
    bool _after_dropout = false;                 // the attempts reopen a camera that ran
    double _retry_wait = 0.0;                    // seconds of frame time until the next attempt
    std::string _last_reason;                    // why the last attempt found nothing usable

    // Drawn by the draw callback: the newest frame not yet uploaded, the planes, the materials.
    CameraFramePtr _pending;
    bool _shown = false;                         // a frame has been uploaded since start
    bool _shown_yuv = false;                     // the uploaded frame's form
    std::int64_t _shown_time_usec = -1;          // the uploaded frame's capture time
    int _frame_w = 0, _frame_h = 0;
    std::shared_ptr<Texture> _rgba, _luma, _cbcr;
    std::shared_ptr<Material> _ycbcr_material, _passthrough_material;
};

}  // namespace vxr
