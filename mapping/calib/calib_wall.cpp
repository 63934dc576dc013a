/*
 * Fits a plane to the wall from lines seen by a pinhole camera, and finds upright rectangles that
 * fit inside the projected picture. solve() makes the wall; surface() then takes the frame's
 * corners from camera to wall, turns the wall axes to match them, fits the rectangle there and
 * maps it back. The functions in calib:: need no wall model. A point that cannot be mapped travels
 * as an infinite point, which callers turn into an empty list or +infinity.
 */
#include "mapping/calib/calib_wall.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vxr {
namespace {

constexpr double DEG = 180.0 / std::numbers::pi;

bool all_finite(const std::vector<Vec2d>& pts) {
    return std::all_of(pts.begin(), pts.end(), [](Vec2d p) { return is_finite(p); });
}

}  // namespace

double CalibWall::focal_for(Vec2d cam_size, double focal_px) {
    if (focal_px > 0.0) return focal_px;
    return FOCAL_PER_WIDTH * std::max(cam_size.x, cam_size.y);
}

std::optional<CalibWall> CalibWall::solve(const std::vector<Vec2d>& level, const std::vector<Vec2d>& plumb,
                                          Vec3d gravity, Vec2d cam_size, double focal_px) {
    CalibWall wall;
    wall.centre = cam_size / 2.0;
    wall.focal = focal_for(cam_size, focal_px);
    if (!(wall.focal > 0.0)) return std::nullopt;

    // The common direction of lines: the vanishing direction their planes through the camera share.
    auto direction = [&](const std::vector<Vec2d>& pts) {
        // Two points and the camera centre span a plane whose normal is perpendicular to the real
        // line. Parallel lines share a direction perpendicular to all these normals, so the cross
        // product of two normals points along it. Coincident points give no normal and are
        // dropped, as is an odd last point.
        std::vector<Vec3d> planes;
        for (size_t i = 0; i + 1 < pts.size(); i += 2) {
            Vec3d n = cross(wall.ray(pts[i]), wall.ray(pts[i + 1]));
            if (length(n) > 1e-12) planes.push_back(normalized(n));
        }
        Vec3d sum;
        if (planes.size() < 2) return sum;
        for (size_t i = 0; i < planes.size(); ++i)
            for (size_t j = 0; j < i; ++j) {
                Vec3d c = cross(planes[i], planes[j]);
                // The sign depends on the order of the points, so each product is turned to agree
                // with the sum, or they could cancel. Left unnormalised, nearly coincident planes,
                // which fix the direction poorly, weigh little.
                if (dot(c, sum) < 0.0) c = -c;
                sum = sum + c;
            }
        return sum;
    };

    Vec3d dh = direction(level);
    bool tapped_plumb = plumb.size() >= 4;
    Vec3d dv = tapped_plumb ? direction(plumb) : gravity;
    if (length(dh) < 1e-9 || length(dv) < 1e-9) return std::nullopt;
    dh = normalized(dh);
    dv = normalized(dv);

    // |dot| makes the signs of the two directions irrelevant, and the clamp keeps rounding from
    // pushing acos out of its domain. A dot of 0.1 gives 84.3 degrees, a skew of 5.7.
    wall.skew_deg = std::fabs(90.0 - std::acos(std::clamp(std::fabs(dot(dh, dv)), 0.0, 1.0)) * DEG);
    if (wall.skew_deg > MAX_SKEW_DEG) return std::nullopt;
    // Gravity is made exactly perpendicular to the level direction; tapped plumb lines keep their
    // measured angle, so to_wall() has to cope with skewed axes.
    if (!tapped_plumb) dv = normalized((dv - dh * dot(dv, dh)));

    Vec3d n = normalized(cross(dh, dv));
    // The normal points away from the camera, so that rays towards the wall have a positive dot
    // product with it. The signs of right and down stay arbitrary until orient().
    if (n.z < 0.0) n = -n;
    if (n.z < MIN_FACING) return std::nullopt;
    wall.normal = n;
    wall.right = dh;
    wall.down = dv;
    return wall;
}

