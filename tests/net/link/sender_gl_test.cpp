// The link's GPU ends: the stream target draws and reads back the source, the debug counter lands in
// the picture, and a received picture goes back into a texture in place.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/link/net_sender.h"
#include "net/link/net_source.h"
#include "platform/gfx/font.h"
#include "tests/support/gl_fixture.h"

namespace vxr {
namespace {

struct LinkGl : test::GlTest {};

TEST_F(LinkGl, StreamTargetStretchesTheSourceAndStampsTheCounter) {
    auto red = Texture::solid(4, 4, 255, 0, 0, 255);
    GlStreamTarget target(gfx->graph(), gfx->canvas());
    target.set_source({red, {}});
    target.set_size(64, 36);
    EXPECT_TRUE(target.read_back().empty());  // nothing drawn yet
    target.set_updating(true);
    gfx->graph().render_frame();
    Image im = target.read_back();
    ASSERT_EQ(im.width, 64);
    ASSERT_EQ(im.height, 36);
    EXPECT_EQ(px(im, 0, 0), test::RED);
    // A square 4x4 source in a 64x36 target would leave bars at the sides if its shape were kept,
    // so red in both opposite corners shows a stretch.
    EXPECT_EQ(px(im, 63, 35), test::RED);
    EXPECT_GT(target.gl_name(), 0u);

    std::string error;
    auto face = FontFace::load(VXR_SOURCE_DIR "/fonts/DejaVuSansMono.ttf", &error);
    ASSERT_TRUE(face) << error;
    Font font(face, 48);
    font.set_outline_size(10);
    font.set_outline_color(COLOR_BLACK);
    GlStreamTarget stamped(gfx->graph(), gfx->canvas(), &font);
    stamped.set_source({red, {}});
    stamped.set_size(320, 180);
    stamped.set_updating(true);
    stamped.set_overlay_text("1234\nseq 5");
    gfx->graph().render_frame();
    Image st = stamped.read_back();
    int white = 0, black = 0;
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 200; ++x) {
            // Exact matches count, each adding 0 or 1, so blended glyph edges fall into neither
            // sum.
            white += px(st, x, y) == test::WHITE;
            black += px(st, x, y) == test::BLACK;
        }
    EXPECT_GT(white, 50);  // the text
    EXPECT_GT(black, 50);  // its outline
    // The corner farthest from the text keeps the source's red, so the stamp covers part of the
    // picture and doesn't replace it.
    EXPECT_EQ(px(st, 319, 179), test::RED);

    stamped.set_updating(false);
    // The count is read after updating is switched off, so the next frame is the one under test.
    auto drawn = stamped.render_target().frames_drawn();
    gfx->graph().render_frame();
    EXPECT_EQ(stamped.render_target().frames_drawn(), drawn);  // idle: not redrawn
}

TEST_F(LinkGl, SenderReadsTheGpuPictureAndTheReceiverUploadsIt) {
    FakeClock clock;
    auto blue = Texture::solid(8, 8, 0, 0, 255, 255);
    GlStreamTarget target(gfx->graph(), gfx->canvas());
    NetSender tx(clock, target, nullptr);
    tx.set_source({blue, {}});
    NetSource rx(clock, nullptr);
    rx.set_bind_address("127.0.0.1");
    // Port 0 lets the system pick a free port, and `local_port()` has it once the socket is bound,
    // so the receiver must listen before the sender starts.
    ASSERT_EQ(rx.listen(0), NetError::OK);
    ASSERT_TRUE(tx.start("127.0.0.1", rx.local_port(), 0, 30));
    Texture shown;
    for (int i = 0; i < 5000 && rx.image_serial() == 0; ++i) {
        gfx->graph().render_frame();
        // Slightly more than one interval at 30 fps, so rounding can't leave a pass just short of
        // a due frame. The picture needs several passes to arrive, hence the loop with a short
        // sleep.
        tx.process(1.0 / 30.0 + 1e-6);
        rx.process(0);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_GT(rx.image_serial(), 0u);
    ASSERT_TRUE(upload_link_picture(shown, rx.image()));
    EXPECT_EQ(shown.width(), STREAM_WIDTH);
    Image back = read_back(shown);
    const std::uint8_t* p = back.pixel(320, 180);
    // JPEG is lossy, so blue is checked by bounds and not by equality.
    EXPECT_LT(p[0], 10);
    EXPECT_GT(p[2], 240);

    // Same size again: updated in place, the GL object kept.
    GLuint name = shown.gl_handle();
    // A colour other than the first picture's shows that the pixels changed while the GL name
    // stayed.
    Image green = Image::blank(STREAM_WIDTH, STREAM_HEIGHT, 0, 255, 0);
    ASSERT_TRUE(upload_link_picture(shown, green));
    EXPECT_EQ(shown.gl_handle(), name);
    EXPECT_EQ(px(read_back(shown), 5, 5), test::GREEN);
    EXPECT_FALSE(upload_link_picture(shown, Image{}));
}

TEST_F(LinkGl, DesktopExternalTextureFollowsTheReportedSize) {
    GlLinkTexture tex(H264_WIDTH, H264_HEIGHT);
    EXPECT_GT(tex.gl_name(), 0u);
    EXPECT_EQ(px(read_back(*tex.texture()), 0, 0), test::BLACK);
    // The resize must reach the GL texture as well as the reported size, since a 160x90 picture is
    // then uploaded into it.
    tex.resize(160, 90);
    EXPECT_EQ(tex.width(), 160);
    EXPECT_EQ(tex.texture()->height(), 90);
    Image pic = Image::blank(160, 90, 255, 0, 0);
    ASSERT_TRUE(upload_link_picture(*tex.texture(), pic));
    EXPECT_EQ(px(read_back(*tex.texture()), 80, 45), test::RED);
}

}  // namespace
}  // namespace vxr
