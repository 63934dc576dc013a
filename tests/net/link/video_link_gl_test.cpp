// The video-link stand-in's GL ends: a texture read by its GL name, received pictures put into the link
// textures (and nowhere else), and the stand-in built by its factory feeding the link sender from the GPU
// and the receiver's texture on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "net/link/net_sender.h"
#include "net/link/net_source.h"
#include "net/link/video_link_gl.h"
#include "platform/os/log.h"
#include "tests/support/gl_fixture.h"

namespace vxr {
namespace {

// No two pixels alike along a row or a column, so a flip, a shift or a wrong row stride shows.
Image pattern(int w, int h) {
    Image im = Image::blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = im.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(x * 6);
            p[1] = static_cast<std::uint8_t>(y * 11);
            p[2] = static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF);
            p[3] = 255;
        }
    return im;
}

struct VideoLinkGl : test::GlTest {};

TEST_F(VideoLinkGl, ATextureReadByNameIsThePictureInIt) {
    // An odd width, so a row that is not a multiple of four bytes would show a packing fault.
    Image pic = pattern(37, 21);
    Texture uploaded;
    ASSERT_TRUE(uploaded.allocate(37, 21, TextureFormat::RGBA8, pic.rgba.data()));
    Image back = read_back_texture_name(uploaded.gl_handle(), 37, 21);
    ASSERT_EQ(back.width, 37);
    ASSERT_EQ(back.height, 21);
    EXPECT_EQ(back.rgba, pic.rgba);

    // Drawn by the render graph, as the link sender's stream target is.
    GlStreamTarget target(gfx->graph(), gfx->canvas());
    target.set_source({Texture::solid(4, 4, 255, 0, 0, 255), {}});
    target.set_size(64, 36);
    target.set_updating(true);
    gfx->graph().render_frame();
    Image drawn = read_back_texture_name(target.gl_name(), 64, 36);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.rgba, target.read_back().rgba);
    EXPECT_EQ(px(drawn, 63, 35), test::RED);

    // Nothing to read: no name, a name that is no texture, a deleted one, a size that cannot be.
    GLuint gone = 0;
    {
        Texture t;
        ASSERT_TRUE(t.allocate(4, 4, TextureFormat::RGBA8));
        gone = t.gl_handle();
    }
    for (auto [name, w, h] : {std::tuple<unsigned, int, int>{0u, 37, 21}, {987654u, 37, 21}, {gone, 4, 4},
                              {uploaded.gl_handle(), 0, 21}, {uploaded.gl_handle(), 37, -1},
                              {uploaded.gl_handle(), 1 << 30, 21}})
        EXPECT_TRUE(read_back_texture_name(name, w, h).empty()) << name << " " << w << "x" << h;
}

TEST_F(VideoLinkGl, PicturesGoOnlyIntoTheLinkTexturesThatAreStillThere) {
    LogCapture log;
    GlLinkTextures textures;
    std::unique_ptr<ExternalTexture> tex = textures.make(H264_WIDTH, H264_HEIGHT);
    ASSERT_GT(tex->gl_name(), 0u);
    const unsigned name = tex->gl_name();

    Image pic = pattern(160, 90);
    ASSERT_TRUE(textures.upload(name, pic));  // a new size: re-made under the same name
    EXPECT_EQ(tex->gl_name(), name);
    EXPECT_EQ(tex->width(), 160);
    EXPECT_EQ(read_back_texture_name(name, 160, 90).rgba, pic.rgba);
    Image next = pattern(160, 90);
    next.pixel(0, 0)[0] = 200;
    ASSERT_TRUE(textures.upload(name, next));  // same size: in place
    EXPECT_EQ(read_back_texture_name(name, 160, 90).rgba, next.rgba);
    EXPECT_FALSE(textures.upload(name, Image{}));

    // A name this factory did not make is never written to, and the refusal is said once.
    Texture other;
    Image green = Image::blank(160, 90, 0, 255, 0);
    ASSERT_TRUE(other.allocate(160, 90, TextureFormat::RGBA8, green.rgba.data()));
    EXPECT_FALSE(textures.upload(other.gl_handle(), pic));
    EXPECT_FALSE(textures.upload(other.gl_handle(), pic));
    EXPECT_EQ(read_back(other).rgba, green.rgba);
    const std::string said = log.text();
    EXPECT_EQ(said.find("no link texture"), said.rfind("no link texture"));
    EXPECT_NE(said.find("no link texture"), std::string::npos);

    // Once the receiver lets its texture go, a texture that gets the freed name is not its heir.
    tex.reset();
    Texture heir;
    ASSERT_TRUE(heir.allocate(160, 90, TextureFormat::RGBA8, green.rgba.data()));
    EXPECT_FALSE(textures.upload(name, pic));
    EXPECT_EQ(read_back(heir).rgba, green.rgba);
}

// H.264 over loopback TCP between two stand-ins from the factory: the sender's picture leaves from its
// GPU texture and arrives in the receiver's link texture.
TEST_F(VideoLinkGl, TheFactoryStandInSendsFromTheGpuAndReceivesIntoTheTexture) {
    SystemClock clock;
    MainQueue queue;
    VideoLinkDesktopOptions loopback;
    loopback.bind_ip = "127.0.0.1";
    DesktopVideoLink tx_link = make_desktop_video_link(clock, queue, loopback);
    DesktopVideoLink rx_link = make_desktop_video_link(clock, queue, loopback);
    {
        GlStreamTarget target(gfx->graph(), gfx->canvas());
        NetSender tx(clock, target, tx_link.component());
        tx.set_source({Texture::solid(8, 8, 0, 0, 255, 255), {}});
        NetSource rx(clock, rx_link.component(), rx_link.texture_factory());
        rx.set_codec("h264");
        ASSERT_EQ(rx.listen(0), NetError::OK);
        const int port = rx_link.desktop()->receive_port(RECEIVE_SLOT_TCP);
        ASSERT_GT(port, 0);
        ASSERT_TRUE(tx.start("127.0.0.1", port, 0, 30, 0.75, "h264", "tcp"));
        EXPECT_TRUE(tx.gpu_feed_running());

        auto blue_arrived = [&] {
            LinkPicture p = rx.get_texture();
            if (!p.external || p.gl_name == 0 || p.width != H264_SIZE_W) return false;
            Image im = read_back_texture_name(p.gl_name, p.width, p.height);
            if (im.empty()) return false;
            const std::uint8_t* c = im.pixel(p.width / 2, p.height / 2);
            return c[0] < 30 && c[1] < 30 && c[2] > 200;  // H.264 is lossy: near blue
        };
        bool arrived = false;
        auto t0 = std::chrono::steady_clock::now();
        while (!arrived && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20)) {
            gfx->graph().render_frame();
            tx.process(1.0 / 30.0 + 1e-6);
            tx_link.process(1.0 / 30.0 + 1e-6);
            queue.drain();
            rx.process(1.0 / 30.0);
            arrived = blue_arrived();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(arrived);
        EXPECT_GE(link_count(tx_link.component()->get_send_stats().value(), "frames_sent"), 1);
        tx.stop();
        rx.stop();
    }
    queue.drain();
}

}  // namespace
}  // namespace vxr
