#pragma once
// The grid fit of the calibration wizard: from each grid disc's detector candidates to the camera px ->
// output px map, by consensus over every set of four seen discs, a least-squares refit, and the removal of
// discs whose blob is too small for where it sits (partly hidden). Static maths; main thread, one frame.
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mapping/calib/calib_detect.h"
#include "mapping/calib/calib_homography.h"
#include "mapping/calib/calib_vec.h"

namespace vxr {

struct GridFit {
    bool ok = false;
    std::optional<CalibHomography> h;    // camera px -> output px
    std::optional<CalibHomography> inv;  // output px -> camera px
    std::vector<int> used;               // grid indices in the final fit, ascending
    std::vector<int> ranks;              // per used disc, which candidate of its list was taken
    double rms = std::numeric_limits<double>::infinity();  // camera px
    int seen = 0;                        // discs whose first candidate is ok
    std::vector<int> hidden;             // judged partly hidden, left out of the final fit
    std::string reason;                  // empty when ok
};

namespace calib {

constexpr int MIN_GRID = 6;          // fewest discs that must be seen, and agree, out of nine
constexpr double INLIER_TOL = 5.0;   // camera px
constexpr double HIDDEN_RATIO = 0.72;  // relative: below this share of the median area ratio a disc is partly hidden

// (grid index, candidate index within that disc's list)
using GridPair = std::pair<int, int>;

struct Agreement {
    std::vector<GridPair> pairs;  // ascending grid index
    double error = 0.0;           // summed squared distance, camera px^2
};

struct Refit {
    CalibHomography h;
    CalibHomography inv;
    std::vector<GridPair> pairs;
    double rms = 0.0;
};

using CandidateLists = std::vector<std::vector<DiscCandidate>>;

GridFit fit_grid(const CandidateLists& cands, Vec2d out_size);
// Smallest distance between any ok candidate of each list; -1.0 when either has none.
double moved_by(const std::vector<DiscCandidate>& first, const std::vector<DiscCandidate>& again);
std::vector<int> hidden_discs(const std::optional<CalibHomography>& out_to_cam, Vec2d out_size,
                              const std::vector<GridPair>& pairs, const CandidateLists& cands);
Agreement _agreeing(const CandidateLists& cands, const std::vector<Vec2d>& grid, const CalibHomography& inv,
                    int n, const std::vector<int>& skip = {});
std::optional<Refit> _refit(const CandidateLists& cands, const std::vector<Vec2d>& grid,
                            const std::vector<GridPair>& pairs, int n, const std::vector<int>& skip = {});

}  // namespace calib
}  // namespace vxr
