#pragma once
// The tracked points the crowd effects (Crowd, HUD, HUD Rings) draw, worked out from the tracker's values:
// in landmark mode the head (when present) and the hand (when present); in crowd mode one point per crowd
// slot, placed on the deck's picture (the tracking camera's fill, the x flip, y mirrored about the middle
// as the camera picture is drawn). Pure; main thread callers.
#include <array>
#include <string>

#include "controller/kit/effect_table.h"

namespace vxr {

// One crowd slot's raw channels, as the crowd tracker keeps them.
struct CrowdSlotRaw {
    double x = 0.0, y = 0.0, size = 0.0;
    bool present = false;
};

struct LandmarkInput {
    double presence = 0.0;
    double head_x = 0.0, head_y = 0.0, head_size = 0.0;
    bool hand_present = false;
    double hand_x = 0.0, hand_y = 0.0;
};

using CrowdPoints = std::array<CrowdPoint, CROWD_POINTS>;

// Landmark mode: the head as (x, y, max(size, 0.05) x 3, 1) when presence >= 0.5, then the hand as (x, y,
// 0.12, 1). Answers the count.
int landmark_crowd_points(const LandmarkInput& in, CrowdPoints& points);

// Crowd mode, one slot: `fit` is the tracking camera's fill factor (at least 0.001) when the deck shows
// the tracking camera, else 1. Also answers the point's top and bottom edges (for the log line).
CrowdPoint crowd_slot_point(const CrowdSlotRaw& raw, double fit, bool x_flip, double* top = nullptr,
                            double* bottom = nullptr);

// "[crowdfx] slot0 raw=... -> deck=... (top .. bot ..) fit=... flip=..." without the tag.
std::string crowd_slot_log(const CrowdSlotRaw& raw, const CrowdPoint& p, double top, double bottom, double fit,
                           bool flip);

}  // namespace vxr
