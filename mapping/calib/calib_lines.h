#pragma once
// CalibLines: finds two lines that are level on the wall the projector faces, in one camera still, knowing
// gravity in camera axes. Straight sharp edges are measured to sub-pixel accuracy (a Hough search on a
// quarter picture, then a scan across each line at full resolution), those that can be level are sorted
// into the room's two grid families, and the faced wall's edges vote for a shared level vanishing direction.
// When no two edges agree, two lines are synthesised from the room's grid direction. Static; main thread;
// takes tens of milliseconds.
//
//   LevelLines r = CalibLines::find(still, gravity, focal_px, {w / 2.0, h / 2.0}, frame_corners_cam);
//   if (r.ok) { /* r.level: line 1 = points 0-1, line 2 = points 2-3, camera px */ }
#include <optional>
#include <string>
#include <vector>

#include "mapping/calib/calib_vec.h"
#include "platform/gfx/image.h"

namespace vxr {

struct EdgeSegment {
    Vec2d a;           // one end, camera px
    Vec2d b;           // the other end, camera px
    Vec3d m;           // unit normal of the plane through the camera centre and the edge
    double len = 0.0;  // camera px
    double rms = 0.0;  // px, of the kept edge samples about the fitted line
};

struct LevelLines {
    bool ok = false;
    std::vector<Vec2d> level;   // four camera px: line 1 (0, 1) and line 2 (2, 3)
    std::string reason;         // empty when ok
    int found = 0;              // faced-wall edges agreeing on the level direction
    int other = 0;              // edges of the other grid family (side walls)
    bool synthesized = false;   // made from the grid direction, not measured
    bool ambiguous = false;     // the two families are about equally across the view
    double azimuth = 0.0;       // the faced wall's level direction, degrees, in the e1/e2 frame
};

class CalibLines {
public:
    // Level-line finder
    static constexpr double MIN_TILT = 0.15;     // relative: least |m x g| (unit vectors) of a level-like segment
    static constexpr double MAX_UPRIGHT = 0.35;  // relative: least |normal.g| (unit vectors) of a segment or edge point
    static constexpr double GRID_TOL_DEG = 4.0;
    static constexpr double MIN_SPREAD_DEG = 6.0;
    static constexpr double AGREE_DEG = 0.25;
    static constexpr double MAX_OFF_LEVEL_DEG = 2.0;
    static constexpr double LINE_SIGMA_DEG = 0.15;
    static constexpr double GRAVITY_SIGMA_DEG = 0.4;
    static constexpr double AMBIGUOUS = 0.12;  // relative: least difference of the families' |z| (unit vectors)
    // Edge segments
    static constexpr int SHRINKS = 2;       // count of halvings for the edge search picture
    static constexpr int EDGE_MIN = 18;     // grey levels: least gradient magnitude on the shrunk picture
    static constexpr int MAX_EDGES = 9000;  // count of edge points that vote at most
    static constexpr double HOUGH_RHO_PX = 4.0;
    static constexpr int HOUGH_SPREAD_DEG = 8;
    static constexpr int HOUGH_MIN = 14;     // count of edge points any search needs; also sets the vote floor
    static constexpr int CANDIDATES = 60;    // count of accumulator cells examined at most
    static constexpr int REFINE_REACH = 7;   // camera px either side of the predicted line
    static constexpr int REFINE_STEP = 2;    // camera px between cross-line samples along the line
    static constexpr int REFINE_GRAD = 24;   // grey levels: least cross-line gradient (two-pixel sums)
    static constexpr double RUN_GAP = 40.0;  // camera px: a longer gap along the line splits it into runs
    static constexpr double MIN_LINE_PX = 120.0;
    static constexpr double MAX_LINE_RMS = 0.7;  // camera px: most rms of a segment
    static constexpr double MIN_FILL = 0.6;      // relative: least share of a span's scan positions that support it

    static constexpr const char* NO_PICTURE = "NO PICTURE TO LOOK AT";
    static constexpr const char* NO_GRAVITY = "NO GRAVITY READING";
    static constexpr const char* NO_LEVEL_EDGES = "NO LEVEL EDGES IN THE PICTURE";
    static constexpr const char* NOT_ENOUGH = "NOT ENOUGH LEVEL EDGES IN THE PICTURE";
    static constexpr const char* STRAIGHT_UP = "THE LEVEL DIRECTION RUNS STRAIGHT UP THE PICTURE";

    // skip: the projected picture's four corners in camera px (or empty); its surroundings cast no votes.
    static LevelLines find(const Image& img, Vec3d gravity, double focal, Vec2d centre,
                           const std::vector<Vec2d>& skip = {});
    static LevelLines find(const GreyImage& grey, Vec3d gravity, double focal, Vec2d centre,
                           const std::vector<Vec2d>& skip = {});

    // The measured edges of a grey still that could be level (g: unit gravity in camera axes).
    static std::vector<EdgeSegment> _segments(const GreyImage& grey, double f, Vec2d c, Vec3d g,
                                              const std::vector<Vec2d>& skip);
    // The edge along the image line of plane m, measured on the full picture; nullopt when none qualifies.
    static std::optional<EdgeSegment> _measure(const GreyImage& grey, Vec3d m, double f, Vec2d c);

    struct Sample {
        double u = 0.0;
        double v = 0.0;
    };
    struct LineFit {
        double o = 0.0;    // v = o + k u
        double k = 0.0;
        int n = 0;         // samples kept
        double rms = 0.0;
        double u0 = 0.0;   // extent of the kept samples along u
        double u1 = 0.0;
    };
    // Robust line fit with a median-based limit; nullopt with fewer than 8 samples left or a degenerate spread.
    static std::optional<LineFit> _fit(const std::vector<Sample>& samples);
    // The skip quad grown 8 % about its centroid, in quarter-picture px.
    static std::vector<Vec2d> _scaled(const std::vector<Vec2d>& skip, double scale);
    // Lowest and highest x where the quad's edges cross the horizontal line at y; nullopt when none do.
    static std::optional<std::pair<double, double>> _row_span(const std::vector<Vec2d>& quad, double y);
};

}  // namespace vxr