void CalibWall::orient(const std::vector<Vec2d>& frame_cam) {
    if (frame_cam.size() != 4) return;
    std::vector<Vec2d> q;
    for (Vec2d p : frame_cam) q.push_back(to_wall(p));
    // An unmappable corner gives no direction to compare with; the caller fails on it anyway.
    if (!all_finite(q)) return;
    // Opposite edges are summed so that one tilted edge does not decide alone. Flipping right
    // negates only x and flipping down only y, so both tests can use coordinates taken before
    // either flip.
    double across = ((q[1] - q[0]) + (q[2] - q[3])).x;
    double downward = ((q[3] - q[0]) + (q[2] - q[1])).y;
    if (across < 0.0) right = -right;
    if (downward < 0.0) down = -down;
}

Vec2d CalibWall::to_wall(Vec2d p) const {
    Vec3d r = ray(p);
    double d = dot(normal, r);
    // d <= 0: the ray runs away from the wall, and would meet the plane behind the camera.
    if (!(d > 1e-9)) return infinite_point();
    Vec3d x = r / d;
    // The axes may be skewed, so xu = u + k v and xv = v + k u are solved together: k = 0.1, xu =
    // 1, xv = 0.1 gives (1, 0). The skew limit in solve() keeps |k| under 0.35, far from a zero
    // determinant.
    double xu = dot(x, right), xv = dot(x, down), k = dot(right, down);
    double det = 1.0 - k * k;
    if (det < 0.000001) return infinite_point();
    return {(xu - k * xv) / det, (xv - k * xu) / det};
}

Vec2d CalibWall::to_cam(Vec2d w) const {
    Vec3d x = right * w.x + down * w.y + normal;
    // Points at or behind the camera's plane have no picture; projecting them would mirror them.
    if (!(x.z > 1e-9)) return infinite_point();
    return {centre.x + focal * x.x / x.z, centre.y + focal * x.y / x.z};
}

std::vector<Vec2d> CalibWall::surface(const std::optional<CalibHomography>& out_to_cam, Vec2d out_size) {
    if (!out_to_cam || !(out_size.x > 0.0) || !(out_size.y > 0.0)) return {};
    std::vector<Vec2d> cam;
    for (Vec2d c : calib::frame_corners(out_size)) cam.push_back(out_to_cam->apply(c));
    if (!all_finite(cam)) return {};
    // Has to come before the fit: with x running across and y down, the rectangle comes back in
    // the order TL, TR, BR, BL.
    orient(cam);
    std::vector<Vec2d> q;
    for (Vec2d p : cam) q.push_back(to_wall(p));
    if (!all_finite(q)) return {};
    std::vector<Vec2d> rect = calib::inscribed_rect(q, {1.0, 0.0}, {0.0, 1.0}, out_size.x / out_size.y);
    if (rect.empty()) return {};
    std::vector<Vec2d> out;
    for (Vec2d w : rect) out.push_back(to_cam(w));
    if (!all_finite(out)) return {};
    return out;
}

double CalibWall::keystone(const std::optional<CalibHomography>& out_to_cam, Vec2d out_size) const {
    if (!out_to_cam) return std::numeric_limits<double>::infinity();
    std::vector<Vec2d> q;
    for (Vec2d c : calib::frame_corners(out_size)) q.push_back(to_wall(out_to_cam->apply(c)));
    if (!all_finite(q)) return std::numeric_limits<double>::infinity();
    double l = length((q[0] - q[3])), r = length((q[1] - q[2]));
    double t = length((q[0] - q[1])), b = length((q[3] - q[2]));
    if (std::min({l, r, t, b}) < 1e-9) return 1.0;
    return std::max({l / r, r / l, t / b, b / t});
}

