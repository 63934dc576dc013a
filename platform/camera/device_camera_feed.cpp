/*
 * Runs a capture thread that opens the camera, then reads, converts and posts pictures until _quit
 * is set or reading fails. set_active() starts that thread and _stop_thread() joins it; the
 * destructor and the failure hook go through the same stop. _quit is the signal to the thread and
 * is also handed to the reader as its interrupt flag.
 */
#include "platform/camera/device_camera_feed.h"

#include <sys/stat.h>

#include <cmath>
#include <map>

#include "platform/camera/camera_reader.h"
#include "platform/os/log.h"

namespace vxr {

DeviceCameraFeed::DeviceCameraFeed(MainQueue& queue, CameraDeviceInfo device, CameraPixels pixels)
    : CameraFeed(queue), _device(std::move(device)), _pixels(pixels) {}

DeviceCameraFeed::~DeviceCameraFeed() { _stop_thread(); }

bool DeviceCameraFeed::select_format(int index) {
    if (index < 0 || index >= static_cast<int>(_device.formats.size())) return false;
    _format = index;
    return true;
}

bool DeviceCameraFeed::set_active(bool on) {
    if (!on) {
        _stop_thread();
        return true;
    }
    if (_active) return true;
    struct stat st{};
    if (::stat(_device.path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) {
        _error = "no camera at " + _device.path;
        return false;
    }
    _error.clear();
    _quit = false;
    _active = true;
    _delivered_before = frames_delivered();
    // The format is copied into the thread, so a later select_format() takes effect at the next
    // switch on and does not race with the capture.
    const CameraFormat format = _format >= 0 ? _device.formats[static_cast<size_t>(_format)] : CameraFormat{};
    _thread = std::thread([this, format] { _run(format); });
    return true;
}

void DeviceCameraFeed::_stop_thread() {
    _quit = true;
    // Joining before _active is cleared leaves _thread free to be assigned again by set_active().
    if (_thread.joinable()) _thread.join();
    _active = false;
}

void DeviceCameraFeed::_run(CameraFormat format) {
    std::map<std::string, std::string> options;
    if (format.width > 0 && format.height > 0)
        options["video_size"] = std::to_string(format.width) + "x" + std::to_string(format.height);
    const std::string input = camera_input_format(format.format);
    if (!input.empty()) options["input_format"] = input;
    // The rate is passed as a whole number: 29.97 becomes "30".
    if (format.fps > 0) options["framerate"] = std::to_string(static_cast<int>(std::lround(format.fps)));
    CameraReader reader;
    std::string err = reader.open(_device.path, "video4linux2", options, &_quit);
    if (!err.empty()) {
        // A stop during opening also makes open() fail; that is no camera failure, so nothing is
        // posted.
        if (_quit) return;
        if (err.find("busy") != std::string::npos) err = "camera busy";
        log_line("camera", "%s: %s", _device.path.c_str(), err.c_str());
        _post_failure(err);
        return;
    }
    log_line("camera", "%s: capturing %dx%d %s", _device.path.c_str(), reader.width(), reader.height(),
             reader.pixel_format().c_str());
    std::int64_t seq = 0;
    while (!_quit) {
        if (!reader.next(err)) {
            if (_quit) return;
            if (err.empty()) err = "the camera stopped sending pictures";
            log_line("camera", "%s: %s", _device.path.c_str(), err.c_str());
            _post_failure(err);
            return;
        }
        // The number rises even when conversion fails, so a skipped picture leaves a gap in seq.
        CameraFramePtr frame = reader.convert(_pixels, ++seq, _clock.now_usec());
        if (frame) _post_frame(std::move(frame));
    }
}

std::optional<CameraControlRange> DeviceCameraFeed::control_range(CameraControl c) const {
    return camera_control_range(_device.path, c);
}

bool DeviceCameraFeed::set_control(CameraControl c, int value) { return camera_set_control(_device.path, c, value); }

}  // namespace vxr
