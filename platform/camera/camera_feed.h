#pragma once
// Camera feeds: a source of camera pictures with its formats, switched on and off.
// Does: frames are captured and converted on the feed's own thread (joined when the feed goes) and handed
// to the main thread through MainQueue; there each frame becomes `latest()` and is announced by
// `frame_arrived`. Frames come as RGBA (`Image`) or as a luma plane and an interleaved CbCr plane at half
// size for a conversion on the GPU, chosen before the feed is switched on.
// Does not: draw, or keep more than the newest frame (a slow main thread drops frames, never queues them).
// Implementations: DeviceCameraFeed (a V4L2 camera through libavdevice), TestCameraFeed (a video file in a
// loop, paced by an injected clock). Every call is main thread only.
//
//   auto feeds = list_camera_devices();                  // camera_devices.h
//   DeviceCameraFeed feed(queue, feeds[0], CameraPixels::RGBA);
//   feed.frame_arrived.connect([](auto frame) { upload(frame->rgba); });
//   if (!feed.set_active(true)) log(feed.last_error());
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/image.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"

namespace vxr {

enum class CameraPixels { RGBA, YCBCR };

struct CameraFormat {
    int width = 0;
    int height = 0;
    std::string format;  // the device's pixel format word ("YUYV", "MJPG", "yuv420p")
    double fps = 0.0;    // 0 when not known
};

struct CameraFrame {
    std::int64_t seq = 0;        // grows by one or more with each frame delivered
    std::int64_t time_usec = 0;  // capture time on the feed's clock
    int width = 0;
    int height = 0;
    CameraPixels pixels = CameraPixels::RGBA;
    Image rgba;                      // RGBA frames
    std::vector<std::uint8_t> luma;  // YCBCR frames: width * height bytes
    std::vector<std::uint8_t> cbcr;  // YCBCR frames: (width / 2) * (height / 2) pairs Cb, Cr
};

using CameraFramePtr = std::shared_ptr<const CameraFrame>;

// Camera controls a device may have.
enum class CameraControl { ZOOM, EXPOSURE_BIAS, EXPOSURE_AUTO };

struct CameraControlRange {
    int min = 0;
    int max = 0;
    int step = 1;
    int value = 0;
};

class CameraFeed {
public:
    explicit CameraFeed(MainQueue& queue) : _queue(queue) {}
    virtual ~CameraFeed() = default;
    CameraFeed(const CameraFeed&) = delete;
    CameraFeed& operator=(const CameraFeed&) = delete;

    virtual std::string name() const = 0;
    virtual const std::vector<CameraFormat>& formats() const = 0;
    // Before switching on; false for an index outside formats().
    virtual bool select_format(int index) = 0;
    // On: capture starts and frames follow; false (with last_error) when it cannot start. A failure after
    // set_active(true) returned true arrives as `feed_failed(reason)`, and the feed is then off.
    virtual bool set_active(bool on) = 0;
    virtual bool is_active() const = 0;
    // Whether the device really opened. Feeds that open it inside set_active answer is_active(); a feed
    // that opens it on its capture thread answers false until its first frame has arrived, and a
    // feed_failed before that means the start failed, not that a running camera dropped out.
    virtual bool is_open() const { return is_active(); }
    const std::string& last_error() const { return _error; }

    // Called once a frame by the owner; feeds that pace themselves by a clock use it.
    virtual void process(double /*delta_sec*/) {}

    // Controls; a device without the control answers empty / false.
    virtual std::optional<CameraControlRange> control_range(CameraControl) const { return std::nullopt; }
    virtual bool set_control(CameraControl, int /*value*/) { return false; }

    CameraFramePtr latest() const { return _latest; }
    std::int64_t frames_delivered() const { return _delivered; }

    Signal<CameraFramePtr> frame_arrived;
    Signal<std::string> feed_failed;

protected:
    // From the capture thread. One frame waits for the main thread at most: a newer one replaces it.
    void _post_frame(CameraFramePtr frame) {
        {
            std::lock_guard<std::mutex> lock(_slot_m);
            const bool queued = _slot != nullptr;
            _slot = std::move(frame);
            if (queued) return;
        }
        _queue.post(_alive.token(), [this] {
            CameraFramePtr f;
            {
                std::lock_guard<std::mutex> lock(_slot_m);
                f.swap(_slot);
            }
            if (!f) return;
            _latest = f;
            ++_delivered;
            frame_arrived.emit(f);
        });
    }
    void _post_failure(std::string reason) {
        _queue.post(_alive.token(), [this, r = std::move(reason)] {
            _on_failed();
            feed_failed.emit(r);
        });
    }
    // Main thread, before feed_failed is emitted: the feed switches itself off.
    virtual void _on_failed() {}

    std::string _error;

private:
    MainQueue& _queue;
    Lifetime _alive;
    std::mutex _slot_m;
    CameraFramePtr _slot;  // guarded by _slot_m: the frame posted and not yet delivered
    CameraFramePtr _latest;
    std::int64_t _delivered = 0;
};

}  // namespace vxr
