#pragma once
// TrackingDetector: the live tracker's picture analysis on OpenCV: faces from the frontal-face Haar
// cascade, people from the built-in HOG people detector. Pure work on one picture, no state between
// calls; used on the live tracker's analysis thread (one detector per thread).
#include <string>
#include <vector>

#include "platform/gfx/image.h"

namespace vxr {

// A box in the picture's pixels, with the detector's weight (faces: the number of neighbours that
// agreed; people: the HOG score).
struct DetectBox {
    int x = 0, y = 0, w = 0, h = 0;
    double weight = 0.0;
};

inline constexpr const char* FACE_CASCADE_PATH = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";

class TrackingDetector {
public:
    explicit TrackingDetector(const std::string& face_cascade = FACE_CASCADE_PATH);
    ~TrackingDetector();
    TrackingDetector(const TrackingDetector&) = delete;
    TrackingDetector& operator=(const TrackingDetector&) = delete;

    // The face cascade loaded; people detection needs no file.
    bool has_faces() const;

    // Boxes in the coordinates of `picture`. The picture is first scaled down so that its height is at
    // most `analysis_height` pixels (the cost follows the pixel count).
    std::vector<DetectBox> faces(const Image& picture, int analysis_height) const;
    std::vector<DetectBox> people(const Image& picture, int analysis_height) const;

private:
    struct State;
    State* _s;
};

}  // namespace vxr
