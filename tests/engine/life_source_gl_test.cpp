// The Life picture on the GPU: 64 x 64, one pixel per cell, rows top first as the LED panel reads them,
// and drawn only after a generation.
#include <gtest/gtest.h>

#include "engine/life_source.h"
#include "platform/scene/clock.h"
#include "tests/support/gl_fixture.h"

namespace vxr {
namespace {

using namespace test;

class LifeGl : public GlTest {};

TEST_F(LifeGl, ReadBackIsOnePixelPerCellTopRowFirstAndDrawsOnlyOnChange) {
    FakeClock clock;
    LifeSource life(gfx.get(), clock, 5);
    ASSERT_NE(life.get_viewport_source(), nullptr);
    EXPECT_EQ(life.get_viewport_source()->width(), 64);
    life.select_rule(0, false);
    std::vector<std::uint8_t> cells(64 * 64, 0);
    for (auto [x, y] : {std::pair{1, 0}, {2, 0}, {1, 1}, {2, 1}, {40, 62}, {41, 62}, {40, 63}, {41, 63}})
        cells[static_cast<size_t>(y) * 64 + x] = 1;  // two blocks: top-left, bottom
    ASSERT_TRUE(life.load_cells(cells));
    gfx->graph().render_frame();
    Image im = life.read_pixels();
    ASSERT_EQ(im.width, 64);
    ASSERT_EQ(im.height, 64);
    const std::uint32_t live = 0xE6F2FFFF;  // ice
    EXPECT_EQ(px(im, 1, 0), live);
    EXPECT_EQ(px(im, 2, 1), live);
    EXPECT_EQ(px(im, 3, 0), BLACK);
    EXPECT_EQ(px(im, 1, 63), BLACK);
    EXPECT_EQ(px(im, 40, 63), live);
    EXPECT_EQ(px(im, 39, 62), BLACK);

    RenderTarget& rt = *life.get_viewport_source();
    int drawn = 0;
    rt.frame_drawn.connect([&] { ++drawn; });
    gfx->graph().render_frame();
    gfx->graph().render_frame();
    EXPECT_EQ(drawn, 0);  // no generation, no drawing
    life.set_running(true);
    life.process(0.1);  // one generation
    gfx->graph().render_frame();
    gfx->graph().render_frame();
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(px(life.read_pixels(), 1, 0), live);  // blocks are still lifes
}

}  // namespace
}  // namespace vxr
