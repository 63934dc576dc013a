#pragma once
// The machine's cameras: V4L2 capture devices under /dev (video0, video1, ...), with the formats each
// offers and its controls. Asks the kernel directly (VIDIOC_QUERYCAP, ENUM_FMT, ENUM_FRAMESIZES,
// QUERYCTRL); capturing is DeviceCameraFeed's job. Any thread; each call opens and closes the device.
#include <optional>
#include <string>
#include <vector>

#include "platform/camera/camera_feed.h"

namespace vxr {

struct CameraDeviceInfo {
    std::string path;  // "/dev/video0"
    std::string name;  // the driver's card name
    std::vector<CameraFormat> formats;
};

// Capture devices in path order (video2 before video10); empty when there are none.
std::vector<CameraDeviceInfo> list_camera_devices(const std::string& dev_dir = "/dev");

// Controls of an open or closed device; empty when it lacks the control or cannot be opened.
std::optional<CameraControlRange> camera_control_range(const std::string& path, CameraControl control);
bool camera_set_control(const std::string& path, CameraControl control, int value);

// The libavdevice input_format word for a V4L2 pixel format word ("YUYV" -> "yuyv422", "MJPG" -> "mjpeg");
// empty when it has none.
std::string camera_input_format(const std::string& fourcc);

}  // namespace vxr
