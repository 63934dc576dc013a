// The canvas on GL: clip polygons, fit modes, shapes, meshes, batching, text.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfx/font.h"
#include "platform/gfx/mesh.h"
#include "platform/os/log.h"
#include "tests/support/gl_fixture.h"

namespace vxr {
namespace {

using namespace test;

class CanvasGl : public GlTest {
protected:
    // Renders `draw` into a w x h target (black, clipping on) and reads it back.
    Image render(int w, int h, const std::function<void(Canvas&)>& draw) {
        RenderTarget rt(gfx->graph(), "canvas", w, h);
        rt.set_clip_enabled(true);
        rt.set_draw([&] { draw(gfx->canvas()); });
        gfx->graph().render_frame();
        return read_back(rt);
    }
};

TEST_F(CanvasGl, ClipPolygonsConcaveAndSelfCrossingEvenOdd) {
    // A U shape (concave): the notch between the arms stays unclipped-out.
    const std::vector<Vec2> u_shape = {{0, 0}, {10, 0}, {10, 20}, {20, 20}, {20, 0}, {30, 0}, {30, 30}, {0, 30}};
    // A five-pointed star drawn in one stroke: under even-odd its centre pentagon is outside.
    std::vector<Vec2> star;
    for (int i = 0; i < 5; ++i) {
        float a = -1.5707963f + static_cast<float>(i) * 2.5132741f;
        star.push_back({50 + 20 * std::cos(a), 15 + 20 * std::sin(a)});
    }
    Image im = render(80, 40, [&](Canvas& c) {
        c.push_clip_polygon(u_shape);
        c.draw_rect({0, 0, 80, 40}, COLOR_WHITE);
        c.pop_clip();
        c.push_clip_polygon(star);
        c.draw_rect({0, 0, 80, 40}, Color::rgba8(255, 0, 0));
        c.pop_clip();
        c.draw_rect({70, 30, 10, 10}, Color::rgba8(0, 0, 255));  // after the pops: unclipped
    });
    EXPECT_EQ(px(im, 5, 5), WHITE);    // left arm
    EXPECT_EQ(px(im, 25, 5), WHITE);   // right arm
    EXPECT_EQ(px(im, 15, 5), BLACK);   // the notch
    EXPECT_EQ(px(im, 15, 25), WHITE);  // the base
    EXPECT_EQ(px(im, 50, 15), BLACK);  // the star's centre: covered twice
    EXPECT_EQ(px(im, 50, 2), RED);  // the top point
    EXPECT_EQ(px(im, 75, 35), BLUE);
    EXPECT_EQ(px(im, 75, 5), BLACK);
}

TEST_F(CanvasGl, NestedClipsIntersectAndClipsNeedAStencil) {
    Image im = render(40, 20, [&](Canvas& c) {
        const std::vector<Vec2> left = {{0, 0}, {25, 0}, {25, 20}, {0, 20}};
        const std::vector<Vec2> right = {{15, 0}, {40, 0}, {40, 20}, {15, 20}};
        c.push_clip_polygon(left);
        c.push_clip_polygon(right);
        EXPECT_EQ(c.clip_depth(), 2);
        c.draw_rect({0, 0, 40, 20}, COLOR_WHITE);
        c.pop_clip();
        c.draw_rect({0, 0, 40, 4}, Color::rgba8(255, 0, 0));
        c.pop_clip();
    });
    EXPECT_EQ(px(im, 20, 10), WHITE);
    EXPECT_EQ(px(im, 10, 10), BLACK);
    EXPECT_EQ(px(im, 30, 10), BLACK);
    EXPECT_EQ(px(im, 10, 2), RED);
    EXPECT_EQ(px(im, 30, 2), BLACK);

    RenderTarget plain(gfx->graph(), "plain", 8, 8);  // no depth-stencil
    plain.set_draw([&] {
        const std::vector<Vec2> tri = {{0, 0}, {1, 0}, {0, 1}};
        gfx->canvas().push_clip_polygon(tri);
        gfx->canvas().draw_rect({0, 0, 8, 8}, COLOR_WHITE);
        gfx->canvas().pop_clip();
    });
    LogCapture log;
    gfx->graph().render_frame();
    EXPECT_EQ(px(read_back(plain), 6, 6), WHITE);
    EXPECT_TRUE(log.contains("without clipping enabled"));
}

TEST_F(CanvasGl, CoverCropsAndContainLetterboxes) {
    // 4x1 texture: red, green, green, blue. Into a square, COVER shows only the greens.
    auto tex = std::make_shared<Texture>();
    const std::uint8_t row[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    ASSERT_TRUE(tex->allocate(4, 1, TextureFormat::RGBA8, row));
    tex->set_filter(TextureFilter::NEAREST);
    Image cover = render(16, 16, [&](Canvas& c) { c.draw_texture_rect(tex, {0, 0, 16, 16}, FitMode::COVER); });
    for (int x : {0, 8, 15}) EXPECT_EQ(px(cover, x, 8), GREEN) << x;
    Image contain = render(16, 16, [&](Canvas& c) { c.draw_texture_rect(tex, {0, 0, 16, 16}, FitMode::CONTAIN); });
    EXPECT_EQ(px(contain, 0, 8), RED);
    EXPECT_EQ(px(contain, 15, 8), BLUE);
    EXPECT_EQ(px(contain, 8, 2), BLACK);  // the bars
    EXPECT_EQ(px(contain, 8, 13), BLACK);
    Image faded = render(4, 4, [&](Canvas& c) {
        c.draw_texture_rect(Texture::solid(1, 1, 255, 255, 255, 255), {0, 0, 4, 4}, FitMode::STRETCH,
                            Color{0, 1, 0, 0.5f});
    });
    EXPECT_EQ(px(faded, 2, 2), 0x008000FFu);  // modulate colour and alpha over black
}

TEST_F(CanvasGl, LinesPolygonsAndMeshes) {
    Mesh2D mesh;
    mesh.set_grid(3, 3, {40, 0, 20, 20});
    mesh.vertices()[4].position = {60, 20};  // pull the centre to a corner: the mesh folds
    const std::vector<Vec2> l_shape = {{0, 20}, {20, 20}, {20, 30}, {10, 30}, {10, 40}, {0, 40}};
    Image im = render(64, 40, [&](Canvas& c) {
        c.draw_line({0, 2.5f}, {30, 2.5f}, COLOR_WHITE, 1.0f);
        const std::vector<Vec2> corner = {{2, 8}, {20, 8}, {20, 16}};
        c.draw_polyline(corner, Color::rgba8(255, 0, 0), 2.0f);
        c.draw_polygon(l_shape, Color::rgba8(0, 255, 0));
        c.draw_mesh(mesh, Texture::solid(1, 1, 0, 0, 255, 255));
    });
    EXPECT_EQ(px(im, 15, 2), WHITE);
    EXPECT_EQ(px(im, 15, 3), BLACK);
    EXPECT_EQ(px(im, 10, 8), RED);
    EXPECT_EQ(px(im, 20, 8), RED);  // the joint is filled
    EXPECT_EQ(px(im, 20, 14), RED);
    EXPECT_EQ(px(im, 5, 35), GREEN);
    EXPECT_EQ(px(im, 15, 35), BLACK);  // the L's missing corner: ear clipping, not a fan
    EXPECT_EQ(px(im, 45, 5), BLUE);
}

TEST_F(CanvasGl, ItemsSharingATextureBatchIntoOneDrawCall) {
    int calls = 0;
    auto tex = Texture::solid(2, 2, 255, 255, 255, 255);
    render(64, 64, [&](Canvas& c) {
        for (int i = 0; i < 50; ++i) c.draw_rect({float(i), 0, 1, 1}, COLOR_WHITE);
        for (int i = 0; i < 50; ++i) c.draw_texture_rect(tex, {float(i), 10, 1, 1});
        c.flush();
        calls = c.draw_calls();
    });
    EXPECT_EQ(calls, 2);
}

TEST_F(CanvasGl, TextDrawsInsideItsMeasuredBoxWithSpacingAndOutline) {
    std::string error;
    auto face = FontFace::load(VXR_SOURCE_DIR "/fonts/DejaVuSansMono.ttf", &error);
    ASSERT_TRUE(face) << error;
    Font font(face, 20);
    float adv = font.text_width("M");
    ASSERT_GT(adv, 8);
    EXPECT_EQ(font.text_width("MMM"), 3 * adv);
    EXPECT_EQ(font.text_width("\xC3\xA9\xC3\xA9"), 2 * adv);  // code points, not bytes
    font.set_glyph_spacing(-1);
    EXPECT_EQ(font.text_width("MMM"), 3 * (adv - 1));
    EXPECT_EQ(font.text_size("MM\nM").y, 2 * font.line_height());
    font.set_glyph_spacing(0);

    const Vec2 at{10, 6};
    Image im = render(80, 40, [&](Canvas& c) { c.draw_text(font, at, "HI", Color::rgba8(0, 255, 0)); });
    int inside = 0, outside = 0;
    float right = at.x + font.text_width("HI");
    for (int y = 0; y < im.height; ++y) {
        for (int x = 0; x < im.width; ++x) {
            bool lit = im.pixel(x, y)[1] > 0;
            bool in_box = x >= at.x && x < right && y >= at.y && y < at.y + font.line_height();
            (in_box ? inside : outside) += lit;
        }
    }
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);
    // H's left stem is solid at mid-height, its counter is not.
    int mid = static_cast<int>(at.y + font.ascent() - 6);
    EXPECT_EQ(px(im, static_cast<int>(at.x) + 2, mid), GREEN);

    font.set_outline_size(2);
    font.set_outline_color(Color::rgba8(255, 0, 0));
    Image outlined = render(80, 40, [&](Canvas& c) { c.draw_text(font, at, "HI", Color::rgba8(0, 255, 0)); });
    int red_ring = 0;
    for (int x = 0; x < 80; ++x) red_ring += px(outlined, x, mid) == RED;
    EXPECT_GT(red_ring, 2);                                    // the outline shows around the strokes
    EXPECT_EQ(px(outlined, static_cast<int>(at.x) + 2, mid), GREEN);  // and the glyph stays on top
}

}  // namespace
}  // namespace vxr
