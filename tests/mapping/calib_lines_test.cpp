#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "mapping/calib/calib_detect.h"
#include "mapping/calib/calib_lines.h"
#include "tests/mapping/support/calib_scene.h"

namespace vxr {
namespace {

constexpr double DEG = 180.0 / std::numbers::pi;

double angle_deg(Vec3d a, Vec3d b) {
    return std::acos(std::clamp(std::fabs(dot(a, b)) / (length(a) * length(b)), 0.0, 1.0)) * DEG;
}

Vec3d ray(const test::RoomScene& s, Vec2d p) { return {(p.x - s.w / 2.0) / s.focal, (p.y - s.h / 2.0) / s.focal, 1.0}; }

// The vanishing direction the two returned lines share.
Vec3d meet_of(const test::RoomScene& s, const LevelLines& r) {
    Vec3d m1 = cross(ray(s, r.level[0]), ray(s, r.level[1]));
    Vec3d m2 = cross(ray(s, r.level[2]), ray(s, r.level[3]));
    return normalized(cross(m1, m2));
}

LevelLines find_in(const test::RoomScene& s, const std::vector<Vec2d>& skip = {}) {
    return CalibLines::find(test::render_room(s), test::room_gravity(s), s.focal, {s.w / 2.0, s.h / 2.0}, skip);
}

test::RoomScene furnished(double yaw) {
    test::RoomScene s;
    s.yaw_deg = yaw;
    s.pitch_deg = 6;
    s.roll_deg = 3;
    s.wall_bands = {{1.15, 1.3, 0.2}, {-0.9, -0.86, 0.25}, {0.1, 0.14, 0.2}};  // skirting, rail, shelf
    return s;
}

// Measured: 0.03 deg between the found level direction and the truth, at yaw 10 and -30.
TEST(CalibLines, FindsTheFacedWallsLevelDirection) {
    for (double yaw : {10.0, -30.0}) {
        test::RoomScene s = furnished(yaw);
        LevelLines r = find_in(s);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_FALSE(r.synthesized);
        EXPECT_FALSE(r.ambiguous);
        EXPECT_GE(r.found, 2);
        ASSERT_EQ(r.level.size(), 4u);
        EXPECT_LT(angle_deg(meet_of(s, r), test::room_level(s)), 0.15) << yaw;
        // Each line is one of the measured edges redrawn: long, and inside the picture.
        for (int i = 0; i < 4; i += 2) EXPECT_GT(length((r.level[i + 1] - r.level[i])), 120.0);
    }
}

TEST(CalibLines, CornerOnRoomIsAmbiguous) {
    LevelLines r = find_in(furnished(45));
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(r.ambiguous);
}

TEST(CalibLines, SynthesisesLinesFromSideWallEdges) {
    test::RoomScene s = furnished(10);
    s.side_bands = s.wall_bands;
    s.wall_bands.clear();
    s.side_x = 1.8;
    s.floor_shade = s.ceiling_shade = s.wall_shade;  // no floor or ceiling line on the faced wall
    LevelLines r = find_in(s);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(r.synthesized);
    EXPECT_EQ(r.found, 0);
    EXPECT_GE(r.other, 2);
    ASSERT_EQ(r.level.size(), 4u);
    const double cx = s.w / 2.0;
    for (int line = 0; line < 2; ++line) {
        Vec2d a = r.level[2 * line], b = r.level[2 * line + 1];
        EXPECT_DOUBLE_EQ(a.x, 0.12 * s.w);
        EXPECT_DOUBLE_EQ(b.x, 0.88 * s.w);
        double y_at_cx = a.y + (b.y - a.y) * (cx - a.x) / (b.x - a.x);
        EXPECT_NEAR(y_at_cx, s.h * (line == 0 ? 0.3 : 0.7), 1e-6);
    }
    EXPECT_LT(angle_deg(meet_of(s, r), test::room_level(s)), 0.5);
}

TEST(CalibLines, RefusalReasons) {
    test::RoomScene posts;  // door frames in a huge room: only plumb edges
    posts.wall_bands.clear();
    posts.posts = {{-1.0, -0.9, 0.2}, {0.8, 0.9, 0.2}};
    posts.floor_y = 5;
    posts.ceiling_y = -5;
    posts.side_x = 8;
    test::RoomScene one = posts;  // and one long level edge
    one.posts.clear();
    one.wall_bands = {{-0.8, 5.0, 0.25}};
    test::RoomScene upright = furnished(10);  // phone on its side: level lines would run up the picture
    upright.side_bands = upright.wall_bands;
    upright.wall_bands.clear();
    upright.side_x = 1.0;  // the side walls show at the top and bottom of the turned picture
    upright.floor_shade = upright.ceiling_shade = upright.wall_shade;
    upright.pitch_deg = 0;
    upright.yaw_deg = 0;
    upright.roll_deg = 90;
    struct Case {
        const char* what;
        test::RoomScene scene;
        const char* reason;
    } cases[] = {
        {"only plumb edges", posts, "NO LEVEL EDGES IN THE PICTURE"},
        {"one level edge", one, "NOT ENOUGH LEVEL EDGES IN THE PICTURE"},
        {"level direction straight up the picture", upright, "THE LEVEL DIRECTION RUNS STRAIGHT UP THE PICTURE"},
    };
    for (const Case& c : cases) {
        LevelLines r = find_in(c.scene);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.reason, c.reason) << c.what;
        EXPECT_TRUE(r.level.empty()) << c.what;
    }
    Image still = Image::blank(64, 48, 90);
    EXPECT_EQ(CalibLines::find(still, {0, 1, 0}, 0.0, {32, 24}).reason, "NO PICTURE TO LOOK AT");
    EXPECT_EQ(CalibLines::find(Image{}, {0, 1, 0}, 400.0, {32, 24}).reason, "NO PICTURE TO LOOK AT");
    EXPECT_EQ(CalibLines::find(still, {0, 0.3, 0}, 400.0, {32, 24}).reason, "NO GRAVITY READING");
    EXPECT_EQ(CalibLines::find(still, {0, 1, 0}, 400.0, {32, 24}).reason, "NO LEVEL EDGES IN THE PICTURE");
}

// A sharp level edge across a plain grey still, gravity straight down the picture.
GreyImage step_still(int w, int h, double y_edge, int x0, int x1, int dark = 60, int light = 180) {
    GreyImage g{w, h, std::vector<std::uint8_t>(static_cast<size_t>(w) * h, static_cast<std::uint8_t>(dark))};
    for (int y = 0; y < h; ++y)
        for (int x = x0; x < x1; ++x) {
            double cover = std::clamp(y + 1.0 - y_edge, 0.0, 1.0);  // share of pixel y below the edge
            g.px[static_cast<size_t>(y) * w + x] = static_cast<std::uint8_t>(std::lround(dark + (light - dark) * cover));
        }
    return g;
}

TEST(CalibLines, MeasuresEdgeSegments) {
    const double f = 500;
    const Vec3d down{0, 1, 0};
    // Edge at camera y = 300.3 (between pixel rows), running from x = 150 to 450.
    GreyImage g = step_still(640, 480, 300.3, 150, 450);
    Vec2d c{320, 240};
    auto segs = CalibLines::_segments(g, f, c, down, {});
    ASSERT_EQ(segs.size(), 1u);
    const EdgeSegment& s = segs[0];
    EXPECT_NEAR(s.len, 300, 8);
    EXPECT_LT(s.rms, 0.1);
    EXPECT_NEAR(s.a.y, 300.3, 0.1);  // camera px: no half-pixel shift
    EXPECT_NEAR(s.b.y, 300.3, 0.1);
    Vec3d ra{(s.a.x - c.x) / f, (s.a.y - c.y) / f, 1}, rb{(s.b.x - c.x) / f, (s.b.y - c.y) / f, 1};
    EXPECT_NEAR(dot(s.m, normalized(ra)), 0.0, 1e-12);
    EXPECT_NEAR(dot(s.m, normalized(rb)), 0.0, 1e-12);

    // Inside the grown skip quad the edge casts no votes.
    std::vector<Vec2d> skip{{160, 250}, {440, 250}, {440, 350}, {160, 350}};
    EXPECT_TRUE(CalibLines::_segments(g, f, c, down, skip).empty());
    // Too short: 100 px.
    EXPECT_TRUE(CalibLines::_segments(step_still(640, 480, 300.3, 270, 370), f, c, down, {}).empty());
    // A dashed edge with 60-px gaps is measured over its longest dash only.
    GreyImage dashed = step_still(640, 480, 200.5, 20, 160);
    GreyImage longer = step_still(640, 480, 200.5, 220, 420);
    for (size_t i = 0; i < dashed.px.size(); ++i) dashed.px[i] = std::max(dashed.px[i], longer.px[i]);
    auto dash = CalibLines::_segments(dashed, f, c, down, {});
    ASSERT_EQ(dash.size(), 1u);
    EXPECT_NEAR(std::min(dash[0].a.x, dash[0].b.x), 220, 8);
    EXPECT_NEAR(std::max(dash[0].a.x, dash[0].b.x), 420, 8);
}

TEST(CalibLines, RobustFit) {
    std::vector<CalibLines::Sample> line;
    for (int i = 0; i < 40; ++i) line.push_back({10.0 + 2 * i, 5.0 + 0.1 * (10.0 + 2 * i) + ((i % 2) ? 0.05 : -0.05)});
    line[7].v += 6;  // two strays
    line[30].v -= 4;
    auto fit = CalibLines::_fit(line);
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit->k, 0.1, 1e-3);
    EXPECT_NEAR(fit->o, 5.0, 0.05);
    EXPECT_EQ(fit->n, 38);
    EXPECT_NEAR(fit->rms, 0.05, 1e-3);
    EXPECT_EQ(fit->u0, 10.0);
    EXPECT_EQ(fit->u1, 88.0);
    EXPECT_FALSE(CalibLines::_fit(std::vector<CalibLines::Sample>(line.begin(), line.begin() + 7)));
    std::vector<CalibLines::Sample> upright(10, {5.0, 1.0});
    for (int i = 0; i < 10; ++i) upright[i].v = i;
    EXPECT_FALSE(CalibLines::_fit(upright)) << "all samples at one u";
}

}  // namespace
}  // namespace vxr
