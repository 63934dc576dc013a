#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/config_file.h"
#include "mapping/calib/calib_homography.h"
#include "mapping/calib/calib_wall.h"

namespace vxr {
namespace {

using Pts = std::vector<Vec2d>;

Vec2d raw_map(const std::array<double, 9>& m, Vec2d p) {
    double w = m[6] * p.x + m[7] * p.y + m[8];
    return {(m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w};
}

TEST(CalibHomography, RefusesDegenerateInputs) {
    // A map whose line at infinity (x = 100) runs between its own source points.
    std::array<double, 9> folding{1, 0, 0, 0, 1, 0, -0.01, 0, 1};
    Pts fold_src{{0, 0}, {50, 80}, {150, 10}, {200, 90}, {20, 60}};
    Pts fold_dst;
    for (Vec2d p : fold_src) fold_dst.push_back(raw_map(folding, p));
    struct Case {
        const char* what;
        Pts src, dst;
    } cases[] = {
        {"three pairs", {{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}}},
        {"unequal lists", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {{0, 0}, {1, 0}, {0, 1}}},
        {"collinear sources", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"identical sources", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"w changes sign among the sources", fold_src, fold_dst},
    };
    for (const Case& c : cases) EXPECT_FALSE(CalibHomography::solve(c.src, c.dst).has_value()) << c.what;
}

TEST(CalibHomography, ExactForFourPairsAndLeastSquaresForMore) {
    Pts rect{{0, 0}, {1920, 0}, {1920, 1080}, {0, 1080}};
    Pts trap{{300, 200}, {1500, 260}, {1400, 900}, {380, 960}};
    auto h = CalibHomography::solve(rect, trap);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->m[8], 1.0);
    for (int i = 0; i < 4; ++i) {
        Vec2d p = h->apply(rect[i]);
        EXPECT_NEAR(p.x, trap[i].x, 1e-9);
        EXPECT_NEAR(p.y, trap[i].y, 1e-9);
    }
    // Nine pairs of the same map with +-0.5 px of error: the fit stays within the error everywhere.
    Pts src, dst;
    double jitter[9][2] = {{.5, -.3}, {-.4, .2}, {.1, .5}, {-.5, -.5}, {.3, .1}, {0, -.4}, {.4, .4}, {-.2, .3}, {.2, -.1}};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            Vec2d s{192.0 + 768.0 * i, 108.0 + 432.0 * j};
            src.push_back(s);
            dst.push_back(h->apply(s) + Vec2d{jitter[3 * j + i][0], jitter[3 * j + i][1]});
        }
    auto ls = CalibHomography::solve(src, dst);
    ASSERT_TRUE(ls);
    EXPECT_EQ(ls->m[8], 1.0);
    for (Vec2d s : src) EXPECT_LT(length((ls->apply(s) - h->apply(s))), 0.5);
}

TEST(CalibHomography, ApplyRefusesPointsBeyondTheLineAtInfinity) {
    // Fitted on points with x < 100 under a map whose w = 1 - 0.01 x.
    std::array<double, 9> m{1, 0, 0, 0, 1, 0, -0.01, 0, 1};
    Pts src{{0, 0}, {60, 0}, {60, 60}, {0, 60}};
    Pts dst;
    for (Vec2d p : src) dst.push_back(raw_map(m, p));
    auto h = CalibHomography::solve(src, dst);
    ASSERT_TRUE(h);
    EXPECT_TRUE(is_finite(h->apply({90, 30})));
    EXPECT_FALSE(is_finite(h->apply({100, 30})));  // w = 0
    // x = 150 solves to a finite but mirrored point; it lies beyond the line at infinity.
    EXPECT_TRUE(is_finite(raw_map(h->m, {150, 30})));
    EXPECT_FALSE(is_finite(h->apply({150, 30})));
    EXPECT_EQ(h->apply({150, 30}), infinite_point());

    // The same holds when the fitted side has negative w: the inverse maps the targets back and keeps the
    // matching side, so the mirrored region stays refused both ways.
    auto inv = h->inverse();
    ASSERT_TRUE(inv);
    for (size_t i = 0; i < src.size(); ++i) EXPECT_LT(length((inv->apply(dst[i]) - src[i])), 1e-9);
    Vec2d far = raw_map(m, {150, 30});
    EXPECT_FALSE(is_finite(inv->apply(far)));
}

TEST(CalibHomography, SavesNineRealsThatReadBack) {
    auto h = CalibHomography::solve({{0, 0}, {1920, 0}, {1920, 1080}, {0, 1080}},
                                    {{300.125, 200}, {1500, 260.3}, {1400, 900}, {380, 960.7}});
    ASSERT_TRUE(h);
    SectionedConfigFile cfg;
    h->save_to(cfg, "calibration");
    SectionedConfigFile back;
    ASSERT_TRUE(back.parse(cfg.to_text()).ok());
    std::vector<double> m = back.get_real_array("calibration", "m", {});
    ASSERT_EQ(m.size(), 9u);
    EXPECT_EQ(m[8], 1.0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], h->m[i]) << i;
}

