// Render targets drawn by the GL backend: update modes, clear, resize, producer order, read-back.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gfx/gl.h"
#include "platform/gfx/read_back.h"
#include "platform/os/log.h"
#include "tests/support/gl_fixture.h"

namespace vxr {
namespace {

using namespace test;

// Runs real frames on the GL backend and reads the pixels back to check what a target holds. A
// test sets up a target and its draw callback, calls render_frame() on the fixture's graph, then
// inspects the picture through read_back() or AsyncReadBack. The callbacks capture locals by
// reference and run only inside render_frame(), so a change to a local between frames shows in the
// next frame that draws. Positions count from the top left, and the expected colours are packed as
// 0xRRGGBBAA.
class RenderTargetGl : public GlTest {};

TEST_F(RenderTargetGl, EachUpdateModeDrawsWhenItShould) {
    struct Case {
        UpdateMode mode;
        // Unused when `allocated` is false: a target that never drew has no texture to read, so
        // the zeros in the DISABLED row are not compared.
        std::uint32_t after_first, after_second;  // pixel after frame 1 (red drawn) and 2 (green drawn)
        bool allocated;
    };
    const Case cases[] = {
        {UpdateMode::ALWAYS, RED, GREEN, true},
        {UpdateMode::ONCE, RED, RED, true},
        {UpdateMode::DISABLED, 0, 0, false},
    };
    for (const Case& c : cases) {
        // Lives for one case only, so the graph holds a single target whenever a frame runs.
        RenderTarget rt(gfx->graph(), "rt", 8, 8);
        rt.set_update_mode(c.mode);
        Color colour = Color::rgba8(255, 0, 0);
        rt.set_draw([&] { gfx->canvas().draw_rect({0, 0, 8, 8}, colour); });
        gfx->graph().render_frame();
        EXPECT_EQ(rt.texture()->valid(), c.allocated);
        if (c.allocated) {
            EXPECT_EQ(px(read_back(rt), 4, 4), c.after_first);
        }
        // The draw callback sees this through its reference, without a new set_draw(). ALWAYS
        // therefore turns green, while ONCE stays red because its callback is not run again.
        colour = Color::rgba8(0, 255, 0);
        gfx->graph().render_frame();
        if (c.allocated) {
            EXPECT_EQ(px(read_back(rt), 4, 4), c.after_second);
        }
    }
}

TEST_F(RenderTargetGl, ReadBackRowsTopFirstAndUploadsKeepTheirOrientation) {
    RenderTarget rt(gfx->graph(), "rt", 16, 8);
    // A CPU picture: top row red, bottom row blue, left column green on the rows between.
    Image pic = Image::blank(4, 4, 0, 0, 0, 255);
    for (int x = 0; x < 4; ++x) {
        pic.pixel(x, 0)[0] = 255;
        pic.pixel(x, 3)[2] = 255;
    }
    pic.pixel(0, 1)[1] = pic.pixel(0, 2)[1] = 255;
    auto tex = std::make_shared<Texture>();
    ASSERT_TRUE(tex->upload_image(pic, false));
    // The 4x4 picture is drawn at 8x8, so each texel covers 2x2 pixels. Smoothing would blend
    // neighbours and spoil the exact colours.
    tex->set_filter(TextureFilter::NEAREST);
    rt.set_draw([&] {
        gfx->canvas().draw_rect({0, 0, 8, 2}, Color::rgba8(255, 255, 255));  // a bar at the top-left
        gfx->canvas().draw_texture_rect(tex, {8, 0, 8, 8});
    });
    gfx->graph().render_frame();
    Image out = read_back(rt);
    ASSERT_EQ(out.width, 16);
    ASSERT_EQ(out.height, 8);
    EXPECT_EQ(px(out, 0, 0), WHITE);
    EXPECT_EQ(px(out, 7, 1), WHITE);
    EXPECT_EQ(px(out, 0, 2), BLACK);
    EXPECT_EQ(px(out, 0, 7), BLACK);
    EXPECT_EQ(px(out, 12, 0), RED);
    EXPECT_EQ(px(out, 12, 7), BLUE);
    // Pixel (8, 3) falls on texel (0, 1), in the green left column; (15, 3) falls on texel (3, 1),
    // which kept the black base.
    EXPECT_EQ(px(out, 8, 3), GREEN);
    EXPECT_EQ(px(out, 15, 3), BLACK);
}

TEST_F(RenderTargetGl, ClearColourTransparencyAndResizeKeepTheTextureObject) {
    RenderTarget rt(gfx->graph(), "rt", 4, 4);
    // No draw callback is set yet, so the frame consists of the clear alone.
    gfx->graph().render_frame();
    EXPECT_EQ(px(read_back(rt), 1, 1), BLACK);  // the default clear
    rt.set_clear_color(Color::rgba8(0, 0, 255));
    gfx->graph().render_frame();
    EXPECT_EQ(px(read_back(rt), 1, 1), BLUE);
    rt.set_transparent_bg(true);
    rt.set_draw([&] { gfx->canvas().draw_rect({0, 0, 2, 4}, Color::rgba8(255, 0, 0, 128)); });
    gfx->graph().render_frame();
    Image im = read_back(rt);
    EXPECT_EQ(px(im, 3, 1), CLEAR);
    // 255 * 128 / 255 = 128; multiplying by alpha twice would give about 64.
    EXPECT_EQ(im.pixel(0, 1)[0], 128);  // straight colour times alpha over transparent black
    EXPECT_EQ(im.pixel(0, 1)[3], 128);

    // Kept only to compare addresses: a consumer that holds the texture must still hold the right
    // one after a resize, with the new size showing through it.
    const Texture* object = rt.texture().get();
    rt.set_size(32, 16);
    gfx->graph().render_frame();
    EXPECT_EQ(rt.texture().get(), object);
    EXPECT_EQ(read_back(rt).width, 32);
    EXPECT_EQ(rt.texture()->height(), 16);
}

TEST_F(RenderTargetGl, ConsumerSeesItsProducersPictureOfTheSameFrame) {
    // Created consumer first, so only the dependency puts the producer ahead.
    RenderTarget consumer(gfx->graph(), "consumer", 8, 8);
    RenderTarget producer(gfx->graph(), "producer", 8, 8);
    consumer.add_dependency(&producer);
    producer.set_draw([&] { gfx->canvas().draw_rect({0, 0, 8, 8}, Color::rgba8(0, 255, 0)); });
    consumer.set_draw([&] { gfx->canvas().draw_texture_rect(producer.texture(), {0, 0, 8, 8}); });
    // One frame only: with the order wrong, the consumer would sample a producer that had not
    // drawn yet, and a second frame would hide that.
    gfx->graph().render_frame();
    EXPECT_EQ(px(read_back(consumer), 4, 4), GREEN);
}

TEST_F(RenderTargetGl, ATargetDrawingItsOwnTextureGetsBlack) {
    RenderTarget rt(gfx->graph(), "rt", 8, 8);
    rt.set_clear_color(Color::rgba8(255, 0, 0));
    rt.set_draw([&] { gfx->canvas().draw_texture_rect(rt.texture(), {0, 0, 4, 8}); });
    LogCapture log;
    gfx->graph().render_frame();
    gfx->graph().render_frame();
    Image im = read_back(rt);
    EXPECT_EQ(px(im, 1, 1), BLACK);
    EXPECT_EQ(px(im, 6, 1), RED);
    EXPECT_TRUE(log.contains("its own texture"));
}

TEST_F(RenderTargetGl, ATargetTooLargeToAllocateIsNotDrawnUntilResized) {
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    // One texel wider than the driver's own limit, so the allocation is refused whatever the
    // machine allows.
    RenderTarget rt(gfx->graph(), "huge", max_size + 1, 4);
    rt.set_update_mode(UpdateMode::ONCE);
    int drawn = 0;
    rt.frame_drawn.connect([&] { ++drawn; });
    rt.set_draw([&] { gfx->canvas().draw_rect({0, 0, 4, 4}, Color::rgba8(255, 0, 0)); });
    LogCapture log;
    gfx->graph().render_frame();
    gfx->graph().render_frame();
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(rt.frames_drawn(), 0u);
    // A frame that could not be drawn does not use up ONCE, which is why the resize below is
    // enough to get the picture without setting the mode again.
    EXPECT_EQ(rt.update_mode(), UpdateMode::ONCE);
    EXPECT_FALSE(rt.texture()->valid());
    const std::string logged = log.text();
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 2) << logged;  // the refusal and the miss, once
    EXPECT_TRUE(log.contains("render target huge could not be drawn"));

