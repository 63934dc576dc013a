#pragma once
// The live tracker's camera controls (zoom, exposure index, torch, auto-exposure lock) and the exposure
// index arithmetic.
//
// TrackingCameraControls keeps the last value asked for each control. The tracking engine pushes them
// before a start, while no camera is open yet: they wait, and attach() applies them to the camera once it
// opens (and again at every later open). A value asked for while a camera is attached goes to it at once.
// "Not supported by this camera" is logged only when an attached camera lacks the control, once per
// control and camera. Main thread only.
//
//   controls.set_zoom(2.0);        // no camera yet: kept
//   controls.attach(feed.get());   // the camera opened: zoom applied, or logged as not supported
//   controls.attach(nullptr);      // the camera goes; the values stay for the next one
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/camera/camera_feed.h"

namespace vxr {

// The camera's exposure-bias control as the device describes it. Without menu values it is an integer
// control in 0.001 EV units from min to max in steps of `step`; with them it is an integer menu whose
// entries min..max hold menu[i - min] in 0.001 EV (min, max and value are then menu indices).
struct ExposureBiasControl {
    int min = 0;
    int max = 0;
    int step = 1;
    int value = 0;
    std::vector<std::int64_t> menu;
};

// The component's exposure index: index 0 is the setting nearest 0 EV, each index `step_ev` EV apart.
struct ExposureIndexRange {
    int index = 0;
    int min = 0;
    int max = 0;
    double step_ev = 0.0;
};

// Empty when the control gives no usable scale (an empty or reversed range, a menu of the wrong length
// or without rising values).
std::optional<ExposureIndexRange> exposure_index_range(const ExposureBiasControl& c);
// The control value that sets exposure index `index` (clamped into the range); empty as above.
std::optional<int> exposure_control_value(const ExposureBiasControl& c, int index);
// "index|min|max|step" for the component's getExposureRange.
std::string exposure_range_text(const ExposureIndexRange& r);

// The values of a V4L2 device's exposure-bias control when it is an integer menu whose every entry
// answers; empty for an integer control, a device without the control, or one that cannot be opened.
std::vector<std::int64_t> v4l2_exposure_bias_menu(const std::string& device_path);

class TrackingCameraControls {
public:
    // Ratio 1..10, mapped linearly onto the camera's zoom range.
    void set_zoom(double ratio);
    void set_exposure(int index);
    void set_torch(bool on);
    // True only when an attached camera accepted it; before a camera opens the value waits (false).
    bool set_ae_lock(bool on);

    // The camera just opened (applies every value asked for), or null when it closed. `exposure_menu`:
    // the exposure-bias control's menu values when it is an integer menu (the feed reports only its
    // index range), else empty.
    void attach(CameraFeed* feed, std::vector<std::int64_t> exposure_menu = {});

    std::optional<ExposureIndexRange> exposure_range() const;

private:
    void _apply_zoom();
    void _apply_exposure();
    void _apply_torch();
    bool _apply_ae_lock();
    std::optional<ExposureBiasControl> _exposure_control() const;
    void _unsupported(const std::string& what);

    CameraFeed* _feed = nullptr;
    std::vector<std::int64_t> _exposure_menu;
    std::optional<double> _zoom;
    std::optional<int> _exposure;
    std::optional<bool> _torch;
    std::optional<bool> _ae_lock;
    std::set<std::string> _warned;  // for the attached camera
};

}  // namespace vxr
