// The output warp on the GPU: a picture drawn through a projective quad and through a bent mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/quad_warp.h"
#include "platform/gfx/material.h"
#include "tests/engine/quadrants_gl_fixture.h"

namespace vxr {
namespace {

using namespace test;

// Expected colours rest on the picture from quadrants(): red top left, green top right, blue
// bottom right, white bottom left.
class WarpGl : public QuadrantsGlTest {};

TEST_F(WarpGl, PictureLandsInsideTheWarpedQuadAndTheRestStaysBlack) {
    RenderTarget output(gfx->graph(), "output", 64, 48);
    QuadWarp warp;
    warp.fill_rect({64, 48});
    // Corners are numbered clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3
    // bottom left. No two edges stay parallel here, so the warp has to be projective.
    warp.set_corner(0, {8, 4});
    warp.set_corner(1, {58, 10});
    warp.set_corner(2, {50, 44});
    warp.set_corner(3, {6, 40});
    warp.set_source(quadrants());
    // Nothing is drawn yet: the lambda runs inside render_frame() and sees the warp as it stands
    // then.
    output.set_draw([&] { warp.draw(gfx->canvas()); });
    gfx->graph().render_frame();
    Image im = read_back(output);
    // surface_point() turns a position in the picture's unit square into output pixels, so each
    // check follows the centre of one quadrant to wherever the corners carried it.
    EXPECT_EQ(at(im, warp.surface_point(0.25f, 0.25f)), RED);
    EXPECT_EQ(at(im, warp.surface_point(0.75f, 0.25f)), GREEN);
    EXPECT_EQ(at(im, warp.surface_point(0.75f, 0.75f)), BLUE);
    EXPECT_EQ(at(im, warp.surface_point(0.25f, 0.75f)), WHITE);
    // Each point lies just beyond an edge. The top edge runs from (8, 4) to (58, 10), so at x = 30
    // it is at y = 4 + 6 * 22 / 50 = 6.64, and (30, 1) is above it.
    for (Vec2 outside : {Vec2{1, 1}, Vec2{62, 2}, Vec2{62, 46}, Vec2{2, 46}, Vec2{30, 1}})
        EXPECT_EQ(at(im, outside), BLACK) << outside.x << "," << outside.y;
}

TEST_F(WarpGl, MaterialShadesInThePicturesUnitSquareAlsoThroughABentMesh) {
    RenderTarget output(gfx->graph(), "output", 64, 64);
    // The probe paints its own UV into red and green, so a pixel read back tells which part of the
    // picture landed there.
    auto probe = std::make_shared<Material>(
        gfx->shaders().build("uv_probe", "void main() { COLOR = vec4(UV, 0.0, 1.0); }\n"));
    ASSERT_NE(probe->shader(), nullptr);
    QuadWarp warp;
    warp.fill_rect({64, 64});
    warp.set_corner(1, {60, 8});
    warp.set_corner(2, {52, 56});
    warp.set_source(quadrants());
    warp.set_material(probe);
    warp.set_mesh_mode(true);
    // The offset is added to the rest position, which already follows the moved corners, so the
    // bend is exactly (-9, 7) pixels.
    warp.set_control_point(4, warp.control_rest(4) + Vec2{-9, 7});
    output.set_draw([&] { warp.draw(gfx->canvas()); });
    gfx->graph().render_frame();
    Image im = read_back(output);
    for (Vec2 uv : {Vec2{0.5f, 0.5f}, Vec2{0.25f, 0.75f}, Vec2{0.8f, 0.3f}, Vec2{0.1f, 0.1f}}) {
        const std::uint8_t* p = im.pixel(static_cast<int>(warp.surface_point(uv.x, uv.y).x),
                                         static_cast<int>(warp.surface_point(uv.x, uv.y).y));
        // The cast to int drops the fraction of a pixel, and one pixel across a quad 52 to 64 wide
        // is worth 4 to 5 colour steps; the tolerance of 10 covers that.
        EXPECT_NEAR(p[0], uv.x * 255, 10) << uv.x << "," << uv.y;
        EXPECT_NEAR(p[1], uv.y * 255, 10) << uv.x << "," << uv.y;
    }
    // The bent centre carries the picture's centre; the unbent rest point no longer does.
    Vec2 rest = warp.control_rest(4);
    const std::uint8_t* r = im.pixel(static_cast<int>(rest.x), static_cast<int>(rest.y));
    // Unbent, this pixel would read about 128 in both channels (0.5 * 255 = 127.5); the two
    // deviations are summed, so a shift along either axis counts.
    EXPECT_GT(std::abs(r[0] - 128) + std::abs(r[1] - 128), 30);
}

TEST_F(WarpGl, DrawingFramesDoesNotRebuildTheMesh) {
    RenderTarget output(gfx->graph(), "output", 16, 16);
    QuadWarp warp;
    warp.fill_rect({16, 16});
    warp.set_source(quadrants());
    output.set_draw([&] { warp.draw(gfx->canvas()); });
    // Read before the first frame, so a rebuild put off until the first draw would be caught too.
    std::uint64_t built = warp.rebuild_count();
    for (int i = 0; i < 3; ++i) gfx->graph().render_frame();
    EXPECT_EQ(warp.rebuild_count(), built);
    EXPECT_EQ(px(read_back(output), 3, 3), RED);
}

// The unwarped warp draws as one quad; it must give the mesh's pixels exactly, also through a material (here
// one that paints its UV, so any rounding apart shows) and at the output's full size. Anything else keeps
// drawing the mesh.
TEST_F(WarpGl, TheUntouchedWarpDrawsAsOneQuadWithTheMeshsPixels) {
    // Blue magnifies differences in UV.x 37 times: an error of 0.0002 moves red by 0.05 of a step
    // but blue by nearly 2.
    auto probe = std::make_shared<Material>(
        gfx->shaders().build("uv_probe", "void main() { COLOR = vec4(UV, fract(UV.x * 37.0), 1.0); }\n"));
    ASSERT_NE(probe->shader(), nullptr);
    struct Case {
        const char* what;
        Vec2 size;
        std::function<void(QuadWarp&)> shape;
        bool quad;
    };
    // `quad` says whether identity_rect() must hold a value. Untouched corners are not enough, as
    // 1920x810 shows, nor is a shape with the full outline: the mirrored case covers the same area
    // with left and right swapped.
    const Case cases[] = {
        {"untouched", {48, 72}, [](QuadWarp&) {}, true},
        {"untouched, full size", {1920, 1080}, [](QuadWarp&) {}, true},
        {"untouched, another size", {960, 528}, [](QuadWarp&) {}, true},
        {"untouched, vertices between pixels", {1917, 811}, [](QuadWarp&) {}, false},
        {"untouched, a negotiated size", {1920, 810}, [](QuadWarp&) {}, false},
        {"mesh mode, nothing moved", {48, 48}, [](QuadWarp& w) { w.set_mesh_mode(true); }, true},
        {"inset", {64, 48}, [](QuadWarp& w) { w.set_corner(0, {6, 5}); w.set_corner(1, {50, 5});
                                              w.set_corner(2, {50, 40}); w.set_corner(3, {6, 40}); }, false},
        {"mesh mode, a point moved", {64, 48},
         [](QuadWarp& w) { w.set_mesh_mode(true); w.set_control_point(4, w.control_rest(4) + Vec2{3, 2}); }, false},
        {"one corner out", {64, 48}, [](QuadWarp& w) { w.set_corner(2, {60, 44}); }, false},
        {"mirrored", {64, 48}, [](QuadWarp& w) { w.set_corner(0, {64, 0}); w.set_corner(1, {0, 0});
                                                 w.set_corner(2, {0, 48}); w.set_corner(3, {64, 48}); }, false},
    };
    for (const Case& c : cases) {
        for (bool with_material : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (with_material ? ", through a material" : ""));
            QuadWarp warp;
            warp.fill_rect(c.size);
            // Runs after fill_rect(), because the shapes move corners and control points away from
            // the filled rectangle.
            c.shape(warp);
            warp.set_source(quadrants());
            if (with_material) warp.set_material(probe);
            EXPECT_EQ(warp.identity_rect().has_value(), c.quad);
            const int w = static_cast<int>(c.size.x), h = static_cast<int>(c.size.y);
            RenderTarget fast(gfx->graph(), "fast", w, h);
            RenderTarget mesh(gfx->graph(), "mesh", w, h);
            fast.set_draw([&] { warp.draw(gfx->canvas()); });
            // The reference picture bypasses warp.draw() and draws the mesh directly, with the
            // same source and material, in the same frame.
            mesh.set_draw([&] {
                gfx->canvas().draw_mesh(*warp.mesh(), warp.source(), COLOR_WHITE, warp.material().get());
            });
            gfx->graph().render_frame();
            // Compared byte for byte with no tolerance, also in the cases where no quad is
            // expected.
            EXPECT_TRUE(read_back(fast).rgba == read_back(mesh).rgba);
        }
    }
}

// The flip's material shades only while it is active; inactive, the picture is drawn plainly.
TEST_F(WarpGl, AnInactiveMaterialLeavesThePicturePlain) {
    auto green = std::make_shared<Material>(
        gfx->shaders().build("all_green", "void main() { COLOR = vec4(0.0, 1.0, 0.0, 1.0); }\n"));
    RenderTarget output(gfx->graph(), "output", 16, 16);
    QuadWarp warp;
    warp.fill_rect({16, 16});
    warp.set_source(quadrants());
    warp.set_material(green);
    output.set_draw([&] { warp.draw(gfx->canvas()); });
    gfx->graph().render_frame();
    EXPECT_EQ(px(read_back(output), 3, 3), GREEN);
    // The material stays set and only its flag changes; the next frame picks that up without a new
    // draw callback. Pixel (3, 3) lies in the red quadrant, so green there can only come from the
    // material.
    warp.set_material_active(false);
    gfx->graph().render_frame();
    EXPECT_EQ(px(read_back(output), 3, 3), RED);
}

}  // namespace
}  // namespace vxr