TEST(CalibHomography, InverseOfSingularIsNone) {
    auto s = CalibHomography::from_matrix({1, 2, 3, 2, 4, 6, 0, 0, 1});
    EXPECT_FALSE(s.inverse().has_value());
    auto zero8 = CalibHomography::from_matrix({0, 1, 0, 1, 0, 0, 0, 0, 0});  // inverse has entry 8 = 0
    EXPECT_FALSE(zero8.inverse().has_value());
}

// A camera looking at a wall with a known frame: X(u, v) = right * u + down * v + normal.
struct WallTruth {
    Vec3d right, down, normal;
    double f = 1000.0;
    Vec2d size{1920, 1080};
    Vec2d cam(Vec2d w) const {
        Vec3d x = right * w.x + down * w.y + normal;
        return {size.x / 2 + f * x.x / x.z, size.y / 2 + f * x.y / x.z};
    }
};

WallTruth turned_wall(double yaw_deg, double pitch_deg) {
    double a = yaw_deg * std::numbers::pi / 180, b = pitch_deg * std::numbers::pi / 180;
    WallTruth t;
    t.right = {std::cos(a), 0, std::sin(a)};
    Vec3d n0{-std::sin(a), 0, std::cos(a)};
    // Tilt the wall about its level direction.
    Vec3d d0{0, 1, 0};
    t.down = d0 * std::cos(b) + n0 * std::sin(b);
    t.normal = normalized(cross(t.right, t.down));
    if (t.normal.z < 0) t.normal = -t.normal;
    return t;
}

double angle_deg(Vec3d a, Vec3d b) {
    return std::acos(std::clamp(std::fabs(dot(a, b)) / (length(a) * length(b)), 0.0, 1.0)) * 180 / std::numbers::pi;
}

TEST(CalibWall, RecoversAKnownWallFromLevelLinesAndGravity) {
    WallTruth t = turned_wall(25, -10);
    Pts level{t.cam({-0.5, -0.2}), t.cam({0.4, -0.2}), t.cam({-0.4, 0.35}), t.cam({0.5, 0.35})};
    auto wall = CalibWall::solve(level, {}, t.down, t.size, t.f);
    ASSERT_TRUE(wall);
    EXPECT_LT(angle_deg(wall->right, t.right), 1e-6);
    EXPECT_LT(angle_deg(wall->down, t.down), 1e-6);
    EXPECT_LT(angle_deg(wall->normal, t.normal), 1e-6);
    EXPECT_NEAR(wall->skew_deg, 0.0, 1e-6);

    // After orienting to a frame that runs with the wall, wall coordinates are the truth's.
    wall->orient({t.cam({-0.6, -0.3}), t.cam({0.6, -0.3}), t.cam({0.6, 0.4}), t.cam({-0.6, 0.4})});
    for (Vec2d w : Pts{{0.1, 0.2}, {-0.5, 0.3}, {0.7, -0.4}}) {
        Vec2d back = wall->to_wall(t.cam(w));
        EXPECT_NEAR(back.x, w.x, 1e-9);
        EXPECT_NEAR(back.y, w.y, 1e-9);
        Vec2d cam = wall->to_cam(w);
        EXPECT_LT(length((cam - t.cam(w))), 1e-6);
    }
}

