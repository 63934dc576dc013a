// The region compositor: outline and warp per region, content placement, clips and decoders,
// follow-deck, checker, and the composed picture on llvmpipe.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <variant>

#include "engine/region_compositor.h"
#include "engine/region_geometry.h"
#include "platform/gfx/material.h"
#include "platform/os/log.h"
#include "tests/engine/quadrants_gl_fixture.h"
#include "tests/engine/region_clip_source_fake.h"

namespace vxr {
namespace {

using namespace test;
using Pts = std::vector<Vec2>;

// Compares the two components separately, with an absolute tolerance. The default of 1e-3 serves
// both pixel positions and uvs; the quarter-turn check passes a wider one, because sines and
// cosines multiplied by distances of about 100 add rounding.
void expect_near(Vec2 got, Vec2 want, float tol = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}

// Puts a compositor in front of a 64 x 64 target, the same size as its output, so a region's
// coordinates are also the pixel coordinates read back. The fake clip factory stands in for
// decoders, which lets a test finish or fail a load by hand and look at what the compositor asked
// for.
class RegionGl : public QuadrantsGlTest {
protected:
    // The base goes first because gfx is used from the next line on. The target comes before the
    // compositor, which is given a raw pointer to it.
    void SetUp() override {
        QuadrantsGlTest::SetUp();
        mask_world = std::make_unique<RenderTarget>(gfx->graph(), "mask_world", 64, 64);
        mask_world->set_clip_enabled(true);
        // The lambda plays the storage's part of turning a clip name into a playable path:
        // "other.mp4" becomes "/clips/other.mp4", while a name that begins with "gone" gives an
        // empty string, the sign that it cannot be played.
        regions = std::make_unique<RegionCompositor>(
            *gfx, factory.make(), [](const std::string& p) { return p.rfind("gone", 0) == 0 ? "" : "/clips/" + p; },
            mask_world.get());
        regions->set_output_size({64, 64});
        // The position in this table is the effect index: 0 is the plain picture with no material
        // and 1 is the passthrough effect. Anything from 2 up is outside the table.
        regions->setup({{"Off", "", false, false}, {"Pass", "passthrough", false, false}});
        // The callback looks up the regions member when a frame is drawn, so no frame may be
        // rendered once TearDown has reset it.
        mask_world->set_draw([this] { regions->draw(gfx->canvas()); });
        deck = quadrants();
        regions->set_source(deck);
    }
    // Takes things down in the reverse order of SetUp: the compositor holds a pointer to
    // mask_world, and both were made from gfx, which belongs to the base.
    void TearDown() override {
        regions.reset();
        mask_world.reset();
        QuadrantsGlTest::TearDown();
    }
    // Runs one step of a sixtieth of a second, then draws a frame, then reads the target. The
    // process call is what moves clips on, so a test that renders once can expect their advanced
    // time to be above zero.
    Image render() {
        regions->process(1.0 / 60);
        gfx->graph().render_frame();
        return read_back(*mask_world);
    }
    // Lists the corners from the top left, clockwise on screen with y pointing down, so corner 1
    // of the region is the top right and corner 2 the bottom right. Returns the new region's
    // index.
    int square(float x, float y, float s) { return regions->add_region({{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}); }

    // Its lists grow in the order in which sources are made, not by region index. The two agree
    // only while clips are first set in region order and no region has been removed.
    FakeClipFactory factory;
    std::unique_ptr<RenderTarget> mask_world;
    std::unique_ptr<RegionCompositor> regions;
    std::shared_ptr<Texture> deck;
};

// In the triangle cases the horizontal side is kept and the apex becomes the middle of the side
// opposite. With the base from (0, 100) to (100, 100) and the apex at (50, 0), the new side runs
// from (0, 0) to (100, 0). Four points keep their places and are only put in order from the top
// left; other counts give an empty result.
TEST(RegionGeometry, FitQuadOrdersFourPointsAndBuildsTheParallelogramOfThree) {
    struct Case {
        const char* name;
        Pts in, out;
    };
    const Case cases[] = {
        {"triangle apex above", {{0, 100}, {100, 100}, {50, 0}}, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}},
        {"triangle apex below", {{50, 80}, {100, 0}, {0, 0}}, {{0, 0}, {100, 0}, {100, 80}, {0, 80}}},
        {"counter-clockwise square", {{0, 10}, {10, 10}, {10, 0}, {0, 0}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"clockwise, started elsewhere", {{10, 10}, {0, 10}, {0, 0}, {10, 0}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"five points", {{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 1}}, {}},
        {"two points", {{0, 0}, {1, 1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pts got = RegionCompositor::fit_quad(c.in);
        ASSERT_EQ(got.size(), c.out.size());
        for (size_t k = 0; k < got.size(); ++k) expect_near(got[k], c.out[k]);
    }
    // Even-odd: the middle of a self-crossing star's pentagon is outside, its points inside.
    Pts star;
    // Steps of 144 degrees visit every second point of a regular pentagon, which makes the outline
    // cross itself. The first point is at (50, 10), so (50, 15) lies just inside that tip, while
    // the centre is wound round twice and counts as outside.
    for (int k = 0; k < 5; ++k) {
        double a = -std::numbers::pi / 2 + k * 4 * std::numbers::pi / 5;
        star.push_back({static_cast<float>(50 + 40 * std::cos(a)), static_cast<float>(50 + 40 * std::sin(a))});
    }
    EXPECT_FALSE(outline_contains(star, {50, 50}));
    EXPECT_TRUE(outline_contains(star, {50, 15}));
}

// The first rectangle is the domain and the second the frame the picture is fitted to. They start
// out equal, so the transform is the identity, and the pivot is their centre at pixel (200, 100).
// The uv transform works the opposite way to the frame quad: a larger picture means a smaller span
// of uv.
TEST(RegionGeometry, ContentTransformPlacesScalesTurnsAndInverts) {
    ContentPlacement c{{100, 50, 200, 100}, {100, 50, 200, 100}};
    UvTransform t = content_uv_transform(c);
    expect_near(t.apply(0, 0), {0, 0});
    expect_near(t.apply(1, 1), {1, 1});
    c.scale = {2, 2};  // the picture doubles about the centre: the domain shows its middle half
    t = content_uv_transform(c);
    // Worked about the centre: (0 - 0.5) / 2 + 0.5 = 0.25. The frame quad shows the same scale in
    // pixels, with its left edge at 200 - 100 * 2 = 0 and its right edge at 200 + 100 * 2 = 400.
    expect_near(t.apply(0, 0), {0.25f, 0.25f});
    Pts q = content_frame_quad(c);
    ASSERT_EQ(q.size(), 4u);
    expect_near(q[0], {0, 0});
    expect_near(q[2], {400, 200});
    c.scale = {1, 1};
    c.offset = {0.1f, 0};
    // Moving the picture right by a tenth of the frame makes a fixed point show what lies a tenth
    // further left, so the offset is subtracted: 0.5 - 0.1 = 0.4.
    expect_near(content_uv_transform(c).apply(0.5f, 0.5f), {0.4f, 0.5f});
    c.offset = {0, 0};
    c.rotation = static_cast<float>(std::numbers::pi / 2);  // a quarter turn about the centre
    expect_near(content_frame_quad(c)[0], {250, 0}, 1e-2f);  // (-100, -50) from the pivot, turned
    c.rotation = 0;
    c.fit = {0, 0, 400, 200};  // the frame spans the whole output
    // The domain's top-left corner is at (100, 50), which is 100 / 400 and 50 / 200 of the way
    // across the frame, hence a quarter on both axes.
    expect_near(content_uv_transform(c).apply(0, 0), {0.25f, 0.25f});
    c.scale = {0, 1};  // a stored zero scale: the maths stays finite
    t = content_uv_transform(c);
    EXPECT_TRUE(std::isfinite(t.apply(1, 1).x));
    for (Vec2 p : content_frame_quad(c)) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

// With one region present, -1 is below the range, 1 is the first index past the end and 99 is far
// outside. Setters must do nothing and getters must answer with creation defaults or empty values;
// the warp domain answers with the whole output. The checks after the loop show that region 0 was
// not changed in place of the bad index.
TEST_F(RegionGl, BadIndicesAreIgnoredAndAnswerNeutrally) {
    square(0, 0, 10);
    for (int bad : {-1, 1, 99}) {
        SCOPED_TRACE(bad);
        regions->set_points(bad, {{1, 1}, {2, 2}, {3, 1}});
        regions->set_effect(bad, 1);
        regions->translate_region(bad, {5, 5});
        regions->set_content_scale(bad, {2, 2});
        ContentState doubled;
        doubled.scale = Vec2{2, 2};
        regions->restore_content_state(bad, doubled);
        regions->remove_region(bad);
        EXPECT_TRUE(regions->get_points(bad).empty());
        EXPECT_EQ(regions->get_effect(bad), 0);
        expect_near(regions->region_centroid(bad), {0, 0});
        EXPECT_EQ(regions->region_bounds(bad), Rect2{});
        EXPECT_EQ(regions->get_geo_scale(bad), 1.0f);
        EXPECT_EQ(regions->get_geo_rot(bad), 0.0f);
        EXPECT_FALSE(regions->delete_point(bad, 0));
        EXPECT_EQ(regions->get_clip(bad), "");
        EXPECT_FALSE(regions->set_clip(bad, "a.mp4"));
        EXPECT_TRUE(regions->get_clip_list(bad).empty());
        EXPECT_EQ(regions->get_clip_pos(bad), 0);
        EXPECT_FALSE(regions->add_to_list(bad, "a.mp4"));
        EXPECT_FALSE(regions->step_clip(bad, 1));
        EXPECT_EQ(regions->get_warp(bad), nullptr);
        EXPECT_EQ(regions->warp_domain(bad), (Rect2{0, 0, 64, 64}));
        EXPECT_TRUE(regions->warp_is_plain(bad));
        EXPECT_FALSE(regions->fit_warp_to_mask(bad));
        expect_near(regions->get_content_scale(bad), {1, 1});
        expect_near(regions->get_content_pivot(bad), {0.5f, 0.5f});
        EXPECT_EQ(regions->get_content_fit(bad), ContentFit::MANUAL);
        EXPECT_TRUE(regions->capture_content_state(bad).empty());
        EXPECT_TRUE(regions->content_quad(bad).empty());
    }
    EXPECT_EQ(regions->region_count(), 1);
    EXPECT_EQ(regions->get_points(0).size(), 4u);
    expect_near(regions->get_content_scale(0), {1, 1});
}

// Follows one square through a chain of edits, so every expected number builds on the step before.
// Moves and scales of the outline take the warp's corners along, and the scale and turn totals
// accumulate beside them.
TEST_F(RegionGl, OutlineOperationsCarryTheWarpAndKeepTheirTotals) {
    int i = square(10, 10, 20);
    EXPECT_EQ(regions->warp_domain(i), (Rect2{10, 10, 20, 20}));
    EXPECT_TRUE(regions->warp_is_plain(i));
    regions->get_warp(i)->set_corner(2, {35, 32});  // a warp of its own
    // The corner was moved straight through the warp pointer, so the region is rebuilt from the
    // warp before going on.
    regions->rebuild_region(i);
    EXPECT_FALSE(regions->warp_is_plain(i));
    regions->translate_region(i, {5, -5});
    expect_near(regions->get_warp(i)->corners()[2], {40, 27});
    regions->scale_region(i, 2, {15, 5});  // about the top-left corner of the moved square
    EXPECT_EQ(regions->warp_domain(i), (Rect2{15, 5, 40, 40}));
    // Scaling by 2 about (15, 5) doubles the corner's distance from there: 15 + (40 - 15) * 2 = 65
    // and 5 + (27 - 5) * 2 = 49. The content scale stays 1, since the picture grows with its
    // domain and would otherwise be enlarged twice.
    expect_near(regions->get_warp(i)->corners()[2], {65, 49});
    EXPECT_FLOAT_EQ(regions->get_geo_scale(i), 2.0f);
    expect_near(regions->get_content_scale(i), {1, 1});
    regions->scale_region(i, 0, {0, 0});  // refused
    EXPECT_FLOAT_EQ(regions->get_geo_scale(i), 2.0f);
    const float quarter = static_cast<float>(std::numbers::pi / 2);
    // The outline's turn is added to the content rotation as well, so the picture turns with its
    // region. The domain remains an upright rectangle and is taken again from the new bounds.
    regions->rotate_region(i, quarter, regions->region_centroid(i));
    EXPECT_FLOAT_EQ(regions->get_geo_rot(i), quarter);
    EXPECT_FLOAT_EQ(regions->get_content_rotation(i), quarter);
    Rect2 b = regions->region_bounds(i);
    EXPECT_EQ(regions->warp_domain(i), b);
    // The scale of -1 is not usable as a total and is stored as 1. The unchanged bounds show that
    // restoring totals does not apply them to the outline a second time.
    regions->restore_geo(i, -1, 0.5f);  // stores only
    EXPECT_FLOAT_EQ(regions->get_geo_scale(i), 1.0f);
    EXPECT_EQ(regions->region_bounds(i), b);

    EXPECT_FALSE(regions->delete_point(regions->add_region({{0, 0}, {10, 0}, {5, 8}}), 0));  // a triangle
    // Index 4 is one past the last of the square's points. The delete that follows is accepted
    // because three points remain, the fewest an outline may be cut down to.
    EXPECT_FALSE(regions->delete_point(i, 4));
    EXPECT_TRUE(regions->delete_point(i, 0));
    EXPECT_EQ(regions->get_points(i).size(), 3u);
    EXPECT_EQ(regions->warp_domain(i), regions->region_bounds(i));

    // Points that all coincide: a 1 x 1 domain, never hit; no points: the whole output.
    int dot = regions->add_region({{60, 2}, {60, 2}, {60, 2}});
    EXPECT_EQ(regions->region_bounds(dot), (Rect2{60, 2, 1, 1}));
    EXPECT_EQ(regions->region_at({60, 2}), -1);
    int none = regions->add_region({});
    EXPECT_EQ(regions->warp_domain(none), (Rect2{0, 0, 64, 64}));
    EXPECT_EQ(regions->region_bounds(none), Rect2{});

    // Later regions are on top for hits.
    int a = square(0, 0, 30), c = square(20, 20, 30);
    // The squares overlap from 20 to 30 on both axes, so (25, 25) is in both and the one added
    // last wins. At (63, 2) no outline is hit, although the dot lies close by.
    EXPECT_EQ(regions->region_at({25, 25}), c);
    EXPECT_EQ(regions->region_at({5, 5}), a);
    EXPECT_EQ(regions->region_at({63, 2}), -1);
}

// Numbers that are not finite (a NaN from a degenerate gesture, an infinity from a division) are turned
// away by every outline and content operation: the region stays as it was.
TEST_F(RegionGl, NonFiniteNumbersAreIgnoredByOutlineAndContentOperations) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const int i = square(10, 10, 20);
    // A non-default offset makes a reset visible: an operation that put the content back to its
    // defaults would otherwise look like one that did nothing.
    regions->set_content_offset(i, {0.1f, 0.2f});
    struct State {
        Pts points;
        Rect2 domain;
        float geo_scale, geo_rot;
        Vec2 scale, offset, pivot;
        float rotation;
        Vec2 output;
    };
    // Takes copies, so the values in before cannot follow later changes to the region.
    auto state = [&] {
        return State{regions->get_points(i), regions->warp_domain(i), regions->get_geo_scale(i),
                     regions->get_geo_rot(i), regions->get_content_scale(i), regions->get_content_offset(i),
                     regions->get_content_pivot(i), regions->get_content_rotation(i), regions->output_size()};
    };
    const State before = state();
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"set_points with a NaN", [&] { regions->set_points(i, {{0, 0}, {nan, 5}, {9, 9}}); }},
        {"set_points with an infinity", [&] { regions->set_points(i, {{0, 0}, {5, inf}, {9, 9}}); }},
        {"translate by NaN", [&] { regions->translate_region(i, {nan, 0}); }},
        {"translate by infinity", [&] { regions->translate_region(i, {0, -inf}); }},
        {"scale by NaN", [&] { regions->scale_region(i, nan, {0, 0}); }},
        {"scale by infinity", [&] { regions->scale_region(i, inf, {0, 0}); }},
        {"scale about a NaN pivot", [&] { regions->scale_region(i, 2, {nan, 0}); }},
        {"rotate by NaN", [&] { regions->rotate_region(i, nan, {0, 0}); }},
        {"rotate by infinity", [&] { regions->rotate_region(i, inf, {0, 0}); }},
        {"rotate about an infinite pivot", [&] { regions->rotate_region(i, 1, {inf, 0}); }},
        {"content scale NaN", [&] { regions->set_content_scale(i, {nan, 1}); }},
        {"content scale infinity", [&] { regions->set_content_scale(i, {1, inf}); }},
        {"content offset NaN", [&] { regions->set_content_offset(i, {0, nan}); }},
        {"content rotation NaN", [&] { regions->set_content_rotation(i, nan); }},
        {"content rotation infinity", [&] { regions->set_content_rotation(i, -inf); }},
        {"content pivot infinity", [&] { regions->set_content_pivot(i, {inf, 0.5f}); }},
        {"output size NaN", [&] { regions->set_output_size({nan, 64}); }},
        {"output size infinity", [&] { regions->set_output_size({64, inf}); }},
    };
    // The cases share one region and are not reset in between, which works because none may change
    // it; a case that did would make the later ones fail too. The comparisons are exact, and since
    // a NaN is unequal to everything, a stored one fails them as well.
    for (const auto& [name, op] : cases) {
        SCOPED_TRACE(name);
        op();
        const State now = state();
        EXPECT_EQ(now.points, before.points);
        EXPECT_EQ(now.domain, before.domain);
        EXPECT_EQ(now.geo_scale, before.geo_scale);
        EXPECT_EQ(now.geo_rot, before.geo_rot);
        EXPECT_EQ(now.scale, before.scale);
        EXPECT_EQ(now.offset, before.offset);
        EXPECT_EQ(now.pivot, before.pivot);
        EXPECT_EQ(now.rotation, before.rotation);
        EXPECT_EQ(now.output, before.output);
    }
    // The getters could be right while the mesh had already taken a bad number, so the vertices
    // that would be drawn are checked too.
    for (const MeshVertex& v : regions->region(i)->mesh.vertices())
        ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.uv.x) && std::isfinite(v.uv.y));

    // Taken in, but made safe: an outline with a NaN point is empty, a stored scale or turn that is not
    // finite falls back to 1 and 0.
    const int bad = regions->add_region({{0, 0}, {nan, 4}, {4, 4}});
    EXPECT_TRUE(regions->get_points(bad).empty());
    EXPECT_EQ(regions->warp_domain(bad), (Rect2{0, 0, 64, 64}));
    // Usable totals go in first, so the 1 and 0 read afterwards must come from the second call and
    // not from values left in place.
    regions->restore_geo(i, 2.0f, 0.5f);
    regions->restore_geo(i, inf, nan);
    EXPECT_EQ(regions->get_geo_scale(i), 1.0f);
    EXPECT_EQ(regions->get_geo_rot(i), 0.0f);
}

// A saved warp is in the coordinates of the domain it was made in. Adopting maps that domain onto
// the region's bounds and takes the corners along in proportion; an empty saved domain is read as
// the whole output.
TEST_F(RegionGl, AdoptWarpDomainCarriesASavedWarpOntoThePresentBounds) {
    int i = square(20, 20, 20);
    WarpSurface* w = regions->get_warp(i);
    // A warp authored over the whole output, as a file without a saved domain gives it.
    w->set_domain({0, 0, 64, 64});
    w->set_corner(1, {60, 8});
    regions->adopt_warp_domain(i, {});
    EXPECT_EQ(regions->warp_domain(i), (Rect2{20, 20, 20, 20}));
    expect_near(w->corners()[0], {20, 20});
    // For a 64-pixel output and a 20-pixel square at (20, 20), the corner (60, 8) lands at (38.75,
    // 22.5), so the shape of the warp is kept while its size shrinks.
    expect_near(w->corners()[1], {20 + 60 * 20 / 64.0f, 20 + 8 * 20 / 64.0f});
    EXPECT_TRUE(regions->fit_warp_to_mask(i));
    EXPECT_TRUE(regions->warp_is_plain(i));
    int five = regions->add_region({{0, 0}, {10, 0}, {12, 6}, {5, 10}, {0, 6}});
    EXPECT_FALSE(regions->fit_warp_to_mask(five));
    int tri = regions->add_region({{0, 60}, {40, 60}, {20, 20}});
    // The triangle goes through the same parallelogram rule as fit_quad: the apex at (20, 20) is
    // the middle of a top side from (0, 20) to (40, 20). Five points give no quad, so that region
    // was refused above.
    ASSERT_TRUE(regions->fit_warp_to_mask(tri));
    expect_near(regions->get_warp(tri)->corners()[0], {0, 20});
    expect_near(regions->get_warp(tri)->corners()[2], {40, 60});
}

TEST_F(RegionGl, ContentSettersClampFitsAndRestoreAsTheRulesSay) {
    int i = square(8, 8, 32);
    // The setter limits both axes separately to the range 0.25 to 4. Restoring a saved state
    // further down skips this limit, so code that uses the scale has to cope with 0 too.
    regions->set_content_scale(i, {10, 0.1f});
    expect_near(regions->get_content_scale(i), {4, 0.25f});
    regions->set_content_fit(i, 9);
    EXPECT_EQ(regions->get_content_fit(i), ContentFit::FULL_FRAME);
    regions->set_content_fit(i, -2);
    EXPECT_EQ(regions->get_content_fit(i), ContentFit::MANUAL);
    // Fits 1, 2 and 3 place the content exactly as MANUAL; FULL_FRAME spans the whole output.
    auto uvs = [&] {
        // Reads the mesh directly after a setter, with no process call or frame in between, so the
        // setters must rebuild it themselves.
        std::vector<Vec2> out;
        for (const MeshVertex& v : regions->region(i)->mesh.vertices()) out.push_back(v.uv);
        return out;
    };
    regions->set_content_offset(i, {0.1f, 0.2f});
    regions->set_content_fit(i, 0);
    auto manual = uvs();
    for (int fit : {1, 2, 3}) {
        regions->set_content_fit(i, fit);
        EXPECT_EQ(uvs(), manual) << fit;
    }
    regions->set_content_fit(i, 4);
    EXPECT_NE(uvs(), manual);
    regions->reset_transform(i);
    expect_near(regions->region(i)->mesh.vertices().front().uv, {8 / 64.0f, 8 / 64.0f});
    EXPECT_EQ(regions->get_content_fit(i), ContentFit::FULL_FRAME);  // reset keeps the fit

    ContentState s{Vec2{10, 0}, std::nullopt, 0.5f, std::nullopt, std::nullopt};
    regions->restore_content_state(i, s);  // unclamped, missing keys take the creation defaults
    expect_near(regions->get_content_scale(i), {10, 0});
    // The fit was FULL_FRAME just before. It returns to MANUAL because a state that holds some
    // value replaces the whole content placement, while a state with no values at all changes
    // nothing.
    EXPECT_EQ(regions->get_content_fit(i), ContentFit::MANUAL);
    expect_near(regions->get_content_pivot(i), {0.5f, 0.5f});
    for (const MeshVertex& v : regions->region(i)->mesh.vertices())
        ASSERT_TRUE(std::isfinite(v.uv.x) && std::isfinite(v.uv.y));
    for (Vec2 p : regions->content_quad(i)) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    regions->restore_content_state(i, {});  // empty: nothing
    expect_near(regions->get_content_scale(i), {10, 0});
    regions->restore_content_state(i, regions->capture_content_state(square(0, 0, 4)));
    expect_near(regions->get_content_scale(i), {1, 1});
    // The captured state came from a 4-pixel square, yet the pivot lands in the centre of this
    // one: 8 + 32 * 0.5 = 24. Pivots are stored as fractions, so a state can move between regions
    // of different size.
    expect_near(regions->content_pivot_px(i), {24, 24});
}

// The limit counts regions that hold a decoder, not clips. A refusal emits the limit and leaves
// the region without a clip or list, and add_to_list passes the same gate, which is why two hits
// are counted in the end.
TEST_F(RegionGl, DecoderLimitRefusesTheSeventhClipOnly) {
    std::vector<int> hits;
    regions->decoder_limit_hit.connect([&](int limit) { hits.push_back(limit); });
    for (int k = 0; k < 7; ++k) square(static_cast<float>(k * 8), 0, 8);
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(regions->set_clip(k, "c" + std::to_string(k) + ".mp4"));
    EXPECT_EQ(regions->decoder_count(), 6);
    EXPECT_FALSE(regions->set_clip(6, "c6.mp4"));
    EXPECT_EQ(hits, std::vector<int>{6});
    EXPECT_EQ(regions->get_clip(6), "");
    EXPECT_EQ(regions->decoder_count(), 6);
    EXPECT_FALSE(regions->add_to_list(6, "c6.mp4"));
    EXPECT_TRUE(regions->get_clip_list(6).empty());
    // A region that has its decoder switches freely; its clip goes through the storage's playable path.
    EXPECT_TRUE(regions->set_clip(2, "other.mp4"));
    EXPECT_EQ(factory.states[2]->opened.back(), "/clips/other.mp4");
    EXPECT_EQ(hits.size(), 2u);
    // Freeing one makes room.
    regions->remove_region(0);
    EXPECT_FALSE(factory.states[0]->alive);
    // Removing region 0 moved the later ones down by one, so index 5 is the region refused earlier
    // as 6. The factory's lists do not shift: sources[3] below is still the one that was opened
    // for c3.mp4.
    EXPECT_TRUE(regions->set_clip(5, "c6.mp4"));
    EXPECT_EQ(regions->decoder_count(), 6);
    // A clip the storage cannot make playable is accepted, logged, and left transparent.
    LogCapture log;
    EXPECT_TRUE(regions->set_clip(1, "gone.mp4"));
    EXPECT_TRUE(log.contains("[regions] cannot open gone.mp4"));
    factory.sources[3]->fail("bad data");
    EXPECT_TRUE(log.contains("cannot open c3.mp4: bad data"));
}

// A clip set alone makes no list. The first add_to_list puts the playing clip in front of the new
// one and switches to the new one, so A followed by B gives a list of two at position 1.
TEST_F(RegionGl, ClipListsAddRemoveStepAndSet) {
    int i = square(0, 0, 10);
    auto list = [&] { return regions->get_clip_list(i); };
    using L = std::vector<std::string>;
    ASSERT_TRUE(regions->set_clip(i, "A"));
    EXPECT_TRUE(list().empty());
    ASSERT_TRUE(regions->add_to_list(i, "B"));
    EXPECT_EQ(list(), (L{"A", "B"}));
    EXPECT_EQ(regions->get_clip_pos(i), 1);
    EXPECT_EQ(regions->get_clip(i), "B");
    EXPECT_FALSE(regions->add_to_list(i, ""));

    struct Case {
        const char* name;
        int pos;
        std::string remove;
        L after;
        int after_pos;
        std::string playing;
    };
    const Case cases[] = {
        {"remove before the position", 2, "A", {"B", "C"}, 1, "C"},
        {"remove the one playing at the end", 2, "C", {"A", "B"}, 1, "B"},
        {"remove after the position", 0, "C", {"A", "B"}, 0, "A"},
        {"remove one not listed", 1, "Z", {"A", "B", "C"}, 1, "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from the same three entries. Removing an earlier entry lowers the
        // position so that C goes on playing, while removing the last entry, when it is playing,
        // falls back to the new last one.
        ASSERT_TRUE(regions->set_clip_list(i, {"A", "B", "C"}, c.pos));
        regions->remove_from_list(i, c.remove);
        EXPECT_EQ(list(), c.after);
        EXPECT_EQ(regions->get_clip_pos(i), c.after_pos);
        EXPECT_EQ(regions->get_clip(i), c.playing);
    }
    ASSERT_TRUE(regions->set_clip_list(i, {"A", "B", "C"}, 9));  // clamped
    EXPECT_EQ(regions->get_clip(i), "C");
    EXPECT_TRUE(regions->step_clip(i, 1));  // wraps
    EXPECT_EQ(regions->get_clip_pos(i), 0);
    EXPECT_EQ(regions->get_clip(i), "A");
    EXPECT_TRUE(regions->step_clip(i, -1));
    EXPECT_EQ(regions->get_clip(i), "C");
    EXPECT_FALSE(regions->set_clip_list(i, {}, 0));
    ASSERT_TRUE(regions->set_clip(i, "D"));  // outside the list: the list empties
    EXPECT_TRUE(list().empty());
    EXPECT_FALSE(regions->step_clip(i, 1));
    ASSERT_TRUE(regions->set_clip_list(i, {"D"}, 0));
    EXPECT_FALSE(regions->step_clip(i, 1));  // one entry
    regions->remove_from_list(i, "D");  // the only one: back to the deck
    EXPECT_EQ(regions->get_clip(i), "");
    EXPECT_EQ(regions->decoder_count(), 0);
    EXPECT_EQ(regions->region(i)->texture, deck);
}

// The outline and the warp are separate here: the corners of the picture move, but the L still
// decides which pixels are shown. Colours are sampled through surface_point, so the expected
// quadrant is chosen in the picture's own coordinates and not by screen position.
TEST_F(RegionGl, ConcaveOutlineCutsTheRegionsOwnWarpedPicture) {
    // An L: the notch at the bottom right is outside the outline.
    int i = regions->add_region({{8, 8}, {56, 8}, {56, 24}, {24, 24}, {24, 56}, {8, 56}});
    regions->get_warp(i)->set_corner(2, {44, 44});
    regions->get_warp(i)->set_corner(1, {60, 4});
    regions->rebuild_region(i);
    const WarpSurface& w = *regions->get_warp(i);
    Image im = render();
    EXPECT_EQ(at(im, w.surface_point(0.2f, 0.2f)), RED);
    EXPECT_EQ(at(im, w.surface_point(0.85f, 0.2f)), GREEN);
    EXPECT_EQ(at(im, w.surface_point(0.2f, 0.85f)), WHITE);
    EXPECT_EQ(at(im, {34, 34}), BLACK);  // under the warped picture, but in the notch
    EXPECT_EQ(at(im, {60, 60}), BLACK);
    EXPECT_EQ(at(im, {2, 30}), BLACK);
    // The checker shows the bare warp: 8 cells along the longer side of the domain.
    regions->set_checker(true);
    EXPECT_EQ(std::get<Vec2>(*regions->region(i)->material->uniform("cells")), (Vec2{8, 8}));
    im = render();
    // The top edge of the warp runs from x = 8 to x = 60, which makes a cell about 6.5 pixels wide
    // there. So x = 10 falls in the first column and x = 16 in the second, with both points in the
    // top row.
    EXPECT_EQ(px(im, 10, 10), WHITE);
    EXPECT_EQ(px(im, 16, 10), BLACK);
    regions->set_checker(false);
    EXPECT_EQ(regions->region(i)->material, nullptr);  // effect 0 is "Off"
}

// The lower region covers the whole output and shows the deck, so each sample tells which layer
// drew it. Following the deck pauses the clip and stops its viewport but keeps the source loaded,
// so switching back needs no second open.
TEST_F(RegionGl, OwnClipsDrawAboveEarlierRegionsAndFollowDeckSwitchesToTheDeckPicture) {
    int below = square(0, 0, 64);
    int tri = regions->add_region({{8, 40}, {56, 40}, {32, 8}});
    ASSERT_TRUE(regions->set_clip(tri, "own.mp4"));
    auto& st = *factory.states[0];
    EXPECT_TRUE(st.autoplay);
    factory.sources[0]->finish_load();
    EXPECT_TRUE(st.playing);
    Image im = render();
    EXPECT_EQ(px(im, 32, 30), 0xFF00FFFF);  // the own clip, inside the triangle
    EXPECT_EQ(px(im, 4, 4), RED);           // the deck, in the region below
    EXPECT_EQ(px(im, 60, 60), BLUE);
    EXPECT_GT(st.advanced_sec, 0.0);

    regions->set_follow_deck_all(true);
    EXPECT_FALSE(st.playing);
    EXPECT_FALSE(st.autoplay);
    EXPECT_EQ(regions->region(tri)->vp->update_mode(), UpdateMode::DISABLED);
    EXPECT_EQ(regions->get_clip(tri), "own.mp4");  // kept, loaded
    im = render();
    // The triangle's domain is 48 x 32 at (8, 8), so this pixel sits at (16 / 48, 22 / 32), in the
    // bottom-left quarter. The region below shows red at the same pixel, so white proves that the
    // triangle drew it.
    EXPECT_EQ(px(im, 24, 30), WHITE);  // bottom-left quadrant of the deck's picture on the triangle's domain
    auto other = Texture::solid(2, 2, 0, 255, 0, 255);
    regions->set_source(other);
    EXPECT_EQ(regions->region(tri)->texture, other);
    EXPECT_EQ(regions->region(below)->texture, other);

    regions->set_follow_deck_all(false);
    EXPECT_TRUE(st.playing);
    EXPECT_EQ(regions->region(tri)->vp->update_mode(), UpdateMode::ALWAYS);
    im = render();
    EXPECT_EQ(px(im, 32, 30), 0xFF00FFFF);
    EXPECT_EQ(px(im, 4, 4), GREEN);
    // A clip set while following waits paused.
    regions->set_follow_deck_all(true);
    ASSERT_TRUE(regions->set_clip(below, "b.mp4"));
    // This is the second source made, hence states[1], though its region has index 0. The region
    // keeps showing the deck's texture while the new clip waits.
    EXPECT_FALSE(factory.states[1]->autoplay);
    EXPECT_EQ(regions->region(below)->texture, other);
}

// Setting an effect makes a new material even when the index has not changed, whereas
// set_intensity writes into the material already in use. An index outside the table is kept and
// reported back, but draws as the plain picture.
TEST_F(RegionGl, EffectsGiveFreshMaterialsThatTakeOnlyIntensity) {
    int i = square(0, 0, 32);
    EXPECT_EQ(regions->region(i)->material, nullptr);
    regions->set_effect(i, 1);
    auto m = regions->region(i)->material;
    ASSERT_NE(m, nullptr);
    regions->set_intensity(0.3f);
    EXPECT_EQ(std::get<float>(*m->uniform("intensity")), 0.3f);
    regions->set_effect(i, 1);
    EXPECT_NE(regions->region(i)->material, m);  // renewed
    regions->set_effect(i, 42);                  // outside the table: stored, plain picture
    EXPECT_EQ(regions->get_effect(i), 42);
    EXPECT_EQ(regions->region(i)->material, nullptr);
    regions->set_intensity(0.5f);  // no material: nothing to set
    int wide = regions->add_region({{0, 0}, {100, 0}, {100, 40}, {0, 40}});
    regions->set_checker(true);
    // Eight cells along the 100-pixel side are 12.5 pixels wide, and 40 / 12.5 = 3.2 rounds to 3
    // cells down the shorter side.
    EXPECT_EQ(std::get<Vec2>(*regions->region(wide)->material->uniform("cells")), (Vec2{8, 3}));
    regions->clear();
    EXPECT_FALSE(regions->has_regions());
}

}  // namespace
}  // namespace vxr
