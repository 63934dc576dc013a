/*
 * Converts between a camera's raw exposure-bias control and an index scale centred near 0 EV, and
 * pushes remembered settings to the attached camera. Each setter stores its value first and calls
 * the matching _apply step only while _feed is set; attach() replays the stored values through the
 * same steps. Both exposure directions go through exposure_index_range(), so the range reported
 * and the value written agree. The _apply functions dereference _feed and their own optional
 * without checking, so callers must have tested both.
 */
#include "native/tracking_controls.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/os/log.h"

namespace vxr {

namespace {

// Floor and ceiling of a / b for b > 0 (C++ division truncates towards zero).
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && a < 0 ? 1 : 0); }
// Used to round a range inwards: ceil_div(-1100, 500) is -2 and floor_div(1100, 500) is 2, so both
// multiples stay inside -1100..1100.
std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return a / b + (a % b != 0 && a > 0 ? 1 : 0); }

// A menu needs at least two entries, because the mean spacing is divided by n - 1, and one value
// for each index in min..max. The count is taken in 64 bits since max - min can overflow an int.
bool menu_usable(const ExposureBiasControl& c) {
    if (c.max <= c.min) return false;
    const std::int64_t n = static_cast<std::int64_t>(c.max) - c.min + 1;
    if (static_cast<std::int64_t>(c.menu.size()) != n) return false;
    for (size_t i = 1; i < c.menu.size(); ++i)
        if (c.menu[i] <= c.menu[i - 1]) return false;
    return true;
}

// The menu entry nearest 0 EV, which becomes index 0.
int menu_zero(const ExposureBiasControl& c) {
    size_t best = 0;
    // The strict comparison keeps the earlier entry on a tie: with -500 and 500 the zero is -500.
    for (size_t i = 1; i < c.menu.size(); ++i)
        if (std::llabs(c.menu[i]) < std::llabs(c.menu[best])) best = i;
    return static_cast<int>(best);
}

}  // namespace

std::optional<ExposureIndexRange> exposure_index_range(const ExposureBiasControl& c) {
    if (!c.menu.empty()) {
        if (!menu_usable(c)) return std::nullopt;
        const int n = static_cast<int>(c.menu.size());
        const int zero = menu_zero(c);
        ExposureIndexRange r;
        r.min = -zero;
        r.max = n - 1 - zero;
        // Menu values -2000, -1000, 0, 1000, 2000 at indices 0..4 put zero at 2, so the range is
        // -2..2, and a control value of 3 reads as index 1 with a step of 1 EV.
        r.index = std::clamp(c.value, c.min, c.max) - c.min - zero;
        // Menus are usually evenly spaced; an uneven one gets its mean spacing.
        r.step_ev = static_cast<double>(c.menu.back() - c.menu.front()) / (n - 1) / 1000.0;
        return r;
    }
    if (c.max < c.min) return std::nullopt;
    // A step of zero or less counts as 1, which also keeps the divisions below valid.
    const std::int64_t s = std::max(c.step, 1);
    const std::int64_t lo = ceil_div(c.min, s), hi = floor_div(c.max, s);
    if (lo > hi) return std::nullopt;  // no whole step inside the range
    ExposureIndexRange r;
    r.min = static_cast<int>(lo);
    r.max = static_cast<int>(hi);
    const auto v = static_cast<double>(std::clamp(c.value, c.min, c.max));
    // With -2000..2000 in steps of 500 the range is -4..4, and a value of 700 rounds from 1.4 to
    // index 1.
    r.index = static_cast<int>(std::clamp(static_cast<std::int64_t>(std::llround(v / static_cast<double>(s))), lo, hi));
    r.step_ev = static_cast<double>(s) / 1000.0;
    return r;
}

std::optional<int> exposure_control_value(const ExposureBiasControl& c, int index) {
    const auto r = exposure_index_range(c);
    if (!r) return std::nullopt;
    const int i = std::clamp(index, r->min, r->max);
    // Reverses the menu index above: min 0, zero at 2 and index 1 give control value 3. The clamp
    // on i already keeps the sum within min..max.
    if (!c.menu.empty()) return c.min + menu_zero(c) + i;
    const std::int64_t v = static_cast<std::int64_t>(i) * std::max(c.step, 1);
    return static_cast<int>(std::clamp<std::int64_t>(v, c.min, c.max));
}

std::string exposure_range_text(const ExposureIndexRange& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d|%d|%d|%g", r.index, r.min, r.max, r.step_ev);
    return buf;
}