TEST(CalibWall, RefusesPointsBehindTheCamera) {
    WallTruth t = turned_wall(40, 0);
    Pts level{t.cam({-0.5, -0.2}), t.cam({0.4, -0.2}), t.cam({-0.4, 0.35}), t.cam({0.5, 0.35})};
    auto wall = CalibWall::solve(level, {}, t.down, t.size, t.f);
    ASSERT_TRUE(wall);
    // A wall point far along the receding side lies behind the camera's plane: no picture of it.
    Vec2d behind{wall->right.z > 0 ? -5.0 : 5.0, 0.0};
    EXPECT_FALSE(is_finite(wall->to_cam(behind)));
    // A camera pixel whose ray runs away from the wall never meets it in front of the camera.
    double side = wall->normal.x > 0 ? -1.0 : 1.0;
    Vec2d away{t.size.x / 2 + side * 3.0 * t.f, t.size.y / 2};
    EXPECT_FALSE(is_finite(wall->to_wall(away)));
}

TEST(CalibWall, RefusesSkewAndEdgeOnAndKeepsTappedPlumb) {
    Vec2d size{1920, 1080};
    double f = 1000;
    EXPECT_NEAR(CalibWall::focal_for({1920, 1080}), 1386.24, 1e-9);
    EXPECT_NEAR(CalibWall::focal_for({1080, 1920}), 1386.24, 1e-9);
    EXPECT_EQ(CalibWall::focal_for({1920, 1080}, 900.0), 900.0);

    WallTruth flat = turned_wall(0, 0);
    Pts level{flat.cam({-0.5, -0.2}), flat.cam({0.4, -0.2}), flat.cam({-0.4, 0.35}), flat.cam({0.5, 0.35})};
    double r25 = 25 * std::numbers::pi / 180;
    Vec3d skewed_gravity{std::sin(r25), std::cos(r25), 0};
    EXPECT_FALSE(CalibWall::solve(level, {}, skewed_gravity, size, f)) << "25 deg from square";
    EXPECT_FALSE(CalibWall::solve(level, {}, {}, size, f)) << "no gravity, no plumb";
    EXPECT_FALSE(CalibWall::solve({level[0], level[1]}, {}, {0, 1, 0}, size, f)) << "one level line";

    WallTruth edge = turned_wall(85, 0);
    Pts far_level{edge.cam({-0.1, -0.2}), edge.cam({0.1, -0.2}), edge.cam({-0.1, 0.3}), edge.cam({0.1, 0.3})};
    EXPECT_FALSE(CalibWall::solve(far_level, {}, edge.down, size, f)) << "seen at 85 deg";

    // Tapped plumb lines 10 deg off square: kept as measured.
    double r10 = 10 * std::numbers::pi / 180;
    Vec2d lean{std::sin(r10), std::cos(r10)};
    Pts plumb{flat.cam(Vec2d{-0.3, 0} - lean * 0.3), flat.cam(Vec2d{-0.3, 0} + lean * 0.3),
              flat.cam(Vec2d{0.3, 0} - lean * 0.3), flat.cam(Vec2d{0.3, 0} + lean * 0.3)};
    auto wall = CalibWall::solve(level, plumb, {}, size, f);
    ASSERT_TRUE(wall);
    EXPECT_NEAR(wall->skew_deg, 10.0, 1e-6);
    Vec3d measured = normalized(Vec3d{lean.x, lean.y, 0});
    EXPECT_LT(angle_deg(wall->down, measured), 1e-6);
}

