// The output warp on the GPU: a picture drawn through a projective quad and through a bent mesh.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/quad_warp.h"
#include "platform/gfx/material.h"
#include "tests/engine/quadrants_gl_fixture.h"

namespace vxr {
namespace {

using namespace test;

class WarpGl : public QuadrantsGlTest {};

TEST_F(WarpGl, PictureLandsInsideTheWarpedQuadAndTheRestStaysBlack) {
    RenderTarget output(gfx->graph(), "output", 64, 48);
    QuadWarp warp;
    warp.fill_rect({64, 48});
    warp.set_corner(0, {8, 4});
    warp.set_corner(1, {58, 10});
    warp.set_corner(2, {50, 44});
    warp.set_corner(3, {6, 40});
    warp.set_source(quadrants());
    output.set_draw([&] { warp.draw(gfx->canvas()); });
    gfx->graph().render_frame();
    Image im = read_back(output);
    EXPECT_EQ(at(im, warp.surface_point(0.25f, 0.25f)), RED);
    EXPECT_EQ(at(im, warp.surface_point(0.75f, 0.25f)), GREEN);
    EXPECT_EQ(at(im, warp.surface_point(0.75f, 0.75f)), BLUE);
    EXPECT_EQ(at(im, warp.surface_point(0.25f, 0.75f)), WHITE);
    for (Vec2 outside : {Vec2{1, 1}, Vec2{62, 2}, Vec2{62, 46}, Vec2{2, 46}, Vec2{30, 1}})
        EXPECT_EQ(at(im, outside), BLACK) << outside.x << "," << outside.y;
}

TEST_F(WarpGl, MaterialShadesInThePicturesUnitSquareAlsoThroughABentMesh) {
    RenderTarget output(gfx->graph(), "output", 64, 64);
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
    warp.set_control_point(4, warp.control_rest(4) + Vec2{-9, 7});
    output.set_draw([&] { warp.draw(gfx->canvas()); });
    gfx->graph().render_frame();
    Image im = read_back(output);
    for (Vec2 uv : {Vec2{0.5f, 0.5f}, Vec2{0.25f, 0.75f}, Vec2{0.8f, 0.3f}, Vec2{0.1f, 0.1f}}) {
        const std::uint8_t* p = im.pixel(static_cast<int>(warp.surface_point(uv.x, uv.y).x),
                                         static_cast<int>(warp.surface_point(uv.x, uv.y).y));
        EXPECT_NEAR(p[0], uv.x * 255, 10) << uv.x << "," << uv.y;
        EXPECT_NEAR(p[1], uv.y * 255, 10) << uv.x << "," << uv.y;
    }
    // The bent centre carries the picture's centre; the unbent rest point no longer does.
    Vec2 rest = warp.control_rest(4);
    const std::uint8_t* r = im.pixel(static_cast<int>(rest.x), static_cast<int>(rest.y));
    EXPECT_GT(std::abs(r[0] - 128) + std::abs(r[1] - 128), 30);
}

TEST_F(WarpGl, DrawingFramesDoesNotRebuildTheMesh) {
    RenderTarget output(gfx->graph(), "output", 16, 16);
    QuadWarp warp;
    warp.fill_rect({16, 16});
    warp.set_source(quadrants());
    output.set_draw([&] { warp.draw(gfx->canvas()); });
    std::uint64_t built = warp.rebuild_count();
    for (int i = 0; i < 3; ++i) gfx->graph().render_frame();
    EXPECT_EQ(warp.rebuild_count(), built);
    EXPECT_EQ(px(read_back(output), 3, 3), RED);
}

}  // namespace
}  // namespace vxr