    rt.set_size(4, 4);
    gfx->graph().render_frame();
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(rt.update_mode(), UpdateMode::DISABLED);
    EXPECT_EQ(px(read_back(rt), 1, 1), RED);
}

TEST_F(RenderTargetGl, SmallFormatsUploadAndUpdateInPlace) {
    RenderTarget rt(gfx->graph(), "rt", 4, 1);
    auto r8 = std::make_shared<Texture>();
    const std::uint8_t luma[4] = {0, 64, 128, 255};
    ASSERT_TRUE(r8->allocate(4, 1, TextureFormat::R8, luma));
    // Target and texture are both 4x1, so with nearest sampling each pixel shows exactly one luma
    // byte.
    r8->set_filter(TextureFilter::NEAREST);
    rt.set_draw([&] { gfx->canvas().draw_texture_rect(r8, {0, 0, 4, 1}); });
    gfx->graph().render_frame();
    Image im = read_back(rt);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(im.pixel(x, 0)[0], luma[x]) << x;
    EXPECT_EQ(im.pixel(2, 0)[1], 0);  // R8 samples as (r, 0, 0, 1)

    const std::uint8_t patch[2] = {200, 10};
    // Writes texels 1 and 2 only. The next call starts at texel 3 and would need a texel 4, one
    // past the width.
    EXPECT_TRUE(r8->update(1, 0, 2, 1, patch));
    LogCapture log;
    EXPECT_FALSE(r8->update(3, 0, 2, 1, patch));  // would run past the edge
    EXPECT_TRUE(log.contains("refused"));
    gfx->graph().render_frame();
    im = read_back(rt);
    EXPECT_EQ(im.pixel(1, 0)[0], 200);
    EXPECT_EQ(im.pixel(2, 0)[0], 10);
    // Still the original 255: had the refused update written the part that fits, this would be
    // 200.
    EXPECT_EQ(im.pixel(3, 0)[0], 255);
}

TEST_F(RenderTargetGl, LoadedImagesGetMipmapsAndOversizedOnesAreHalved) {
    Image big = Image::blank(64, 32, 10, 200, 30, 255);
    auto tex = std::make_shared<Texture>();
    // The limit of 16 takes two halvings: 64x32, 32x16, 16x8.
    ASSERT_TRUE(tex->upload_image(big, true, 16));
    EXPECT_EQ(tex->width(), 16);
    EXPECT_EQ(tex->height(), 8);
    EXPECT_TRUE(tex->has_mipmaps());
    RenderTarget rt(gfx->graph(), "rt", 2, 2);  // minified 8x: samples the small levels
    rt.set_draw([&] { gfx->canvas().draw_texture_rect(tex, {0, 0, 2, 2}); });
    gfx->graph().render_frame();
    // The source is one flat colour, and averaging leaves it unchanged at every level: 10, 200, 30
    // is 0A C8 1E. A level left unfilled would show as another colour.
    EXPECT_EQ(px(read_back(rt), 1, 1), 0x0AC81EFFu);
}

// The read-back through a pixel buffer gives what the synchronous one gives, rows top first, after later
// frames have drawn over the target (the copy was queued behind the frame that drew it); the buffer serves
// a target of another size next; what cannot be read gives nothing.
TEST_F(RenderTargetGl, TheAsynchronousReadBackGivesTheSynchronousPictureOfItsFrame) {
    // Declared outside the loop so that one object serves both sizes; at 4 bytes a pixel the
    // second picture needs 40 * 9 * 4 = 1440 bytes, where the first needed 468.
    AsyncReadBack async;
    for (int w : {13, 40}) {
        SCOPED_TRACE(w);
        RenderTarget rt(gfx->graph(), "rt", w, 9);
        rt.set_draw([&] {
            gfx->canvas().draw_rect({0, 0, static_cast<float>(w), 9}, Color::rgba8(0, 0, 255));
            gfx->canvas().draw_rect({2, 1, 5, 3}, Color::rgba8(255, 0, 0));  // near the top left
        });
        gfx->graph().render_frame();
        const Image direct = read_back(rt);
        ASSERT_TRUE(async.start(*rt.texture()));
        EXPECT_TRUE(async.pending());
        // Repaints the target green after the copy was started. A take() that read the texture
        // late would return green instead of the blue and red picture.
        rt.set_draw([&] { gfx->canvas().draw_rect({0, 0, static_cast<float>(w), 9}, Color::rgba8(0, 255, 0)); });
        gfx->graph().render_frame();
        gfx->graph().render_frame();
        const Image later = async.take();
        EXPECT_FALSE(async.pending());
        ASSERT_EQ(later.width, w);
        ASSERT_EQ(later.height, 9);
        EXPECT_TRUE(later.rgba == direct.rgba);
        // Inside the red rectangle, which spans columns 2 to 6 and rows 1 to 3. Upside down, row 2
        // would be row 6 and blue.
        EXPECT_EQ(px(later, 3, 2), RED);
    }
    EXPECT_TRUE(async.take().empty()) << "nothing started";
    auto grey = std::make_shared<Texture>();
    std::vector<std::uint8_t> r8(16, 7);
    ASSERT_TRUE(grey->allocate(4, 4, TextureFormat::R8, r8.data()));
    LogCapture log;
    // The texture is valid but single-channel, and this read-back refuses it. A refused start must
    // leave nothing pending.
    EXPECT_FALSE(async.start(*grey));
    EXPECT_FALSE(async.pending());
}

}  // namespace
}  // namespace vxr
