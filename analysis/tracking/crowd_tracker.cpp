/*
 * Turns each feed's unordered detections into slots that keep following the same person. feed()
 * drops weak records, lets the held slots choose their matches, ages the slots that found none,
 * and hands the leftovers to the candidate stage, which may give birth to a new slot. The order
 * matters: matching must finish before candidates are counted, or a tracked person could also be
 * admitted as a newcomer. Positions are stored unmirrored and flipped on reading, and the read
 * methods work from the state the last feed left behind.
 */
#include "analysis/tracking/crowd_tracker.h"

#include <algorithm>
#include <cmath>

namespace vxr {

namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Weight of the new sample in a first-order low-pass; both arguments must be above zero. At 1 Hz
// and a dt of 1/30 s, tau is about 0.159 and the weight about 0.17; a longer gap or a higher
// cutoff moves it towards 1.
double alpha(double dt_sec, double cutoff_hz) {
    const double tau = 1.0 / (2.0 * M_PI * cutoff_hz);
    return 1.0 / (1.0 + tau / dt_sec);
}

bool finite(const CrowdDetection& d) {
    return std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.size) && std::isfinite(d.conf);
}

}  // namespace

CrowdTracker::CrowdTracker() { _slots.resize(6); }

void CrowdTracker::set_slots(int n) {
    _slots.assign(static_cast<size_t>(std::clamp(n, 1, K)), Slot{});
    _candidates.clear();
}

void CrowdTracker::feed(const std::vector<CrowdDetection>& dets, std::int64_t now_ms) {
    const double dt = _last_feed_ms < 0 ? 0.0 : std::max((now_ms - _last_feed_ms) / 1000.0, 0.0001);
    _last_feed_ms = now_ms;

    // A non-finite record from outside would poison the filters and every aggregate downstream.
    std::vector<const CrowdDetection*> confident;
    for (const auto& d : dets)
        if (finite(d) && d.conf >= min_conf) confident.push_back(&d);
    _confident = static_cast<int>(confident.size());
    _overflow = _confident > slot_count();
    // Strongest first, so leftovers reach the candidate stage, and with it the free slots, in
    // order of confidence. The stable sort keeps input order between equals.
    std::stable_sort(confident.begin(), confident.end(),
                     [](const CrowdDetection* a, const CrowdDetection* b) { return a->conf > b->conf; });

    std::vector<bool> taken(confident.size(), false);
    // Greedy in slot order: a lower slot chooses first, and what it takes is closed to later
    // slots.
    for (auto& s : _slots) {
        if (!s.held) continue;
        int best = -1;
        double best_cost = 0.0;
        for (size_t i = 0; i < confident.size(); ++i) {
            if (taken[i]) continue;
            const CrowdDetection& d = *confident[i];
            const double dist = std::hypot(d.x - s.x, d.y - s.y);
            if (dist > max_jump) continue;
            // Size breaks near ties at half weight but never widens the distance gate. A detection
            // 0.05 away with a size difference of 0.2 costs 0.15 and loses to one 0.10 away of
            // equal size.
            const double cost = dist + std::fabs(d.size - s.size) * 0.5;
            if (best < 0 || cost < best_cost) {
                best = static_cast<int>(i);
                best_cost = cost;
            }
        }
        if (best >= 0) {
            taken[static_cast<size_t>(best)] = true;
            _update(s, *confident[static_cast<size_t>(best)], now_ms, dt);
        } else {
            _miss(s, now_ms);
        }
    }

    std::vector<const CrowdDetection*> unmatched;
    for (size_t i = 0; i < confident.size(); ++i)
        if (!taken[i]) unmatched.push_back(confident[i]);
    // Runs even with nothing unmatched, because that is what drops candidates not seen in this
    // feed.
    _candidate_step(unmatched, now_ms);
}

