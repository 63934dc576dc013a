#pragma once
// CalibWall: a pinhole model of the wall the projector faces, from level lines and a plumb (tapped lines or
// gravity), and the largest output-aspect rectangle that is square on that wall.
// Does: wall coordinates <-> camera px, the wall-square surface, the keystone figure.
// Does not: know the projector; the output frame reaches it only through an output -> camera map.
#include <optional>
#include <vector>

#include "mapping/calib/calib_homography.h"
#include "mapping/calib/calib_vec.h"

namespace vxr {

class CalibWall {
public:
    static constexpr double FOCAL_PER_WIDTH = 0.722;  // focal px per px of the frame's long side, lens unknown
    static constexpr double MAX_SKEW_DEG = 20.0;
    static constexpr double MIN_FACING = 0.15;  // least normal.z: a wall seen within about 81 deg of head-on

    double focal = 0.0;   // camera px
    Vec2d centre;         // principal point, camera px (half the frame size)
    Vec3d right;          // unit, camera axes: the wall's level direction
    Vec3d down;           // unit, camera axes: the wall's plumb direction
    Vec3d normal;         // unit, z >= MIN_FACING; the wall is the plane normal . X = 1
    double skew_deg = 0.0;  // how far level and plumb were from perpendicular as measured

    // level, plumb: camera px taken two by two as segments; gravity in camera axes (zero when unknown; used
    // when plumb holds fewer than 4 points). nullopt when the directions are missing, too skewed, or the wall
    // is seen too edge-on.
    static std::optional<CalibWall> solve(const std::vector<Vec2d>& level, const std::vector<Vec2d>& plumb,
                                          Vec3d gravity, Vec2d cam_size, double focal_px = 0.0);
    static double focal_for(Vec2d cam_size, double focal_px = 0.0);

    // frame_cam: the output frame's corners TL, TR, BR, BL in camera px. Turns right/down to run with them.
    void orient(const std::vector<Vec2d>& frame_cam);

    // Camera px -> wall coordinates; infinite for rays that miss the wall or meet it behind the camera.
    Vec2d to_wall(Vec2d p) const;
    // Wall coordinates -> camera px; infinite for wall points at or behind the camera's plane.
    Vec2d to_cam(Vec2d w) const;

    // TL, TR, BR, BL in camera px of the largest output-aspect rectangle level and plumb on the wall inside
    // the projected picture; empty when there is none.
    std::vector<Vec2d> surface(const std::optional<CalibHomography>& out_to_cam, Vec2d out_size);
    // Largest ratio of opposite sides of the projected picture on the wall (1.0 = square); +infinity when a
    // corner cannot be mapped.
    double keystone(const std::optional<CalibHomography>& out_to_cam, Vec2d out_size) const;

private:
    Vec3d ray(Vec2d p) const { return {(p.x - centre.x) / focal, (p.y - centre.y) / focal, 1.0}; }
};

namespace calib {

// The output frame's corners TL, TR, BR, BL for an output of the given size.
std::vector<Vec2d> frame_corners(Vec2d out_size);

// The largest rectangle of the content's aspect centred in the area (the area itself for empty sizes).
Rect2d fit_rect(const Rect2d& area, const Rect2d& content);
// TL, TR, BR, BL camera px of the largest output-aspect rectangle inside the projected picture, square as the
// camera sees it; empty when none.
std::vector<Vec2d> auto_surface(const std::optional<CalibHomography>& out_to_cam, Vec2d out_size);
// The largest rectangle with sides along unit eu, ev and width/height = aspect inside the convex quad q.
std::vector<Vec2d> inscribed_rect(const std::vector<Vec2d>& q, Vec2d eu, Vec2d ev, double aspect);
// Each camera point mapped to output px; empty when the map is missing or any point is unmappable.
std::vector<Vec2d> surface_to_corners(const std::optional<CalibHomography>& cam_to_out,
                                      const std::vector<Vec2d>& surface_cam);

}  // namespace calib
}  // namespace vxr
