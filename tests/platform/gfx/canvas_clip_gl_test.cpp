// The canvas's cheaper clips keep the picture: a rectangle clipped through the scissor shows exactly the
// pixels the stencil shows for the same outline, a polygon's stencil is cleared over its own triangles so
// the next clip starts clean, and a bounds hint never cuts what lies inside its rectangle.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/gl_fixture.h"

namespace vxr {
namespace {

using namespace test;

class CanvasClipGl : public GlTest {
protected:
    Image render(int w, int h, const std::function<void(Canvas&)>& draw) {
        RenderTarget rt(gfx->graph(), "clip", w, h);
        rt.set_clip_enabled(true);
        rt.set_draw([&] { draw(gfx->canvas()); });
        gfx->graph().render_frame();
        return read_back(rt);
    }
    static int differing(const Image& a, const Image& b) {
        int n = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                if (px(a, x, y) != px(b, x, y)) ++n;
        return n;
    }
};

TEST_F(CanvasClipGl, RectangleClipsShowTheSamePixelsAsTheStencilDoes) {
    // Edges on whole pixels, between them, and exactly on pixel centres; under a scale, a shift and a
    // half turn, as a scaled or flipped interface draws them.
    const struct {
        Rect2 r;
        Transform2D t;
    } cases[] = {
        {{4, 3, 20, 10}, {}},
        {{4.25f, 3.75f, 19.4f, 9.9f}, {}},
        {{4.5f, 3.5f, 20.0f, 10.0f}, {}},
        {{0.5f, 0.5f, 7.0f, 5.0f}, {}},
        {{4, 3, 20, 10}, {0.667f, 0, 0, 0.667f, 1.3f, 2.1f}},
        {{4.5f, 3.5f, 11, 7}, Transform2D::rotation_180(32, 20)},
        {{-5, -5, 50, 50}, {}},  // past the target
    };
    for (const auto& c : cases) {
        const Rect2 r = c.r;
        auto scene = [&](bool as_stencil) {
            return render(32, 20, [&](Canvas& cv) {
                cv.set_transform(c.t);
                // Five points with one on an edge's middle is the same outline, but not a rectangle of
                // four: it goes through the stencil.
                const std::vector<Vec2> four = {{r.x, r.y}, {r.right(), r.y}, {r.right(), r.bottom()}, {r.x, r.bottom()}};
                const std::vector<Vec2> five = {{r.x, r.y}, {r.x + r.w / 2, r.y}, {r.right(), r.y}, {r.right(), r.bottom()},
                                                {r.x, r.bottom()}};
                if (as_stencil) cv.push_clip_polygon(five);
                else cv.push_clip_polygon(four);
                EXPECT_EQ(cv.clip_depth(), 1);
                cv.draw_rect({-10, -10, 60, 60}, COLOR_WHITE);
                // A polygon nested inside intersects with either.
                const std::vector<Vec2> tri = {{0, 0}, {30, 0}, {0, 20}};
                cv.push_clip_polygon(tri);
                cv.draw_rect({-10, -10, 60, 60}, Color::rgba8(255, 0, 0));
                cv.pop_clip();
                cv.pop_clip();
                cv.set_transform({});
                cv.draw_rect({30, 18, 2, 2}, Color::rgba8(0, 0, 255));  // after the pops: unclipped
            });
        };
        Image scissor = scene(false), stencil = scene(true);
        EXPECT_EQ(differing(scissor, stencil), 0) << r.x << "," << r.y << " " << r.w << "x" << r.h;
        EXPECT_EQ(px(scissor, 31, 19), BLUE);
    }
}

TEST_F(CanvasClipGl, EachPolygonClipStartsCleanAfterTheOneBeforeIsPopped) {
    // Three overlapping regions one after another, as the region compositor draws them: each shows inside
    // its own outline only, whatever the earlier ones left in the stencil.
    const std::vector<std::vector<Vec2>> outlines = {
        {{2, 2}, {20, 2}, {11, 18}}, {{8, 4}, {28, 6}, {26, 18}, {10, 16}}, {{0, 10}, {30, 10}, {15, 19}}};
    const Color colours[] = {Color::rgba8(255, 0, 0), Color::rgba8(0, 255, 0), Color::rgba8(0, 0, 255)};
    Image together = render(32, 20, [&](Canvas& cv) {
        for (size_t k = 0; k < outlines.size(); ++k) {
            cv.push_clip_polygon(outlines[k]);
            cv.draw_rect({0, 0, 32, 20}, colours[k]);
            cv.pop_clip();
        }
    });
    // The same picture drawn as plain polygons, no clips at all.
    Image plain = render(32, 20, [&](Canvas& cv) {
        for (size_t k = 0; k < outlines.size(); ++k) cv.draw_polygon(outlines[k], colours[k]);
    });
    EXPECT_EQ(differing(together, plain), 0);
}

TEST_F(CanvasClipGl, BoundsHintKeepsEverythingInsideItsRectangle) {
    const std::vector<Vec2> outline = {{3.4f, 2.6f}, {27.5f, 4.5f}, {20.2f, 17.7f}, {5.5f, 15.5f}};
    auto scene = [&](bool hinted) {
        return render(32, 20, [&](Canvas& cv) {
            Rect2 b{3.4f, 2.6f, 24.1f, 15.1f};
            if (hinted) cv.push_bounds(b);
            cv.push_clip_polygon(outline);
            cv.draw_rect({0, 0, 32, 20}, COLOR_WHITE);
            cv.pop_clip();
            if (hinted) cv.pop_bounds();
            cv.draw_rect({0, 0, 2, 2}, Color::rgba8(255, 0, 0));
        });
    };
    Image hinted = scene(true), bare = scene(false);
    EXPECT_EQ(differing(hinted, bare), 0);
    EXPECT_EQ(px(hinted, 0, 0), RED);
}

}  // namespace
}  // namespace vxr