void CrowdTracker::_update(Slot& s, const CrowdDetection& d, std::int64_t now_ms, double dt) {
    if (dt > 0.0) {
        // Velocity over the slot's own interval since its last match: after a short occlusion the
        // displacement spans several feeds, and dividing it by one feed's interval would spike the energy.
        const double span = std::max((now_ms - s.seen_ms) / 1000.0, 0.0001);
        // Must come before x, y and seen_ms are overwritten below. A shift of 0.06 over 300 ms
        // gives 0.2 picture units per second.
        s.vx = std::clamp((d.x - s.x) / span, -1.0, 1.0);
        s.vy = std::clamp((d.y - s.y) / span, -1.0, 1.0);
    }
    s.x = _one_euro(s.fx, d.x, now_ms);
    s.y = _one_euro(s.fy, d.y, now_ms);
    s.size = _one_euro(s.fs, d.size, now_ms);
    s.conf = d.conf;
    s.seen_ms = now_ms;
    s.present = true;
}

void CrowdTracker::_miss(Slot& s, std::int64_t now_ms) {
    // Within the grace period nothing changes: the slot stays present with its last position and
    // velocity, and so still counts in the aggregates.
    if (now_ms - s.seen_ms < grace_ms) return;
    s.held = false;
    s.present = false;
    s.free_ms = now_ms;
    s.fx.reset();
    s.fy.reset();
    s.fs.reset();
    // Position, size and confidence keep their last values after release; only the velocity
    // returns to zero.
    s.vx = 0.0;
    s.vy = 0.0;
}

void CrowdTracker::_candidate_step(const std::vector<const CrowdDetection*>& unmatched,
                                   std::int64_t now_ms) {
    // Collects the candidates seen in this feed and replaces the old list with them. One missed
    // feed therefore loses a candidate, which is what makes hits a count of consecutive sightings.
    std::vector<Candidate> touched;
    for (const CrowdDetection* d : unmatched) {
        Candidate* found = nullptr;
        for (auto& c : _candidates) {
            if (c.used) continue;
            if (std::hypot(d->x - c.x, d->y - c.y) <= max_jump) {
                found = &c;
                break;
            }
        }
        if (found) {
            found->x = d->x;
            found->y = d->y;
            found->size = d->size;
            found->conf = d->conf;
            found->hits += 1;
            found->used = true;
            touched.push_back(*found);
        } else {
            Candidate c;
            c.x = d->x;
            c.y = d->y;
            c.size = d->size;
            c.conf = d->conf;
            c.hits = 1;
            c.used = true;  // a fresh candidate must not take a second detection of this feed
            _candidates.push_back(c);
            touched.push_back(c);
        }
    }
    _candidates.clear();
    for (auto& c : touched) {
        c.used = false;
        // With acquire_frames at 4, the fourth sighting in a row asks for a slot. If none is
        // available the candidate stays listed and asks again at its next sighting.
        if (c.hits >= acquire_frames && _birth(c, now_ms)) continue;
        _candidates.push_back(c);
    }
}

bool CrowdTracker::_birth(const Candidate& c, std::int64_t now_ms) {
    for (auto& s : _slots) {
        if (s.held) continue;
        // A slot that was never used has free_ms at -1 and skips the wait. One freed at 10000 ms
        // with a cool-down of 1500 opens again at 11500.
        if (s.free_ms >= 0 && now_ms - s.free_ms < cooldown_ms) continue;
        // Clears the former occupant's filters too, so the newcomer's first match is taken
        // unsmoothed instead of gliding over from the old place.
        s = Slot{};
        s.held = true;
        s.present = true;
        s.x = c.x;
        s.y = c.y;
        s.size = c.size;
        s.conf = c.conf;
        s.born_ms = now_ms;
        s.seen_ms = now_ms;
        return true;
    }
    return false;
}

double CrowdTracker::_one_euro(std::optional<Filter>& state, double v, std::int64_t now_ms) const {
    if (!state) {
        state = Filter{v, 0.0, now_ms};
        return v;
    }
    const double dt = std::max((now_ms - state->t) / 1000.0, 0.0001);
    state->t = now_ms;
    const double d = (v - state->x) / dt;
    const double a_d = alpha(dt, 1.0);
    state->dx = a_d * d + (1.0 - a_d) * state->dx;
    // Faster movement raises the cutoff, trading smoothness for less lag. With the defaults, a
    // smoothed speed of 0.5 per second gives 1.01 Hz.
    const double cutoff = filter_min_cutoff + filter_beta * std::fabs(state->dx);
    const double a = alpha(dt, cutoff);
    state->x = a * v + (1.0 - a) * state->x;
    return state->x;
}