// A frame corner with no wall point (its ray misses the wall, or the map sends it through infinity) must
// neither flip the wall's directions nor turn the keystone figure into NaN.
TEST(CalibWall, UnmappableCornersLeaveOrientAndKeystoneSafe) {
    WallTruth t = turned_wall(40, 0);
    Pts level{t.cam({-0.5, -0.2}), t.cam({0.4, -0.2}), t.cam({-0.4, 0.35}), t.cam({0.5, 0.35})};
    auto wall = CalibWall::solve(level, {}, t.down, t.size, t.f);
    ASSERT_TRUE(wall);
    double side = wall->normal.x > 0 ? -1.0 : 1.0;
    Vec2d away{t.size.x / 2 + side * 3.0 * t.f, t.size.y / 2};  // a ray that never meets the wall
    ASSERT_FALSE(is_finite(wall->to_wall(away)));

    Vec2d tl = t.cam({-0.3, -0.2}), br = t.cam({0.3, 0.2}), bl = t.cam({-0.3, 0.2});
    wall->orient({tl, t.cam({0.3, -0.2}), br, bl});
    Vec3d right = wall->right, down = wall->down;
    wall->orient({tl, away, br, bl});
    EXPECT_GT(dot(wall->right, right), 0.999);  // a flip gives -1
    EXPECT_GT(dot(wall->down, down), 0.999);

    Vec2d out{1920, 1080};
    // Affine, so every corner maps; the right-hand corners land on rays that miss the wall.
    Vec2d across = (away - tl) / out.x, downward = (bl - tl) / out.y;
    auto off_wall = CalibHomography::from_matrix({across.x, downward.x, tl.x, across.y, downward.y, tl.y, 0, 0, 1});
    struct Case {
        const char* what;
        std::optional<CalibHomography> out_to_cam;
    } cases[] = {
        {"no map", std::nullopt},
        {"right-hand corners beyond the map's line at infinity",
         CalibHomography::from_matrix({1, 0, 0, 0, 1, 0, -0.001, 0, 1})},
        {"right-hand corners off the wall", off_wall},
    };
    for (const Case& c : cases) {
        double k = wall->keystone(c.out_to_cam, out);
        EXPECT_TRUE(std::isinf(k) && k > 0) << c.what << ": " << k;
    }
}

// Output px -> camera px for an output that is a true rectangle (of its own aspect) on the wall.
std::optional<CalibHomography> true_rectangle(const WallTruth& t, Vec2d out) {
    Pts src{{0, 0}, {out.x, 0}, out, {0, out.y}};
    double hw = 0.8, hh = 0.8 * out.y / out.x;
    Pts dst{t.cam({-hw, -hh}), t.cam({hw, -hh}), t.cam({hw, hh}), t.cam({-hw, hh})};
    return CalibHomography::solve(src, dst);
}

TEST(CalibWall, SurfaceOfATrueRectangleIsItselfShrunk) {
    WallTruth t = turned_wall(30, 8);
    Vec2d out{1920, 1080};
    auto out_to_cam = true_rectangle(t, out);
    ASSERT_TRUE(out_to_cam);
    Pts level{t.cam({-0.5, -0.2}), t.cam({0.4, -0.2}), t.cam({-0.4, 0.35}), t.cam({0.5, 0.35})};
    auto wall = CalibWall::solve(level, {}, t.down, t.size, t.f);
    ASSERT_TRUE(wall);
    EXPECT_NEAR(wall->keystone(out_to_cam, out), 1.0, 1e-9);
    Pts s = wall->surface(out_to_cam, out);
    ASSERT_EQ(s.size(), 4u);
    auto cam_to_out = out_to_cam->inverse();
    Pts corners = calib::surface_to_corners(cam_to_out, s);
    ASSERT_EQ(corners.size(), 4u);
    Pts want{{0, 0}, {1920, 0}, {1920, 1080}, {0, 1080}};
    for (int i = 0; i < 4; ++i) {
        Vec2d shrunk = Vec2d{960, 540} + (want[i] - Vec2d{960, 540}) * 0.995;
        EXPECT_LT(length((corners[i] - shrunk)), 0.05) << i;  // bisection to ~1e-7 of the diagonal
    }
    EXPECT_TRUE(wall->surface(std::nullopt, out).empty());
    EXPECT_TRUE(wall->surface(out_to_cam, {0, 1080}).empty());
}

