/*
 * Finds faces and people in an RGBA picture with OpenCV and returns boxes in that picture's own
 * pixels. Both searches check the buffer, make a grey and possibly smaller copy with grey_of(),
 * run their detector on it and multiply the boxes back with scaled(). A picture that cannot be
 * used gives an empty list, not an error.
 */
#include "native/tracking_detect.h"

#include <algorithm>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

namespace vxr {

struct TrackingDetector::State {
    cv::CascadeClassifier face;
    bool has_face = false;
    cv::HOGDescriptor hog;
};

TrackingDetector::TrackingDetector(const std::string& face_cascade) : _s(new State) {
    try {
        // load() returns false or throws depending on how the file fails; both leave the detector
        // usable for people only.
        _s->has_face = _s->face.load(face_cascade);
    } catch (const cv::Exception&) {
        _s->has_face = false;
    }
    // The HOG descriptor has no classifier of its own until these coefficients are set.
    _s->hog.setSVMDetector(cv::HOGDescriptor::getDefaultPeopleDetector());
}

TrackingDetector::~TrackingDetector() { delete _s; }

bool TrackingDetector::has_faces() const { return _s->has_face; }

namespace {

// Grey picture at most `analysis_height` high, and the factor back to the picture's pixels.
cv::Mat grey_of(const Image& picture, int analysis_height, double& back) {
    // The Mat borrows the picture's pixels without copying. The const_cast is needed by its
    // constructor; the conversion below only reads them.
    cv::Mat rgba(picture.height, picture.width, CV_8UC4, const_cast<std::uint8_t*>(picture.rgba.data()));
    cv::Mat grey;
    cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
    back = 1.0;
    const int h = std::max(analysis_height, 64);
    if (picture.height > h) {
        // One factor serves both axes: 1280x720 at height 360 gives 2, a 640x360 copy, and a box
        // at x 50 returns to x 100. Smaller pictures are not enlarged.
        back = static_cast<double>(picture.height) / h;
        cv::Mat small;
        cv::resize(grey, small, cv::Size(std::max(1, static_cast<int>(picture.width / back)), h), 0, 0,
                   cv::INTER_AREA);
        return small;
    }
    return grey;
}

DetectBox scaled(const cv::Rect& r, double back, double weight) {
    return {static_cast<int>(r.x * back), static_cast<int>(r.y * back), static_cast<int>(r.width * back),
            static_cast<int>(r.height * back), weight};
}

// The exact size matters because the Mat in grey_of() trusts width and height when it reads the
// buffer.
bool usable(const Image& p) {
    return p.width > 0 && p.height > 0 && p.rgba.size() == static_cast<size_t>(p.width) * p.height * 4;
}

}  // namespace

std::vector<DetectBox> TrackingDetector::faces(const Image& picture, int analysis_height) const {
    std::vector<DetectBox> out;
    if (!_s->has_face || !usable(picture)) return out;
    double back = 1.0;
    cv::Mat grey = grey_of(picture, analysis_height, back);
    std::vector<cv::Rect> rects;
    std::vector<int> neighbours;
    // Faces under a twelfth of the height are ignored: 30 pixels at 360 rows, with 24 as the floor
    // for small copies.
    const int min_side = std::max(24, grey.rows / 12);
    _s->face.detectMultiScale(grey, rects, neighbours, 1.1, 4, 0, cv::Size(min_side, min_side));
    for (size_t i = 0; i < rects.size(); ++i)
        out.push_back(scaled(rects[i], back, i < neighbours.size() ? neighbours[i] : 1));
    return out;
}

std::vector<DetectBox> TrackingDetector::people(const Image& picture, int analysis_height) const {
    std::vector<DetectBox> out;
    if (!usable(picture)) return out;
    double back = 1.0;
    cv::Mat grey = grey_of(picture, analysis_height, back);
    // This tests the scaled copy, so a low analysis height can rule out the search even for a
    // large picture.
    if (grey.cols < 64 || grey.rows < 128) return out;  // smaller than the detector's window
    std::vector<cv::Rect> rects;
    std::vector<double> weights;
    _s->hog.detectMultiScale(grey, rects, weights, 0.0, cv::Size(8, 8), cv::Size(0, 0), 1.05, 2.0, false);
    for (size_t i = 0; i < rects.size(); ++i) out.push_back(scaled(rects[i], back, i < weights.size() ? weights[i] : 0));
    return out;
}

}  // namespace vxr