double CrowdTracker::slot_channel(int slot, int channel) const {
    if (slot < 0 || slot >= slot_count()) return 0.0;
    const Slot& s = _slots[static_cast<size_t>(slot)];
    switch (channel) {
        case CH_PRESENT: return s.present ? 1.0 : 0.0;
        case CH_X: return _x_out(s);
        case CH_Y: return s.y;
        case CH_SIZE: return s.size;
        case CH_VX: return mirror_output ? -s.vx : s.vx;
        case CH_VY: return s.vy;
        // Age runs up to the last feed, not to the moment of reading, and saturates at ten
        // seconds: 2500 ms reads as 0.25.
        case CH_AGE: return s.present ? clamp01((_last_feed_ms - s.born_ms) / 10000.0) : 0.0;
        case CH_CONF: return s.conf;
        default: return 0.0;
    }
}

// Ignores mirror_output, and answers 0 for the velocity, age and confidence channels.
double CrowdTracker::slot_raw(int slot, int channel) const {
    if (slot < 0 || slot >= slot_count()) return 0.0;
    const Slot& s = _slots[static_cast<size_t>(slot)];
    switch (channel) {
        case CH_PRESENT: return s.present ? 1.0 : 0.0;
        case CH_X: return s.x;
        case CH_Y: return s.y;
        case CH_SIZE: return s.size;
        default: return 0.0;
    }
}

int CrowdTracker::count() const {
    int n = 0;
    for (const auto& s : _slots) n += s.present ? 1 : 0;
    return n;
}

CrowdAggregates CrowdTracker::aggregates() const {
    CrowdAggregates a;
    a.overflow = _overflow ? 1.0 : 0.0;
    const int n = count();
    // An empty crowd returns the neutral defaults, centred at 0.5, and avoids the divisions below;
    // overflow is already set.
    if (n == 0) return a;
    a.count = n;
    double sw = 0.0, sx = 0.0, sy = 0.0, speed = 0.0, nearest = 0.0, left = 0.0, right = 0.0;
    for (const auto& s : _slots) {
        if (!s.present) continue;
        // The floor keeps the weight sum above zero when sizes are zero. Sizes 0.3 at x 0.2 and
        // 0.1 at x 0.8 give a centroid of 0.35 and a balance of 0.25.
        const double w = std::max(s.size, 0.01);
        const double x = _x_out(s);
        sw += w;
        sx += x * w;
        sy += s.y * w;
        speed += std::hypot(s.vx, s.vy);
        nearest = std::max(nearest, s.size);
        (x < 0.5 ? left : right) += w;
    }
    const double cx = sx / sw, cy = sy / sw;
    double var_x = 0.0, var_y = 0.0;
    for (const auto& s : _slots) {
        if (!s.present) continue;
        var_x += (_x_out(s) - cx) * (_x_out(s) - cx);
        var_y += (s.y - cy) * (s.y - cy);
    }
    // The variance is a plain mean per person, though taken about the size-weighted centroid. For
    // x 0.2 and 0.8 about 0.35 at equal y it is 0.1125, a spread of 0.675.
    var_x /= n;
    var_y /= n;
    a.centroid_x = clamp01(cx);
    a.centroid_y = clamp01(cy);
    a.spread = clamp01((var_x + var_y) * 6.0);
    a.energy = clamp01(speed / n * energy_gain);
    a.nearest = clamp01(nearest);
    a.balance = clamp01(right / (left + right));
    return a;
}

CrowdFieldChannels CrowdTracker::field_channels() const {
    const CrowdAggregates a = aggregates();
    CrowdFieldChannels f;
    double volume = 0.0;
    // Each person adds half the square of their size, so size 0.5 adds 0.125 and eight such people
    // reach the limit of 1.
    for (const auto& s : _slots)
        if (s.present) volume += s.size * s.size * 0.5;
    f.occupied_volume = clamp01(volume);
    f.motion_energy = a.energy;
    f.centroid_x = a.centroid_x;
    f.centroid_y = a.centroid_y;
    f.spatial_variance = a.spread;
    return f;
}

}  // namespace vxr
