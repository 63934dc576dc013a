#pragma once
// DeviceCameraFeed: a V4L2 camera captured through libavdevice on the feed's own thread.
// set_active(true) refuses at once when the device node is gone; opening the device happens on the
// capture thread, so a slow or busy camera never stalls the main thread: its failure arrives as
// feed_failed(reason) ("camera busy" when another program holds it), and is_open() stays false until the
// first frame has arrived. Controls go straight to the device.
#include <atomic>
#include <thread>

#include "platform/camera/camera_devices.h"
#include "platform/camera/camera_feed.h"
#include "platform/scene/clock.h"

namespace vxr {

class DeviceCameraFeed final : public CameraFeed {
public:
    DeviceCameraFeed(MainQueue& queue, CameraDeviceInfo device, CameraPixels pixels = CameraPixels::RGBA);
    ~DeviceCameraFeed() override;

    std::string name() const override { return _device.name.empty() ? _device.path : _device.name; }
    const std::vector<CameraFormat>& formats() const override { return _device.formats; }
    bool select_format(int index) override;
    bool set_active(bool on) override;
    bool is_active() const override { return _active; }
    bool is_open() const override { return _active && frames_delivered() > _delivered_before; }
    std::optional<CameraControlRange> control_range(CameraControl c) const override;
    bool set_control(CameraControl c, int value) override;

private:
    void _run(CameraFormat format);
    void _stop_thread();
    void _on_failed() override { _stop_thread(); }

    CameraDeviceInfo _device;
    CameraPixels _pixels;
    int _format = -1;  // -1 = the device's own choice
    bool _active = false;
    std::int64_t _delivered_before = 0;  // frames delivered before the last switch on
    std::thread _thread;
    std::atomic<bool> _quit{false};
    SystemClock _clock;
};

}  // namespace vxr