TEST(CalibRects, FitAndInscribe) {
    Rect2d band = calib::fit_rect({0, 0, 1000, 1000}, {0, 0, 1920, 1080});
    EXPECT_NEAR(band.w, 1000, 1e-9);
    EXPECT_NEAR(band.h, 562.5, 1e-9);
    EXPECT_NEAR(band.x, 0, 1e-9);
    EXPECT_NEAR(band.y, 218.75, 1e-9);
    Rect2d area{10, 20, 300, 200};
    EXPECT_EQ(calib::fit_rect(area, {0, 0, 0, 0}), area);

    // A square quad holds a 2:1 rectangle of half-height 1/4 of its side (times the 0.995 shrink).
    Pts sq{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    Pts r = calib::inscribed_rect(sq, {1, 0}, {0, 1}, 2.0);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_NEAR(length((r[1] - r[0])), 100 * 0.995, 1e-3);
    EXPECT_NEAR(length((r[3] - r[0])), 50 * 0.995, 1e-3);
    // A folded (bow-tie) quad has no inside centre anywhere near: empty.
    Pts bow{{0, 0}, {100, 100}, {100, 0}, {0, 100}};
    EXPECT_TRUE(calib::inscribed_rect(bow, {1, 0}, {0, 1}, 1.0).empty());
    EXPECT_TRUE(calib::inscribed_rect({{0, 0}, {1, 0}, {1, 1}}, {1, 0}, {0, 1}, 1.0).empty());
    EXPECT_TRUE(calib::inscribed_rect(sq, {1, 0}, {0, 1}, 0.0).empty());
}

// Even-odd ray casting: the true inside of any simple polygon, convex or not.
bool in_polygon(const Pts& poly, Vec2d p) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        Vec2d a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
    }
    return in;
}

TEST(CalibRects, InscribedRectSearchesPastACentroidOutside) {
    // An arrowhead pointing right: the mean of its corners, (35, 50), lies in the notch, outside it.
    Pts dart{{0, 0}, {100, 50}, {0, 100}, {40, 50}};
    Vec2d mean = (dart[0] + dart[1] + dart[2] + dart[3]) / 4.0;
    ASSERT_FALSE(in_polygon(dart, mean));
    Pts r = calib::inscribed_rect(dart, {1, 0}, {0, 1}, 1.0);
    ASSERT_EQ(r.size(), 4u);
    for (Vec2d c : r) EXPECT_TRUE(in_polygon(dart, c)) << c.x << ", " << c.y;
    EXPECT_TRUE(in_polygon(dart, (r[0] + r[2]) / 2.0));
    EXPECT_GT(length((r[1] - r[0])), 20.0);  // a square of about 24.6 px fits in the head
}

TEST(CalibRects, UnmappableCornersGiveEmptyResults) {
    // Fitted on the grid discs (10..90 % of the output), with w < 0 at the output's top-left corner: the
    // frame's corner lies beyond the line at infinity and would come back mirrored.
    Vec2d out{1920, 1080};
    std::array<double, 9> raw{1, 0, 0, 0, 1, 0, 1.0 / 1920, 1.0 / 1080, -0.1};
    Pts grid, cam;
    for (double v : {0.1, 0.5, 0.9})
        for (double u : {0.1, 0.5, 0.9}) {
            grid.push_back({u * out.x, v * out.y});
            cam.push_back(raw_map(raw, grid.back()));
        }
    auto out_to_cam = CalibHomography::solve(grid, cam);
    ASSERT_TRUE(out_to_cam);
    EXPECT_FALSE(is_finite(out_to_cam->apply({0, 0})));
    EXPECT_TRUE(calib::auto_surface(out_to_cam, out).empty());
    EXPECT_TRUE(calib::auto_surface(std::nullopt, out).empty());

    auto id = CalibHomography::from_matrix({1, 0, 0, 0, 1, 0, 0.001, 0, 1});
    EXPECT_TRUE(calib::surface_to_corners(id, {{0, 0}, {-1000, 5}, {10, 10}}).empty());
    EXPECT_EQ(calib::surface_to_corners(id, {{0, 0}, {10, 10}}).size(), 2u);
    EXPECT_TRUE(calib::surface_to_corners(std::nullopt, {{0, 0}}).empty());
}

TEST(CalibRects, AutoSurfaceIsSquareAsTheCameraSeesIt) {
    Vec2d out{1920, 1080};
    Pts frame{{0, 0}, {1920, 0}, {1920, 1080}, {0, 1080}};
    Pts cam{{400, 300}, {1500, 340}, {1450, 900}, {420, 950}};
    auto out_to_cam = CalibHomography::solve(frame, cam);
    Pts s = calib::auto_surface(out_to_cam, out);
    ASSERT_EQ(s.size(), 4u);
    Vec2d top = s[1] - s[0], side = s[3] - s[0];
    EXPECT_NEAR(dot(top, side), 0.0, 1e-6 * length(top) * length(side));
    EXPECT_NEAR(length(top) / length(side), 1920.0 / 1080.0, 1e-9);
}

}  // namespace
}  // namespace vxr