namespace calib {

std::vector<Vec2d> frame_corners(Vec2d out_size) {
    return {{0.0, 0.0}, {out_size.x, 0.0}, {out_size.x, out_size.y}, {0.0, out_size.y}};
}

Rect2d fit_rect(const Rect2d& area, const Rect2d& content) {
    if (!(area.w > 0.0) || !(area.h > 0.0) || !(content.w > 0.0) || !(content.h > 0.0)) return area;
    // The smaller ratio fits both sides: 1920x1080 in an area of 960x600 gives s = 0.5, so 960x540
    // with 30 px free above and below.
    double s = std::min(area.w / content.w, area.h / content.h);
    double w = content.w * s, h = content.h * s;
    return {area.x + (area.w - w) / 2.0, area.y + (area.h - h) / 2.0, w, h};
}

std::vector<Vec2d> auto_surface(const std::optional<CalibHomography>& out_to_cam, Vec2d out_size) {
    if (!out_to_cam || !(out_size.x > 0.0) || !(out_size.y > 0.0)) return {};
    std::vector<Vec2d> q;
    for (Vec2d c : frame_corners(out_size)) q.push_back(out_to_cam->apply(c));
    if (!all_finite(q)) return {};
    Vec2d eu = normalized((q[1] - q[0]) + (q[2] - q[3]));
    if (eu.x == 0.0 && eu.y == 0.0) return {};
    Vec2d ev{-eu.y, eu.x};
    if (dot(ev, (q[3] - q[0]) + (q[2] - q[1])) < 0.0) ev = ev * -1.0;
    return inscribed_rect(q, eu, ev, out_size.x / out_size.y);
}

std::vector<Vec2d> inscribed_rect(const std::vector<Vec2d>& q, Vec2d eu, Vec2d ev, double aspect) {
    if (q.size() != 4 || !(aspect > 0.0)) return {};
    auto inside = [&](Vec2d p) {
        // A point is inside when no two edges see it on opposite sides; this works for either
        // winding and includes the edges.
        bool pos = false, neg = false;
        for (int i = 0; i < 4; ++i) {
            double c = cross((q[(i + 1) % 4] - q[i]), p - q[i]);
            if (c > 0.0) pos = true;
            if (c < 0.0) neg = true;
        }
        return !(pos && neg);
    };
    auto rect = [&](Vec2d c, double s) {
        // s is half the height: aspect 2 and s = 50 give a 200x100 rectangle.
        Vec2d a = eu * (s * aspect), b = ev * s;
        return std::vector<Vec2d>{c - a - b, c + a - b, c + a + b, c - a + b};
    };
    double diag = std::max(length((q[2] - q[0])), length((q[3] - q[1])));
    auto size_at = [&](Vec2d c) {
        if (!inside(c)) return 0.0;
        double lo = 0.0, hi = diag;
        // Halving works because the quad is convex: if one size fits around c, every smaller one
        // does too. lo stays at a size that fits, or at zero when none was found.
        for (int step = 0; step < 24; ++step) {
            double mid = (lo + hi) / 2.0;
            auto r = rect(c, mid);
            if (std::all_of(r.begin(), r.end(), inside))
                lo = mid;
            else
                hi = mid;
        }
        return lo;
    };
    Vec2d best = (q[0] + q[1] + q[2] + q[3]) / 4.0;
    double best_size = size_at(best);
    double span_u = std::max(length((q[1] - q[0])), length((q[2] - q[3])));
    double span_v = std::max(length((q[3] - q[0])), length((q[2] - q[1])));
    double reach = 0.25;
    // Each stage tries a 7x7 grid of centres around the best so far, reaching 0.25, then 0.075,
    // then 0.0225 of the spans; base stays fixed while best moves.
    for (int stage = 0; stage < 3; ++stage, reach *= 0.3) {
        Vec2d base = best;
        for (int j = -3; j <= 3; ++j)
            for (int i = -3; i <= 3; ++i) {
                Vec2d c = base + eu * (span_u * reach * i / 3.0) + ev * (span_v * reach * j / 3.0);
                double s = size_at(c);
                if (s > best_size) {
                    best_size = s;
                    best = c;
                }
            }
    }
    if (!(best_size > 0.0)) return {};
    // The slight shrink keeps the corners off the picture's edge, where rounding could put them
    // outside.
    return rect(best, best_size * 0.995);
}

std::vector<Vec2d> surface_to_corners(const std::optional<CalibHomography>& cam_to_out,
                                      const std::vector<Vec2d>& surface_cam) {
    if (!cam_to_out) return {};
    std::vector<Vec2d> out;
    for (Vec2d p : surface_cam) {
        Vec2d o = cam_to_out->apply(p);
        if (!is_finite(o)) return {};
        out.push_back(o);
    }
    return out;
}

}  // namespace calib
}  // namespace vxr
