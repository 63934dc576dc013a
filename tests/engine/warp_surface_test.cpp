/*
 * Checks the warp that maps the unit square onto a four-cornered frame, optionally bent by a grid
 * of control-point offsets. Expected values come from hand-worked numbers and from two reference
 * maps defined here, one bilinear and one projective, so the warp is not compared with itself
 * alone. Warps are built from state, edited, resized, saved as fractions of an output size, loaded
 * back and turned into a mesh. Many tests keep changing one object, so their steps depend on the
 * order in which they stand. The last test covers the wrapper that owns a mesh and counts its
 * rebuilds.
 */
#include "engine/warp_surface.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/config_file.h"
#include "engine/quad_warp.h"
#include "platform/gfx/mesh.h"

namespace vxr {
namespace {

using Quad = std::array<Vec2, 4>;

// The offsets are left empty, so the 3 x 3 grid gets a zero field. Mesh mode is off, yet the grid
// size is stored: a test that later switches the mode on has nine points at once, with index 4 in
// the middle.
WarpSurface surface_on(const Quad& q) {
    WarpSurface s;
    s.restore_state({{q.begin(), q.end()}, {}, 3, 3, false});
    return s;
}

// A tolerance of 0 demands exact equality, and a NaN in either coordinate fails at any tolerance.
void expect_near(Vec2 got, Vec2 want, float tol, const char* what = "") {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
}

// Corners run clockwise from the top left, so the bottom edge is read from q[3] to q[2] to make u
// grow to the right on both edges. For EXAMPLE at (0.5, 0.5) the edge midpoints are (500, 85) and
// (500, 625), which gives (500, 355).
Vec2 bilinear(const Quad& q, float u, float v) {
    Vec2 top = q[0] + (q[1] - q[0]) * u, bottom = q[3] + (q[2] - q[3]) * u;
    return top + (bottom - top) * v;
}

// An independent homography: solves the 8x8 system of the four correspondences by elimination.
struct Homography {
    double m[9];
    explicit Homography(const Quad& q) {
        const double src[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        double a[8][9] = {};
        for (int k = 0; k < 4; ++k) {
            // Multiplying x = (m0 u + m1 v + m2) / (m6 u + m7 v + 1) by its denominator gives an
            // equation linear in the eight unknowns. Each corner yields one such row for x and one
            // for y; column 8 holds the right-hand side.
            double u = src[k][0], v = src[k][1], x = q[k].x, y = q[k].y;
            double r1[9] = {u, v, 1, 0, 0, 0, -u * x, -v * x, x};
            double r2[9] = {0, 0, 0, u, v, 1, -u * y, -v * y, y};
            for (int j = 0; j < 9; ++j) a[2 * k][j] = r1[j], a[2 * k + 1][j] = r2[j];
        }
        // Gauss-Jordan elimination: each column is cleared above and below its pivot, so no back
        // substitution is needed. The row swap is essential, because the first corner has u = 0
        // and a[0][0] therefore starts as zero.
        for (int c = 0; c < 8; ++c) {
            int p = c;
            for (int r = c + 1; r < 8; ++r)
                if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
            for (int j = 0; j < 9; ++j) std::swap(a[c][j], a[p][j]);
            for (int r = 0; r < 8; ++r) {
                if (r == c) continue;
                // The factor is taken before the inner loop, which overwrites a[r][c] when j
                // reaches c.
                double f = a[r][c] / a[c][c];
                for (int j = 0; j < 9; ++j) a[r][j] -= f * a[c][j];
            }
        }
        for (int c = 0; c < 8; ++c) m[c] = a[c][8] / a[c][c];
        // A homography is defined only up to scale. Fixing the last entry at 1 is what leaves
        // eight unknowns for eight equations.
        m[8] = 1;
    }
    Vec2 at(double u, double v) const {
        double w = m[6] * u + m[7] * v + m[8];
        return {static_cast<float>((m[0] * u + m[1] * v + m[2]) / w),
                static_cast<float>((m[3] * u + m[4] * v + m[5]) / w)};
    }
};

// Convex, with no two sides parallel, so the perspective terms matter in both directions and the
// bilinear map gives a clearly different centre.
const Quad EXAMPLE = {{{100, 50}, {900, 120}, {850, 600}, {150, 650}}};

TEST(WarpSurface, ExampleQuadIsProjectiveCornersExactCentreOnTheDiagonals) {
    WarpSurface s = surface_on(EXAMPLE);
    ASSERT_TRUE(s.is_projective());
    const Vec2 unit[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) expect_near(s.surface_point(unit[k].x, unit[k].y), EXAMPLE[k], 1e-3f);
    Vec2 centre = s.surface_point(0.5f, 0.5f);
    // A projective map keeps straight lines straight, so the centre lies where the diagonals meet.
    // (100, 50) + t (750, 550) meets the other diagonal at t = 0.58827, which gives (541.204,
    // 373.549).
    expect_near(centre, {541.204f, 373.549f}, 2e-3f);
    EXPECT_GT(std::fabs(centre.x - 500.0f), 10.0f);  // not the bilinear (500, 355)
    // Everywhere inside, the same map as a homography solved independently.
    Homography h(EXAMPLE);
    // 0.125 is exact in binary, so the loops do reach 1.0 and the far edges are compared too: 81
    // points in all.
    for (float u = 0; u <= 1.0f; u += 0.125f)
        for (float v = 0; v <= 1.0f; v += 0.125f) expect_near(s.surface_point(u, v), h.at(u, v), 2e-3f);
}

TEST(WarpSurface, DegenerateQuadsFallBackToTheBilinearMap) {
    struct Case {
        const char* name;
        Quad q;
        bool projective;
    };
    // The flag is true for affine quads as well, where q0 - q1 + q2 - q3 is zero. The
    // parallelogram gives 0 - 100 + 130 - 30 = 0 in x and 0 - 10 + 60 - 50 = 0 in y. Four equal
    // corners also sum to zero, hence true despite having no area.
    const Case cases[] = {
        {"rectangle", {{{10, 20}, {110, 20}, {110, 70}, {10, 70}}}, true},
        {"parallelogram", {{{0, 0}, {100, 10}, {130, 60}, {30, 50}}}, true},
        {"concave", {{{0, 0}, {100, 0}, {30, 30}, {0, 100}}}, false},
        {"crossed", {{{0, 0}, {100, 0}, {0, 100}, {100, 100}}}, false},
        {"collapsed on a line", {{{0, 0}, {50, 0}, {100, 0}, {20, 0}}}, false},
        {"all corners in one point (affine branch)", {{{5, 5}, {5, 5}, {5, 5}, {5, 5}}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WarpSurface s = surface_on(c.q);
        EXPECT_EQ(s.is_projective(), c.projective);
        for (float u : {0.0f, 0.3f, 0.5f, 1.0f})
            for (float v : {0.0f, 0.7f, 1.0f}) {
                Vec2 p = s.surface_point(u, v);
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
                // Affine quads agree with the bilinear map; the others use it.
                expect_near(p, bilinear(c.q, u, v), 1e-3f);
            }
    }
    WarpSurface none;
    expect_near(none.surface_point(0.5f, 0.5f), {0, 0}, 0);  // no corners yet
}

TEST(WarpSurface, EditableGridCornersAndControlPoints) {
    WarpSurface s;
    s.fill_rect({200, 100});
    // Mesh off: the 2 x 2 editable grid, bottom-left is index 2, bottom-right index 3.
    const int off[] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.corner_of_index(i), off[i]) << i;
    EXPECT_EQ(s.corner_of_index(4), -1);
    EXPECT_EQ(s.corner_of_index(-1), -1);
    s.set_control_point(1, {210, -5});  // a corner moves its corner
    expect_near(s.corners()[1], {210, -5}, 0);

    s.fill_rect({200, 100});
    s.set_mesh_mode(true);  // 3 x 3, zero field
    ASSERT_EQ(s.point_count(), 9);
    // Grid indices run row by row while corners run clockwise, so the bottom row of 3 x 3 reads 3,
    // -1, 2. The -1 marks a point that is not a corner.
    const int mesh[] = {0, -1, 1, -1, -1, -1, 3, -1, 2};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(s.corner_of_index(i), mesh[i]) << i;
    // Index 5 is column 2, row 1 of 3 x 3, so its uv is (2/2, 1/2).
    expect_near(s.point_uv(5), {1.0f, 0.5f}, 0);
    // An interior point is stored as its displacement from rest: (110, 40) - (100, 50) = (10,
    // -10).
    s.set_control_point(4, {110, 40});
    expect_near(s.offsets()[4], {10, -10}, 1e-4f);
    expect_near(s.control_rest(4), {100, 50}, 1e-4f);
    expect_near(s.control_point(4), {110, 40}, 1e-4f);
    // Moving a corner moves the frame; the interior point keeps its displacement from its new rest.
    s.set_corner(2, {300, 100});
    expect_near(s.control_point(4) - s.control_rest(4), {10, -10}, 1e-3f);
    // Outside mesh mode an interior point is not editable and offsets stop acting, but are kept.
    s.set_mesh_mode(false);
    // With the mode off the editable grid is 2 x 2, so index 4 is out of range and the call must
    // leave the stored field alone.
    s.set_control_point(4, {0, 0});
    s.set_mesh_mode(true);
    expect_near(s.offsets()[4], {10, -10}, 1e-4f);
    s.set_control_point(99, {1, 1});  // bad index: ignored
    s.set_corner(4, {1, 1});
    EXPECT_EQ(s.corners().size(), 4u);
}

TEST(WarpSurface, GridResizeResamplesTheFieldAndPinsTheCorners) {
    WarpSurface s;
    s.fill_rect({100, 100});
    s.set_mesh_mode(true);
    s.set_control_point(4, {60, 45});  // middle of 3 x 3: offset (10, -5)
    s.set_grid_size(5, 5);
    ASSERT_EQ(s.grid_cols(), 5);
    ASSERT_EQ(s.offsets().size(), 25u);
    expect_near(s.offsets()[12], {10, -5}, 1e-4f);    // the middle keeps the bend
    // The old field is interpolated linearly along both axes. uv 0.25 lies halfway between a zero
    // edge and the middle, so the weight is 0.5 * 0.5 and (10, -5) becomes (2.5, -1.25).
    expect_near(s.offsets()[6], {2.5f, -1.25f}, 1e-4f);  // (1,1) at uv 0.25: a quarter of it
    for (int corner : {0, 4, 20, 24}) expect_near(s.offsets()[static_cast<size_t>(corner)], {0, 0}, 0);
    expect_near(s.surface_point(0.5f, 0.5f), {60, 45}, 1e-3f);

    // Each axis is limited to 2 to 8 points on its own, so 9 x 1 becomes 8 x 2 with 16 offsets.
    s.set_grid_size(9, 1);  // clamped
    EXPECT_EQ(s.grid_cols(), 8);
    EXPECT_EQ(s.grid_rows(), 2);
    EXPECT_EQ(s.offsets().size(), 16u);
    // The same size again with a valid field changes nothing.
    auto before = s.offsets();
    s.set_mesh_mode(false);
    s.set_grid_size(8, 2);
    EXPECT_EQ(s.offsets(), before);
    // Without a field, the resize makes a zero one.
    WarpSurface fresh;
    fresh.set_grid_size(4, 3);
    ASSERT_EQ(fresh.offsets().size(), 12u);
    for (Vec2 o : fresh.offsets()) EXPECT_EQ(o, Vec2{});
}

TEST(WarpSurface, RestoreStateFallsBackPerField) {
    WarpSurface s;
    s.fill_rect({100, 100});
    s.restore_state({});  // no cols, rows, mesh, corners, offsets
    EXPECT_EQ(s.grid_cols(), 2);
    EXPECT_EQ(s.grid_rows(), 2);
    EXPECT_FALSE(s.mesh_mode());
    EXPECT_EQ(s.corners().size(), 4u);  // corners kept
    EXPECT_EQ(s.offsets().size(), 4u);  // zero field

    std::vector<Vec2> field(9, Vec2{3, 4});
    // Each part of the state is judged separately: two corners are refused while the nine offsets,
    // which match 3 x 3, are taken.
    s.restore_state({{{1, 1}, {2, 2}}, field, 3, 3, true});
    expect_near(s.corners()[1], {100, 0}, 0);  // 2 corners: kept
    expect_near(s.offsets()[4], {3, 4}, 0);
    // The offsets at the four grid corners are forced to zero, since a corner's place is held by
    // the corner list alone.
    expect_near(s.offsets()[0], {0, 0}, 0);  // pinned
    expect_near(s.offsets()[8], {0, 0}, 0);
    // Nine offsets for twelve points: the field is replaced by zeros as a whole, not filled in
    // part.
    s.restore_state({{}, field, 4, 3, true});  // count does not match 4 x 3
    EXPECT_EQ(s.offsets().size(), 12u);
    for (Vec2 o : s.offsets()) EXPECT_EQ(o, Vec2{});
    s.restore_state({{}, {}, 40, -3, true});
    EXPECT_EQ(s.grid_cols(), 8);
    EXPECT_EQ(s.grid_rows(), 2);

    // Capture and restore give the same warp back.
    WarpSurface a = surface_on(EXAMPLE);
    a.set_mesh_mode(true);
    a.set_control_point(4, {400, 300});
    WarpSurface b;
    b.restore_state(a.capture_state());
    for (float u : {0.1f, 0.5f, 0.9f}) expect_near(b.surface_point(u, u), a.surface_point(u, u), 1e-4f);
}

TEST(WarpSurface, SaveAndLoadAsFractionsOfTheOutputSize) {
    WarpSurface a = surface_on(EXAMPLE);
    a.set_mesh_mode(true);
    a.set_grid_size(4, 3);
    // Index 5 is column 1, row 1 of 4 x 3, an interior point. The displacement is one hundredth of
    // the output size on each axis, which is the 0.01 expected in the file.
    a.set_control_point(5, a.control_rest(5) + Vec2{19.2f, -10.8f});
    SectionedConfigFile cfg;
    cfg.set("region_1", "effect", 3);
    a.save_to(cfg, "region_1", {1920, 1080}, "warp_");
    // The existing key keeps its place and the prefix goes on every key written, so a warp can
    // share a section with other settings.
    EXPECT_EQ(cfg.keys("region_1"),
              (std::vector<std::string>{"effect", "warp_corners", "warp_mesh", "warp_grid", "warp_offsets"}));
    auto stored = cfg.get_vec2_array("region_1", "warp_corners");
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_NEAR(stored[1].x, 900.0 / 1920, 1e-9);
    EXPECT_NEAR(stored[1].y, 120.0 / 1080, 1e-9);
    EXPECT_EQ(cfg.get_ivec2("region_1", "warp_grid", {}), (Vec2i{4, 3}));
    EXPECT_NEAR(cfg.get_vec2_array("region_1", "warp_offsets")[5].x, 0.01, 1e-6);

    // Through the file text and back, loaded at another output size: everything lands proportionally.
    SectionedConfigFile back;
    ASSERT_TRUE(back.parse(cfg.to_text()).ok());
    WarpSurface b;
    ASSERT_TRUE(b.load_from(back, "region_1", {1280, 720}, "warp_"));
    EXPECT_TRUE(b.mesh_mode());
    EXPECT_EQ(b.grid_cols(), 4);
    EXPECT_EQ(b.grid_rows(), 3);
    // 720 / 1080 is the same two thirds as 1280 / 1920, so one factor serves both axes.
    const float k = 1280.0f / 1920.0f;
    for (float u : {0.0f, 0.33f, 0.5f, 1.0f})
        for (float v : {0.0f, 0.5f, 1.0f}) expect_near(b.surface_point(u, v), a.surface_point(u, v) * k, 2e-3f);
}

TEST(WarpSurface, LoadFromIncompleteOrDamagedSections) {
    // The surface is passed by reference, so each load starts from what the previous one left, and
    // the checks below rely on that sequence.
    auto loaded = [](const std::string& text, WarpSurface& s) {
        SectionedConfigFile cfg;
        EXPECT_TRUE(cfg.parse(text).ok()) << text;
        return s.load_from(cfg, "w", {100, 100});
    };
    WarpSurface s;
    s.fill_rect({50, 50});
    s.set_grid_size(5, 5);
    // No corners key: nothing changes.
    EXPECT_FALSE(loaded("[w]\nmesh = true\ngrid = ivec2(4, 4)\n", s));
    EXPECT_EQ(s.grid_cols(), 5);
    expect_near(s.corners()[2], {50, 50}, 0);
    // Corners only: grid 2 x 2, mesh off.
    EXPECT_TRUE(loaded("[w]\ncorners = vec2s[(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]\n", s));
    // A missing grid key gives the default 2 x 2 rather than keeping the earlier 5 x 5.
    EXPECT_EQ(s.grid_cols(), 2);
    EXPECT_FALSE(s.mesh_mode());
    expect_near(s.corners()[2], {100, 100}, 0);
    // Offsets of the wrong count become zeros; three corners leave the corners; a "nan" corner too.
    EXPECT_TRUE(loaded("[w]\ncorners = vec2s[(0.0, 0.0), (0.5, 0.0), (0.5, 0.5)]\nmesh = true\n"
                       "grid = ivec2(3, 3)\noffsets = vec2s[(0.1, 0.1), (0.2, 0.2)]\n",
                       s));
    EXPECT_TRUE(s.mesh_mode());
    ASSERT_EQ(s.offsets().size(), 9u);
    for (Vec2 o : s.offsets()) EXPECT_EQ(o, Vec2{});
    // The (100, 100) comes from the previous load. The load still returns true, because the
    // corners key is present even though its three points are refused.
    expect_near(s.corners()[2], {100, 100}, 0);
    EXPECT_TRUE(loaded("[w]\ncorners = vec2s[(nan, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]\n", s));
    for (Vec2 c : s.corners()) EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));
}

TEST(WarpSurface, SaveAndLoadRefuseAnOutputSizeThatIsNotPositiveAndFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const WarpSurface a = surface_on(EXAMPLE);
    SectionedConfigFile saved;
    a.save_to(saved, "w", {1920, 1080});
    const Quad other = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
    // Each size has just one bad axis, so a check of width alone or height alone would let some of
    // them through.
    for (Vec2 size : {Vec2{0, 1080}, Vec2{1920, 0}, Vec2{-1920, 1080}, Vec2{1920, -1}, Vec2{nan, 1080},
                      Vec2{1920, nan}, Vec2{inf, 1080}, Vec2{1920, -inf}}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        SectionedConfigFile cfg;
        cfg.set("w", "effect", 3);
        a.save_to(cfg, "w", size);
        EXPECT_EQ(cfg.keys("w"), std::vector<std::string>{"effect"});  // nothing written, the rest kept
        WarpSurface b = surface_on(other);
        EXPECT_FALSE(b.load_from(saved, "w", size));
        for (int k = 0; k < 4; ++k) EXPECT_EQ(b.corners()[static_cast<size_t>(k)], other[static_cast<size_t>(k)]);
    }
}

// A hand-edited file: a number that is not finite, or one so large that it is not finite once scaled to
// the output size, never reaches the mesh. Corners stay as they were; offsets become a zero field.
TEST(WarpSurface, NumbersFromAFileThatAreNotFiniteLeaveCornersAndZeroTheOffsets) {
    const std::string plain = "(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)";
    // A 3 x 3 field: the centre point moved by (0.1, 0.1), `edge` at the top edge's middle point.
    auto field = [](const std::string& edge) {
        // `edge` sits at index 1, which is not a grid corner. At a corner, the pinning to zero
        // would hide a bad value.
        return "(0.0, 0.0), " + edge + ", (0.0, 0.0), (0.0, 0.0), (0.1, 0.1), (0.0, 0.0), (0.0, 0.0), (0.0, 0.0), (0.0, 0.0)";
    };
    struct Case {
        const char* name;
        std::string corners, offsets;
    };
    // 1e38 fits in a float, whose largest value is about 3.4e38, but times the output size of 100
    // it becomes 1e40 and overflows. The numbers therefore have to be judged after scaling.
    const Case cases[] = {
        {"offset nan", plain, field("(nan, 0.0)")},
        {"offset inf", plain, field("(0.0, inf)")},
        {"offset -inf", plain, field("(-inf, 0.0)")},
        {"offset beyond a float at the output size", plain, field("(1e38, 0.0)")},
        {"corner inf", "(0.0, 0.0), (inf, 0.0), (1.0, 1.0), (0.0, 1.0)", field("(0.0, 0.0)")},
        {"corner beyond a float at the output size", "(0.0, 0.0), (1e38, 0.0), (1.0, 1.0), (0.0, 1.0)",
         field("(0.0, 0.0)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SectionedConfigFile cfg;
        ASSERT_TRUE(cfg.parse("[w]\ncorners = vec2s[" + c.corners + "]\nmesh = true\ngrid = ivec2(3, 3)\n"
                              "offsets = vec2s[" + c.offsets + "]\n").ok());
        WarpSurface s;
        // 50 differs from the 100 of the load, so corners that were kept can be told from corners
        // that were read.
        s.fill_rect({50, 50});
        const std::vector<Vec2> corners_before = s.corners();
        ASSERT_TRUE(s.load_from(cfg, "w", {100, 100}));
        const bool bad_corner = c.corners != plain;
        if (bad_corner) {
            EXPECT_EQ(s.corners(), corners_before);
            expect_near(s.offsets()[4], {10, 10}, 1e-4f);  // the good offsets still load
        } else {
            expect_near(s.corners()[2], {100, 100}, 0);
            // One bad offset discards the entire field, including the valid (0.1, 0.1) at the
            // centre.
            for (Vec2 o : s.offsets()) EXPECT_EQ(o, Vec2{});
        }
        for (float u : {0.0f, 0.5f, 1.0f}) {
            Vec2 p = s.surface_point(u, u);
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << u;
        }
    }
}

TEST(WarpSurface, RefitFillRectAndResetAll) {
    WarpSurface s;
    s.reset_all({100, 100});
    s.set_mesh_mode(true);
    s.set_control_point(4, {60, 50});  // offset (10, 0)
    // The width doubles and the height stays, so corner (100, 100) lands at (50 + 200, 50 + 100).
    // Offsets are displacements: they take the scale but not the shift, and (10, 0) becomes (20,
    // 0).
    s.refit({0, 0, 100, 100}, {50, 50, 200, 100});
    expect_near(s.corners()[2], {250, 150}, 1e-4f);
    expect_near(s.offsets()[4], {20, 0}, 1e-4f);
    // A source of zero width has no scale factor, so the call must change nothing.
    s.refit({0, 0, 0, 10}, {0, 0, 500, 500});  // empty source: nothing
    expect_near(s.corners()[2], {250, 150}, 1e-4f);
    s.fill_rect({640, 360});
    expect_near(s.offsets()[4], {20, 0}, 0);  // fill_rect keeps the offsets
    // The corners match the rectangle exactly here; the remaining offset alone makes the warp
    // differ from identity.
    EXPECT_FALSE(s.is_identity({640, 360}));
    s.reset_all({640, 360});
    expect_near(s.offsets()[4], {0, 0}, 0);
    EXPECT_TRUE(s.is_identity({640, 360}));
}

TEST(WarpSurface, MeshSubdivisionTopologyAndGridLines) {
    struct Case {
        int points, cells;
    };
    // The cell count is the smallest multiple of the gaps between points that is at least 24. Six
    // points have 5 gaps and give 25, eight have 7 and give 28. A whole number of cells per gap
    // puts a vertex on each control point.
    const Case table[] = {{2, 24}, {3, 24}, {4, 24}, {5, 24}, {6, 25}, {7, 24}, {8, 28}};
    for (const Case& c : table) {
        WarpSurface s;
        s.fill_rect({10, 10});
        s.set_mesh_mode(true);
        s.set_grid_size(c.points, c.points);
        EXPECT_EQ(s.subdiv_x(), c.cells) << c.points;
    }
    WarpSurface s = surface_on(EXAMPLE);
    Mesh2D mesh;
    s.build_into(&mesh);
    EXPECT_EQ(mesh.vertices().size(), 625u);
    // 24 x 24 cells of two triangles each make 1152 triangles.
    EXPECT_EQ(mesh.indices().size(), 1152u * 3);
    EXPECT_TRUE(mesh.valid());
    expect_near(mesh.vertices().front().position, EXAMPLE[0], 1e-3f);
    // Vertices are stored row by row with 25 to a row, so index 24 ends the top row and 12 * 25 +
    // 12 is the middle.
    expect_near(mesh.vertices()[24].position, EXAMPLE[1], 1e-3f);
    expect_near(mesh.vertices().back().position, EXAMPLE[2], 1e-3f);
    expect_near(mesh.vertices()[12 * 25 + 12].position, {541.204f, 373.549f}, 2e-3f);
    expect_near(mesh.vertices().back().uv, {1, 1}, 0);

    // 6 columns x 8 rows: 25 x 28 cells; every control point sits on a mesh vertex.
    s.set_mesh_mode(true);
    s.set_grid_size(6, 8);
    s.set_control_point(2 * 6 + 3, s.control_rest(15) + Vec2{30, -20});
    UvTransform xf{{0.25f, 0.5f}, {0.5f, 0}, {0, 0.25f}};
    s.build_into(&mesh, xf);
    ASSERT_EQ(mesh.vertices().size(), 26u * 29u);
    EXPECT_EQ(mesh.indices().size(), 25u * 28u * 6u);
    EXPECT_TRUE(mesh.valid());
    const MeshVertex& at_point = mesh.vertices()[(2 * 4) * 26 + 3 * 5];  // row 2 -> jy 8, col 3 -> ix 15
    expect_near(at_point.position, s.control_point(15), 1e-3f);
    // Column 3 of 5 gaps and row 2 of 7 give uv (0.6, 2/7). The texture coordinate follows the
    // grid position, so moving the point does not change it.
    expect_near(at_point.uv, xf.apply(0.6f, 2.0f / 7.0f), 1e-5f);

    WarpSurface empty;
    // Emptied first, since the build for a warp without corners adds nothing and the old vertices
    // would otherwise still be there.
    mesh.clear();
    empty.build_into(&mesh);  // no corners: nothing
    EXPECT_TRUE(mesh.vertices().empty());
    // A null mesh is accepted; getting past this call is the whole check.
    s.build_into(nullptr);
}

TEST(QuadWarp, ChangingForwardsRebuildAndReadingOnesDoNot) {
    QuadWarp w;
    EXPECT_EQ(w.mesh(), nullptr);
    w.fill_rect({320, 180});
    ASSERT_NE(w.mesh(), nullptr);
    EXPECT_EQ(w.mesh()->vertices().size(), 625u);
    std::uint64_t n = w.rebuild_count();
    // The order counts: mode and grid size come before the edit of point 7, which is an interior
    // point only once the grid is 6 x 6.
    const std::function<void(QuadWarp&)> rebuilding[] = {
        [](QuadWarp& q) { q.set_corner(1, {300, 10}); },
        [](QuadWarp& q) { q.set_mesh_mode(true); },
        [](QuadWarp& q) { q.set_grid_size(6, 6); },
        [](QuadWarp& q) { q.set_control_point(7, {60, 40}); },
        [](QuadWarp& q) { q.restore_state(q.capture_state()); },
        [](QuadWarp& q) { q.reset_all({320, 180}); },
    };
    for (const auto& op : rebuilding) {
        op(w);
        // Exactly one rebuild per call, even when the state put back is the one just captured.
        EXPECT_EQ(w.rebuild_count(), ++n);
    }
    // reset_all ran last, so this also shows that it keeps the grid size.
    EXPECT_EQ(w.mesh()->vertices().size(), 26u * 26u);  // the 6 x 6 grid's subdivision
    (void)w.surface_point(0.5f, 0.5f);
    (void)w.control_point(3);
    SectionedConfigFile cfg;
    w.save_to(cfg, "1", {320, 180});
    EXPECT_EQ(w.rebuild_count(), n);
    // A load that finds no corners returns false and must not cost a rebuild, while the successful
    // one below costs exactly one.
    EXPECT_FALSE(w.load_from(cfg, "absent", {320, 180}));
    EXPECT_EQ(w.rebuild_count(), n);
    EXPECT_TRUE(w.load_from(cfg, "1", {320, 180}));
    EXPECT_EQ(w.rebuild_count(), n + 1);
    EXPECT_EQ(w.grid_cols(), 6);
}

}  // namespace
}  // namespace vxr
