/*
 * Decides when a tracker channel counts as on or off. A value from trigger_channel_read is fed to
 * a lane, which goes from idle through a dwell to live, waiting for a beat or bar first when
 * quantised, and back through a second dwell. Times must be non-negative, since -1 marks a dwell
 * not started. Settings text becomes a spec, from which make_lane builds a lane.
 */
#include "analysis/tracking/trigger_lane.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace vxr {

double trigger_channel_read(const std::string& channel, const TrackerFrame& frame, bool invert) {
    int index = -1;
    for (const auto& c : TRIGGER_CHANNELS)
        if (channel == c.name) index = c.index;
    if (index < 0) return 0.0;
    bool gated = false;
    if (channel.rfind("head", 0) == 0) gated = tracker_value(frame, IDX_PRESENCE) < 0.5;
    else if (channel.rfind("hand", 0) == 0 && channel != "hand_present")
        gated = tracker_value(frame, IDX_HAND_PRESENT) < 0.5;
    // With thresholds between 0 and 1 this value lies on the exit side, so a live lane starts its
    // release when the subject goes missing.
    if (gated) return invert ? 1.0 : 0.0;
    return tracker_value(frame, index);
}

void TriggerLane::feed(double value, std::int64_t now_ms) {
    // Samples are ignored during the grid wait, so falling back below the threshold does not
    // cancel the commit.
    if (_pending) return;
    const bool past_enter = invert ? value <= enter_at : value >= enter_at;
    const bool past_exit = invert ? value >= exit_at : value <= exit_at;
    if (!_live) {
        if (!past_enter) {
            _dwell_start = -1;
        } else if (_dwell_start < 0) {
            // The first sample past the threshold only starts the dwell: with 250 ms, samples at
            // 1000, 1100 and 1250 commit at 1250. Even a zero dwell needs a second sample.
            _dwell_start = now_ms;
        } else if (now_ms - _dwell_start >= dwell_ms) {
            _commit();
        }
        return;
    }
    // A value between the thresholds, such as 0.5 with 0.6 and 0.4, restarts the release dwell.
    if (!past_exit) {
        _release_start = -1;
    } else if (_release_start < 0) {
        _release_start = now_ms;
    } else if (now_ms - _release_start >= dwell_ms) {
        _live = false;
        _release_start = -1;
        released.emit();
    }
}

void TriggerLane::_commit() {
    _dwell_start = -1;
    if (quantise <= 0 || !has_clock) {
        _fire();
        return;
    }
    _pending = true;
    _wait_generation = _generation;
}

void TriggerLane::_fire() {
    _pending = false;
    _live = true;
    _release_start = -1;
    fired.emit();
}

void TriggerLane::_grid(int which) {
    if (!_pending || quantise != which) return;
    if (_wait_generation != _generation) return;
    _fire();
}

void TriggerLane::on_beat() { _grid(1); }
void TriggerLane::on_bar() { _grid(2); }

void TriggerLane::reset() {
    ++_generation;
    _live = false;
    _pending = false;
    _dwell_start = -1;
    _release_start = -1;
}

void TriggerLane::drop() {
    // Read before reset clears it. A lane still pending has not emitted fired for this entry, so
    // it goes without released.
    const bool was_live = _live;
    reset();
    if (was_live) released.emit();
}

namespace {

// A number field of a settings value; empty when it is not a number.
std::optional<double> number(const std::string& s) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || *end != '\0' || errno == ERANGE) return std::nullopt;
    return v;
}

// Text that is no finite number counts as 0 before clamping, so an unreadable dwell field gives 0
// and not the 250 ms default.
long long integer(const std::string& s, long long lo, long long hi) {
    const auto v = number(s);
    if (!v || !std::isfinite(*v)) return std::clamp(0LL, lo, hi);
    return static_cast<long long>(std::clamp(std::trunc(*v), static_cast<double>(lo), static_cast<double>(hi)));
}

}  // namespace

std::optional<TriggerLaneSpec> TriggerLaneSpec::parse(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> f;
    for (std::string w; in >> w;) f.push_back(w);
    if (f.size() < 3) return std::nullopt;
    const auto enter = number(f[1]);
    const auto exit = number(f[2]);
    if (!enter || !exit || !std::isfinite(*enter) || !std::isfinite(*exit)) return std::nullopt;
    TriggerLaneSpec spec;
    spec.channel = f[0];
    spec.enter_at = *enter;
    spec.exit_at = *exit;
    if (f.size() > 3) spec.dwell_ms = integer(f[3], 0, 24LL * 3600 * 1000);
    if (f.size() > 4) spec.quantise = static_cast<int>(integer(f[4], 0, 2));
    if (f.size() > 5) spec.invert = integer(f[5], -1, 1) != 0;
    return spec;
}

// has_clock stays false here, so a quantised lane fires at once until its owner sets it.
std::unique_ptr<TriggerLane> TriggerLaneSpec::make_lane() const {
    auto lane = std::make_unique<TriggerLane>();
    lane->channel = channel;
    lane->enter_at = enter_at;
    lane->exit_at = exit_at;
    lane->dwell_ms = dwell_ms;
    lane->quantise = quantise;
    lane->invert = invert;
    return lane;
}

}  // namespace vxr
