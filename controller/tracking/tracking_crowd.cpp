/*
 * Turns tracker values into the points the crowd effects draw, and formats a log line with raw and
 * placed values side by side. The functions keep no state between calls.
 */
#include "controller/tracking/tracking_crowd.h"

#include <algorithm>
#include <cstdio>

namespace vxr {

int landmark_crowd_points(const LandmarkInput& in, CrowdPoints& points) {
    points = {};
    int n = 0;
    if (in.presence >= 0.5) {
        points[n++] = {static_cast<float>(in.head_x), static_cast<float>(in.head_y),
                       static_cast<float>(std::max(in.head_size, 0.05) * 3.0), 1.0f};
    }
    // Points are packed: without a head the hand takes index 0.
    if (in.hand_present) {
        points[n++] = {static_cast<float>(in.hand_x), static_cast<float>(in.hand_y), 0.12f, 1.0f};
    }
    return n;
}

CrowdPoint crowd_slot_point(const CrowdSlotRaw& raw, double fit, bool x_flip, double* top, double* bottom) {
    fit = std::max(fit, 0.001);
    const double dx = x_flip ? 1.0 - raw.x : raw.x;
    const double dy = 0.5 - (raw.y - 0.5) / fit;
    const double dh = raw.size / fit;
    // Edges are clamped first, then centre and height come from them. With y 0.7, size 0.2 and fit
    // 0.5, dy is 0.1 and dh 0.4; the edges become 0.05 and 0.3, the centre 0.175 and the height
    // 0.25.
    const double t = std::clamp(dy - dh / 2.0, 0.05, 0.95);
    const double b = std::clamp(dy + dh / 2.0, 0.05, 0.95);
    if (top) *top = t;
    if (bottom) *bottom = b;
    return {static_cast<float>(dx), static_cast<float>((t + b) / 2.0), static_cast<float>(std::max(b - t, 0.02)),
            raw.present ? 1.0f : 0.0f};
}

std::string crowd_slot_log(const CrowdSlotRaw& raw, const CrowdPoint& p, double top, double bottom, double fit,
                           bool flip) {
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "slot0 raw=%.2f,%.2f,%.2f -> deck=%.2f,%.2f,h=%.2f (top %.2f bot %.2f) fit=%.3f flip=%s", raw.x,
                  raw.y, raw.size, p.x, p.y, p.size, top, bottom, fit, flip ? "true" : "false");
    return buf;
}

}  // namespace vxr
