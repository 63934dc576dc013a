#pragma once
// TrackerFrame: the float array the tracking component answers on each poll, read by index.
// Indices not listed here are not read; an index outside the array reads 0.0.
#include <cstddef>
#include <vector>

namespace vxr {

using TrackerFrame = std::vector<float>;

constexpr int IDX_SEQ = 0;           // frame counter: a frame is new only when it differs from the last seen
constexpr int IDX_PRESENCE = 2;      // subject presence 0..1; >= 0.5 is present
constexpr int IDX_HEAD_X = 5;        // 0..1 across the picture
constexpr int IDX_HEAD_Y = 6;        // 0..1 down the picture
constexpr int IDX_HEAD_Z = 7;        // depth 0..1 against the component's baseline
constexpr int IDX_HEAD_SIZE = 8;     // normalised
constexpr int IDX_CROWDED = 12;      // the component's crowdedness value
constexpr int IDX_N_FACES = 13;      // number of faces (no reader)
constexpr int IDX_HAND_X = 14;
constexpr int IDX_HAND_Y = 15;
constexpr int IDX_HAND_PRESENT = 16;  // >= 0.5 is present

inline double tracker_value(const TrackerFrame& frame, int idx) {
    if (idx < 0 || static_cast<size_t>(idx) >= frame.size()) return 0.0;
    return frame[static_cast<size_t>(idx)];
}

}  // namespace vxr
