#pragma once
// CalibDetect: finds the white discs the projector shows, by differencing the frames of one capture run.
// A disc is whatever got brighter in its own frame than in every other frame of the run, so the room's own
// lights cancel out. Coarse search on a picture shrunk 8 times, then a full-resolution refine with a
// threshold, a weighted centroid and shape tests. One detector per run; main thread; frames only added.
//
//   CalibDetect d;  d.add_frame(dark);  d.add_frame(disc0);  ...
//   auto found = d.candidates(1, 3);   // never empty: a single failure record when nothing passes
#include <string>
#include <vector>

#include "mapping/calib/calib_vec.h"
#include "platform/gfx/image.h"

namespace vxr {

struct IntRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool operator==(const IntRect&) const = default;
};

struct DiscCandidate {
    bool ok = false;
    Vec2d pos;             // weighted centroid, camera px (pixel centres at +0.5)
    int contrast = 0;      // peak brightness excess in the refine window, grey levels
    int area = 0;          // blob pixels
    std::string reason;    // "" when ok
    IntRect box;           // blob bounding box (the refine window for "TOO SMALL TO TRUST")
};

class CalibDetect {
public:
    static constexpr int COARSE_SHRINKS = 3;   // count of halvings for the coarse picture
    static constexpr int MIN_CONTRAST = 5;     // grey levels: default of min_contrast
    static constexpr int WINDOW = 48;          // camera px: first half-size of the refine window
    static constexpr int MAX_WINDOW = 384;     // camera px: largest half-size of the refine window
    static constexpr double THRESH = 0.5;      // relative: blob pixels exceed this share of the window's peak excess
    static constexpr int MIN_AREA = 9;         // count of blob pixels to trust
    static constexpr int EDGE = 2;             // camera px: blob pixels this close to the frame's edge mean cut off
    static constexpr double MIN_FILL = 0.5;    // relative: least share of the bounding box the blob fills
    static constexpr double MAX_ASPECT = 3.0;  // relative: bounding box's long side over its short side, at most
    static constexpr int MAX_CANDIDATES = 10;  // count of peaks examined per call at most

    static constexpr const char* NOT_ENOUGH_FRAMES = "NOT ENOUGH FRAMES";
    static constexpr const char* TOO_SMALL = "TOO SMALL TO TRUST";
    static constexpr const char* CUT_OFF = "CUT OFF BY THE EDGE OF THE CAMERA FRAME";
    static constexpr const char* NOT_A_DISC = "NOT A DISC (SOMETHING MOVED?)";
    static constexpr const char* ONLY_MOVEMENT = "NOT FOUND — IS IT IN THE SHOT? (ONLY MOVEMENT SEEN)";
    static constexpr const char* NOT_SEEN = "NOT SEEN — IS IT IN THE SHOT?";

    int min_contrast = MIN_CONTRAST;  // grey levels; the wizard may lower it for dim projectors

    // Stores the picture (as grey) and returns its index; -1 when its size differs from the first frame's,
    // or when it is too small to shrink (a side under 8 px).
    int add_frame(const Image& img);
    int add_frame(const GreyImage& grey);
    int frame_count() const { return static_cast<int>(_full.size()); }

    // True when nothing is stored yet, or some coarse pixel is min_contrast brighter than every stored frame.
    bool is_news(const Image& img) const;
    bool is_news(const GreyImage& grey) const;

    // Blobs that appear in frame `index` and in no other frame, strongest coarse peak first, at most `want`.
    std::vector<DiscCandidate> candidates(int index, int want) const;

    // 8-bit grey copy (BT.601 weights); shared with the level-line finder.
    static GreyImage _luma(const Image& img);
    static GreyImage _luma(const GreyImage& grey) { return grey; }
    // Halved COARSE_SHRINKS times by 2x2 averages (an odd last row or column is dropped).
    static GreyImage _shrink(const GreyImage& l);
    static GreyImage _halve(const GreyImage& l);

private:
    DiscCandidate _refine(int index, int cx, int cy, int baseline) const;

    int _w = 0;
    int _h = 0;
    std::vector<GreyImage> _full;
    int _cw = 0;
    int _ch = 0;
    std::vector<GreyImage> _coarse;
    std::vector<std::uint8_t> _cmax;
};

}  // namespace vxr
