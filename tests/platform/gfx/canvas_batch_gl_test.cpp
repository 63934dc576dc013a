// One glyph atlas for every size of the font, and untextured items drawn from its white block: text of
// two sizes with rectangles and lines between them goes to the GPU as one draw call, with the same pixels
// as when each untextured item is drawn on its own.
#include <gtest/gtest.h>

#include "platform/gfx/font.h"
#include "tests/support/gl_fixture.h"

namespace vxr {
namespace {

using namespace test;

class CanvasBatchGl : public GlTest {};

TEST_F(CanvasBatchGl, TextOfSeveralSizesAndRectanglesShareOneBatchWithTheSamePixels) {
    auto face = FontFace::load(interface_font_path());
    ASSERT_NE(face, nullptr);
    Font small(face, 14), large(face, 22);
    large.set_outline_size(2);
    const Color amber = Color::rgba8(255, 191, 0), dim = Color::rgba8(90, 90, 90, 160);
    int calls = -1;
    auto scene = [&](bool alone) {
        RenderTarget rt(gfx->graph(), "batch", 160, 60);
        rt.set_draw([&] {
            Canvas& c = gfx->canvas();
            // Drawing a clear texture over the whole target in between starts a batch of its own that
            // every later item overlaps: every untextured item after it then comes from the white
            // texture, as before the atlas had a white block.
            auto separate = [&] {
                if (alone) c.draw_texture_rect(Texture::solid(1, 1, 255, 255, 255, 0), {0, 0, 160, 60});
            };
            c.draw_text(small, {4, 4}, "CLIP 12", COLOR_WHITE);
            separate();
            c.draw_rect({2.5f, 22.25f, 70, 9}, dim);
            separate();
            c.draw_text(large, {80, 2}, "AB", amber);
            separate();
            c.draw_line({4, 40}, {150, 55}, amber, 2.5f);
            separate();
            const std::vector<Vec2> tri = {{100, 30}, {150, 35}, {120, 58}};
            c.draw_polygon(tri, dim);
            c.draw_text(small, {4, 44}, "Ünïcode", amber);
            c.flush();
            if (!alone) calls = c.draw_calls();
        });
        gfx->graph().render_frame();
        return read_back(rt);
    };
    const Image batched = scene(false), alone = scene(true);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(small.atlas_pages(), 1);
    EXPECT_EQ(large.atlas_pages(), 1);  // the face's one page
    int off = 0;
    for (std::size_t i = 0; i < batched.rgba.size(); ++i) off += batched.rgba[i] != alone.rgba[i];
    EXPECT_EQ(off, 0);
}

TEST_F(CanvasBatchGl, ItemsApartFromLaterOnesJoinAnEarlierBatchAndOverlappingOnesKeepTheirOrder) {
    // Pictures of two textures with a translucent label over each, as a row of cells draws them; each
    // scene against itself drawn strictly in order (a clear item over the whole target after each item).
    auto red = Texture::solid(2, 2, 230, 40, 40, 255), blue = Texture::solid(2, 2, 40, 60, 230, 255);
    const Color label = Color::rgba8(255, 255, 255, 140);
    struct Case {
        const char* name;
        std::vector<Rect2> cells;  // cell k shows red when k is even
        int calls;
    };
    const Case cases[] = {
        {"a row: all pictures of a texture batch, labels batch", {{0, 0, 20, 20}, {24, 0, 20, 20}, {48, 0, 20, 20}, {72, 0, 20, 20}}, 4},
        {"touching cells keep their order", {{0, 0, 20, 20}, {20, 0, 20, 20}, {40, 0, 20, 20}}, 6},
        {"an overlapping picture stays above", {{0, 0, 30, 20}, {20, 4, 30, 20}, {40, 8, 30, 20}}, 6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        int calls = -1;
        auto scene = [&](bool in_order) {
            RenderTarget rt(gfx->graph(), "order", 100, 32);
            rt.set_draw([&] {
                Canvas& c = gfx->canvas();
                auto after = [&] {
                    if (in_order) c.draw_texture_rect(Texture::solid(1, 1, 0, 0, 0, 0), {0, 0, 100, 32});
                };
                for (std::size_t i = 0; i < k.cells.size(); ++i) {
                    const Rect2 r = k.cells[i];
                    c.draw_texture_rect(i % 2 == 0 ? red : blue, r);
                    after();
                    c.draw_rect({r.x + 2, r.y + 2, r.w - 4, 8}, label);
                    after();
                }
                c.flush();
                if (!in_order) calls = c.draw_calls();
            });
            gfx->graph().render_frame();
            return read_back(rt);
        };
        const Image batched = scene(false), in_order = scene(true);
        EXPECT_EQ(calls, k.calls);
        int off = 0;
        for (std::size_t i = 0; i < batched.rgba.size(); ++i) off += batched.rgba[i] != in_order.rgba[i];
        EXPECT_EQ(off, 0);
    }
}

TEST_F(CanvasBatchGl, AnOpaqueFillOfTheWholeTargetLeavesWhatTheShadedFillLeaves) {
    // Drawn in order with what comes before (covered) and after (on top), under a scale and a half
    // turn as a scaled or flipped interface draws it, and inside a clip rectangle as large as the target.
    const Color fill = Color::rgba8(3, 130, 251);
    for (int k = 0; k < 3; ++k) {
        auto scene = [&](bool as_polygon) {
            RenderTarget rt(gfx->graph(), "fill", 40, 24);
            rt.set_clip_enabled(true);
            rt.set_transparent_bg(true);
            rt.set_draw([&] {
                Canvas& c = gfx->canvas();
                c.draw_rect({2, 2, 10, 10}, Color::rgba8(255, 0, 0));
                if (k == 1) c.set_transform({0.5f, 0, 0, 0.5f, 0, 0});
                if (k == 2) c.set_transform(Transform2D::rotation_180(40, 24));
                const float s = k == 1 ? 2.0f : 1.0f;
                const std::vector<Vec2> all = {{0, 0}, {40 * s, 0}, {40 * s, 24 * s}, {0, 24 * s}};
                if (k == 2) c.push_clip_polygon(all);
                if (as_polygon) c.draw_polygon(all, fill);
                else c.draw_rect({0, 0, 40 * s, 24 * s}, fill);
                c.draw_rect({4 * s, 4 * s, 6 * s, 6 * s}, Color::rgba8(0, 255, 0, 128));
                if (k == 2) c.pop_clip();
            });
            gfx->graph().render_frame();
            return read_back(rt);
        };
        const Image cleared = scene(false), shaded = scene(true);
        int off = 0;
        for (std::size_t i = 0; i < cleared.rgba.size(); ++i) off += cleared.rgba[i] != shaded.rgba[i];
        EXPECT_EQ(off, 0) << k;
        EXPECT_EQ(px(cleared, 20, 20), 0x0382FBFFu) << k;
    }
}

}  // namespace
}  // namespace vxr
