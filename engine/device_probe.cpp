/*
 * Turns a ProbeBridge's answers into plain fields that keep their last value when the system
 * answers nothing. AndroidProbe decides when to ask, when to stop and which lens to take, while
 * the bridge does the asking. poll_thermal() reads the status before the headroom, an order
 * SysProbeBridge relies on because one kernel reading serves both. ask_camera() goes from ids to
 * lens facts to one focal ratio, and its note records how far it came.
 */
#include "engine/device_probe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vxr {

namespace fs = std::filesystem;

namespace {

// The facing as an integer: -1 when missing or not a whole number.
int facing_of(const std::optional<std::string>& text) {
    if (!text || text->empty()) return -1;
    char* end = nullptr;
    const long v = std::strtol(text->c_str(), &end, 10);
    // The whole text must be a number, so "1" gives 1 but "1x" gives -1. The limits also make the
    // narrowing to int lossless.
    if (end == text->c_str() || *end != '\0' || v < -1000 || v > 1000) return -1;
    return static_cast<int>(v);
}

// Text after the number is ignored, so "4.8 mm" gives 4.8. No number, infinity and NaN all give
// 0.0, which callers treat as unusable.
double number_of(const std::string& s) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    return end != s.c_str() && std::isfinite(v) ? v : 0.0;
}

// The larger of the two numbers of "w x h"; 0 when it is not of that form.
double long_side_of(const std::string& size) {
    const size_t x = size.find_first_of("xX");
    if (x == std::string::npos) return 0.0;
    return std::max(number_of(size.substr(0, x)), number_of(size.substr(x + 1)));
}

std::string list_text(const std::vector<double>& v) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) {
        char b[32];
        std::snprintf(b, sizeof b, "%s%g", i ? ", " : "", v[i]);
        out += b;
    }
    return out + "]";
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

SysProbeBridge::SysProbeBridge(fs::path thermal_root, fs::path product_name_file)
    : _root(std::move(thermal_root)), _product_name_file(std::move(product_name_file)) {}

bool SysProbeBridge::has_power_service() {
    // With an error code, a missing or unreadable folder answers false instead of throwing.
    std::error_code ec;
    return fs::is_directory(_root, ec);
}

std::optional<int> SysProbeBridge::current_thermal_status() {
    // The whole reading is kept, so thermal_headroom() describes the same moment as this status
    // and must be called after it.
    _last = read_thermal(_root);
    if (!_last.ok) return std::nullopt;
    return _last.status;
}

std::optional<double> SysProbeBridge::thermal_headroom(int /*forecast_sec*/) {
    // The kernel gives no forecast: the present headroom of the zone that decided the status.
    if (!_last.ok || !std::isfinite(_last.headroom)) return std::nullopt;
    return _last.headroom;
}

AndroidProbe::AndroidProbe(std::unique_ptr<ProbeBridge> bridge) : _bridge(std::move(bridge)) {}

void AndroidProbe::poll_thermal() {
    if (_thermal_broken || !available()) return;
    // Off until the reads below succeed: a read that fails leaves polling off for the rest of the run.
    _thermal_broken = true;
    if (!_power) {
        if (!_bridge->has_power_service()) return;
        _power = true;
    }
    const std::optional<int> status = _bridge->current_thermal_status();
    if (!status) return;
    // The status is stored before the headroom is tried: if the headroom then fails, polling stops
    // but this fresh status stands.
    _thermal_status = *status;
    _thermal_broken = false;
    if (_bridge->has_headroom_forecast()) {
        _thermal_broken = true;
        const std::optional<double> headroom = _bridge->thermal_headroom(HEADROOM_FORECAST_SEC);
        if (!headroom) return;
        _thermal_headroom = *headroom;
        _thermal_broken = false;
    }
}

void AndroidProbe::ask_camera(const std::string& prefer_id) {
    if (_camera_asked || !available()) return;
    // Set only once a bridge is present, so a call without one does not use up the single attempt.
    _camera_asked = true;
    _camera_note = "failed part-way (see the log above)";
    switch (_bridge->lens_service()) {
        case LensService::OK: break;
        case LensService::NO_CONTEXT: _camera_note = "no Android context"; return;
        case LensService::NO_CAMERA_SERVICE: _camera_note = "no camera service"; return;
        case LensService::NO_CHARACTERISTICS_CLASS: _camera_note = "no CameraCharacteristics class"; return;
        case LensService::NO_CHARACTERISTIC_KEYS: _camera_note = "no characteristic keys"; return;
    }
    const std::optional<std::vector<std::string>> ids = _bridge->camera_ids();
    if (!ids) {
        _camera_note = "no camera list";
        return;
    }
    std::string seen;
    std::optional<std::string> chosen;
    LensFacts facts;
    for (const std::string& id : *ids) {
        std::optional<LensFacts> f = _bridge->lens_facts(id);
        if (!f) continue;
        const int facing = facing_of(f->facing);
        seen += id + ":" + std::to_string(facing) + " ";
        // The first back camera wins unless a later back camera has the preferred id. With back
        // cameras "0" and "2", preferring "2" picks "2"; an empty or unknown preference picks "0".
        if (facing == 1 && (!chosen || id == prefer_id)) {
            chosen = id;
            facts = std::move(*f);
        }
    }
    seen = trimmed(seen);
    if (!chosen) {
        _camera_note = "no back camera among [" + seen + "]";
        return;
    }
    const double long_side = long_side_of(facts.sensor_size);
    const std::string focal = list_text(facts.focal_mm);
    if (facts.focal_mm.empty() || long_side <= 0.0) {
        _camera_note = "camera " + *chosen + ": focal lengths " + focal + ", sensor '" + facts.sensor_size +
                       "' — not usable";
        return;
    }
    // Takes the lens nearest the typical ratio. For 4.3 and 6.9 mm on a 6.4 mm side the ratios are
    // 0.672 and 1.078, so 0.672 wins. If no ratio is finite, 0 remains and fails the range test
    // below.
    double ratio = 0.0, best = INFINITY;
    for (double mm : facts.focal_mm) {
        const double r = mm / long_side;
        if (std::isfinite(r) && std::fabs(r - FOCAL_RATIO_TYPICAL) < best) {
            best = std::fabs(r - FOCAL_RATIO_TYPICAL);
            ratio = r;
        }
    }
    _camera_note = "camera " + *chosen + " of [" + seen + "]: focal " + focal + " mm, sensor " + facts.sensor_size + " mm";
    char tail[96];
    if (ratio < FOCAL_RATIO_MIN || ratio > FOCAL_RATIO_MAX) {
        std::snprintf(tail, sizeof tail, " — ratio %.3f out of range, not used", ratio);
    } else {
        _focal_per_width = ratio;
        std::snprintf(tail, sizeof tail, " -> %.3f x the frame's long side", ratio);
    }
    _camera_note += tail;
}

const std::string& AndroidProbe::model_name() {
    // An empty answer is replaced and cached too, so the bridge is asked only once.
    if (!_model) _model = _bridge ? _bridge->model_name() : std::string("linux");
    if (_model->empty()) _model = "linux";
    return *_model;
}

}  // namespace vxr