std::vector<std::int64_t> v4l2_exposure_bias_menu(const std::string& device_path) {
    const int fd = ::open(device_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    auto ask = [fd](unsigned long req, void* arg) {
        int r;
        // A signal can interrupt the ioctl before it has done its work, so EINTR means ask again
        // and not failure.
        do r = ::ioctl(fd, req, arg);
        while (r < 0 && errno == EINTR);
        return r == 0;
    };
    std::vector<std::int64_t> out;
    v4l2_queryctrl q{};
    q.id = V4L2_CID_AUTO_EXPOSURE_BIAS;
    // A menu of a few dozen entries at most; anything larger is not a bias menu worth reading.
    if (ask(VIDIOC_QUERYCTRL, &q) && q.type == V4L2_CTRL_TYPE_INTEGER_MENU && q.minimum <= q.maximum &&
        static_cast<std::int64_t>(q.maximum) - q.minimum < 256) {
        for (std::int32_t i = q.minimum; i <= q.maximum; ++i) {
            v4l2_querymenu m{};
            m.id = q.id;
            m.index = static_cast<std::uint32_t>(i);
            // Entries are asked for in order from minimum, so out[i - minimum] belongs to index i;
            // skipping one would shift all that follow.
            if (!ask(VIDIOC_QUERYMENU, &m)) {
                out.clear();  // a gap leaves no index scale
                break;
            }
            out.push_back(m.value);
        }
    }
    ::close(fd);
    return out;
}

void TrackingCameraControls::set_zoom(double ratio) {
    // A NaN or infinite ratio leaves the earlier request in place.
    if (!std::isfinite(ratio)) return;
    _zoom = ratio;
    if (_feed) _apply_zoom();
}

void TrackingCameraControls::set_exposure(int index) {
    _exposure = index;
    if (_feed) _apply_exposure();
}

void TrackingCameraControls::set_torch(bool on) {
    _torch = on;
    if (_feed) _apply_torch();
}

bool TrackingCameraControls::set_ae_lock(bool on) {
    _ae_lock = on;
    return _feed && _apply_ae_lock();
}

void TrackingCameraControls::attach(CameraFeed* feed, std::vector<std::int64_t> exposure_menu) {
    _feed = feed;
    // The menu has to be stored before the replay below, since _apply_exposure() reads it through
    // _exposure_control().
    _exposure_menu = feed ? std::move(exposure_menu) : std::vector<std::int64_t>{};
    _warned.clear();
    if (!_feed) return;
    // These test whether a value was ever asked for, not the value itself, so a stored false is
    // replayed too.
    if (_zoom) _apply_zoom();
    if (_exposure) _apply_exposure();
    if (_torch) _apply_torch();
    if (_ae_lock) _apply_ae_lock();
}

std::optional<ExposureIndexRange> TrackingCameraControls::exposure_range() const {
    const auto c = _exposure_control();
    return c ? exposure_index_range(*c) : std::nullopt;
}

std::optional<ExposureBiasControl> TrackingCameraControls::_exposure_control() const {
    const auto range = _feed ? _feed->control_range(CameraControl::EXPOSURE_BIAS) : std::nullopt;
    if (!range) return std::nullopt;
    return ExposureBiasControl{range->min, range->max, range->step, range->value, _exposure_menu};
}

void TrackingCameraControls::_apply_zoom() {
    const auto range = _feed->control_range(CameraControl::ZOOM);
    if (!range) return _unsupported("zoom");
    // Ratio 2 gives 1/9, which on a zoom range of 100..500 becomes 100 + 44 = 144. Ratios outside
    // 1..10 end at the range's ends.
    const double f = std::clamp((*_zoom - 1.0) / 9.0, 0.0, 1.0);
    const double span = static_cast<double>(range->max) - range->min;
    _feed->set_control(CameraControl::ZOOM, range->min + static_cast<int>(std::lround(f * span)));
}

void TrackingCameraControls::_apply_exposure() {
    const auto c = _exposure_control();
    // A missing control and one without a usable scale both end up as an empty value and share one
    // message.
    const auto value = c ? exposure_control_value(*c, *_exposure) : std::nullopt;
    if (!value) return _unsupported("exposure");
    _feed->set_control(CameraControl::EXPOSURE_BIAS, *value);
}

// Only a request to switch on is reported; off already holds without a torch.
void TrackingCameraControls::_apply_torch() {
    // V4L2 cameras have no torch control.
    if (*_torch) _unsupported("torch");
}

bool TrackingCameraControls::_apply_ae_lock() {
    if (!_feed->control_range(CameraControl::EXPOSURE_AUTO)) {
        _unsupported("exposure lock");
        return false;
    }
    // V4L2: 1 = manual exposure (held where it is), 3 = aperture priority (automatic).
    return _feed->set_control(CameraControl::EXPOSURE_AUTO, *_ae_lock ? 1 : 3);
}

void TrackingCameraControls::_unsupported(const std::string& what) {
    // insert() reports false for a name already in the set, which limits the log to one line until
    // attach() clears it.
    if (!_warned.insert(what).second) return;
    log_line("track", "%s: not supported by this camera", what.c_str());
}

}  // namespace vxr
