#pragma once
// AndroidProbe: probes of the device the show runs on, for the controller's heat watch (thermal status
// 0..6 and the headroom forecast, polled every 5 s by the controller's timer), the calibration wizard
// (the back camera's focal length as a multiple of the sensor's long side) and the soak log (the model
// name). The name is the system's own; on the desktop the probe reads the kernel's thermal zones and the
// machine's model name, and knows no lens.
// Does: one thermal read per poll_thermal(); a read that fails switches polling off for the rest of the
// run (a broken sensor is not asked again every 5 s); the lens is asked once per run.
// Does not: time itself, or show anything: every failure ends in `camera_note` or leaves the thermal
// fields as they were.
// One probe for the app, made by the app with its bridge and lent to whoever reads it. Main thread only.
//
//   AndroidProbe probe(std::make_unique<SysProbeBridge>());
//   if (probe.available()) { probe.poll_thermal(); int heat = probe.thermal_status(); }
//   probe.ask_camera();  log_line("calib", "lens: %s", probe.camera_note().c_str());
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/device.h"
#include "platform/os/thermal.h"

namespace vxr {

// What the system tells about one camera's lens.
struct LensFacts {
    std::optional<std::string> facing;  // the facing value as text ("1" = back); none when missing
    std::vector<double> focal_mm;       // the available focal lengths
    std::string sensor_size;            // the sensor's physical size, "width x height" in mm ("6.4x4.8")
};

// How far the system's camera service could be reached.
enum class LensService { OK, NO_CONTEXT, NO_CAMERA_SERVICE, NO_CHARACTERISTICS_CLASS, NO_CHARACTERISTIC_KEYS };

// The probe's way into the system. Every call may fail; a failure answers nothing.
class ProbeBridge {
public:
    virtual ~ProbeBridge() = default;
    virtual bool present() const = 0;
    // Thermal: the power service, its current status (0..6), whether the system forecasts headroom, and
    // the forecast for `forecast_sec` ahead.
    virtual bool has_power_service() = 0;
    virtual std::optional<int> current_thermal_status() = 0;
    virtual bool has_headroom_forecast() = 0;
    virtual std::optional<double> thermal_headroom(int forecast_sec) = 0;
    // Camera lenses.
    virtual LensService lens_service() = 0;
    virtual std::optional<std::vector<std::string>> camera_ids() = 0;
    virtual std::optional<LensFacts> lens_facts(const std::string& id) = 0;
    virtual std::string model_name() = 0;
};

// The desktop's bridge: the thermal zones under `thermal_root` (status and present headroom from
// platform/os/thermal.h), no camera service (a desktop camera does not report its lens), the model name
// from platform/os/device.h.
class SysProbeBridge final : public ProbeBridge {
public:
    explicit SysProbeBridge(std::filesystem::path thermal_root = THERMAL_ROOT,
                            std::filesystem::path product_name_file = DMI_PRODUCT_NAME);
    bool present() const override { return true; }
    bool has_power_service() override;
    std::optional<int> current_thermal_status() override;
    bool has_headroom_forecast() override { return true; }
    std::optional<double> thermal_headroom(int forecast_sec) override;
    LensService lens_service() override { return LensService::NO_CAMERA_SERVICE; }
    std::optional<std::vector<std::string>> camera_ids() override { return std::nullopt; }
    std::optional<LensFacts> lens_facts(const std::string&) override { return std::nullopt; }
    std::string model_name() override { return device_model_name(_product_name_file); }

private:
    std::filesystem::path _root;
    std::filesystem::path _product_name_file;
    ThermalReading _last;  // the status read carries the headroom too; one read serves both
};

class AndroidProbe {
public:
    // A ratio of focal length to the sensor's long side outside this range is not a phone's main lens.
    static constexpr double FOCAL_RATIO_MIN = 0.42;      // relative: focal length over the sensor's long side
    static constexpr double FOCAL_RATIO_MAX = 1.2;       // relative, as FOCAL_RATIO_MIN
    static constexpr double FOCAL_RATIO_TYPICAL = 0.72;  // relative, as FOCAL_RATIO_MIN: the lens preferred
    static constexpr int HEADROOM_FORECAST_SEC = 10;

    // `bridge` may be null: nothing is available.
    explicit AndroidProbe(std::unique_ptr<ProbeBridge> bridge);

    bool available() const { return _bridge && _bridge->present(); }
    void poll_thermal();
    void ask_camera(const std::string& prefer_id = "");

    int thermal_status() const { return _thermal_status; }         // 0..6; -1 not read
    double thermal_headroom() const { return _thermal_headroom; }  // NaN not read
    double focal_per_width() const { return _focal_per_width; }    // 0.0 not found
    const std::string& camera_note() const { return _camera_note; }
    bool thermal_broken() const { return _thermal_broken; }
    // The device's model name ("linux" at worst), read once.
    const std::string& model_name();

private:
    std::unique_ptr<ProbeBridge> _bridge;
    int _thermal_status = -1;
    double _thermal_headroom = std::numeric_limits<double>::quiet_NaN();
    double _focal_per_width = 0.0;
    std::string _camera_note = "not asked";
    bool _thermal_broken = false;
    bool _camera_asked = false;
    bool _power = false;  // the power service was found
    std::optional<std::string> _model;
};

}  // namespace vxr
