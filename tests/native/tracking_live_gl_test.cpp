/*
 * Runs a tracker on a looping test camera under a fake clock and checks which camera pixels reach
 * a GL texture. A frame goes from the still file through the feed and the main queue into the
 * tracker; pumpPreview then draws it into the texture armed by setPreviewTexture. The second test
 * puts an engine and a camera source on top of such a tracker and reads the source's own output.
 * Expected colours come from the feed's latest RGBA picture, so the conversion from grey is not
 * worked out again here.
 */
#include "native/tracking_live.h"

#include <fstream>

#include <gtest/gtest.h>

#include "analysis/tracking/track_camera_source.h"
#include "platform/camera/test_camera_feed.h"
#include "platform/gfx/texture.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

class LiveTrackingGl : public test::GlTest {};

// A 640x480 grey camera picture in four quadrants (30, 90 on top; 160, 230 below), as a one-frame
// YUV4MPEG2 file the test feed loops.
std::filesystem::path write_quadrants(const test::TempDir& dir) {
    std::vector<char> luma(640 * 480);
    // Each quadrant has its own grey, so a flipped, mirrored or shifted copy shows a wrong value
    // at some corner: (400, 100) holds 90 and (100, 300) holds 160.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            luma[y * 640 + x] = static_cast<char>(y < 240 ? (x < 320 ? 30 : 90) : (x < 320 ? 160 : 230));
    const auto path = dir / "quadrants.y4m";
    std::ofstream out(path, std::ios::binary);
    out << "YUV4MPEG2 W640 H480 F10:1 Ip A1:1 Cmono\nFRAME\n";
    out.write(luma.data(), static_cast<std::streamsize>(luma.size()));
    return path;
}

// Members are built from top to bottom: dir must exist before still is written into it. They are
// destroyed in reverse, so live goes before the queue and clock it uses.
struct Rig {
    test::TempDir dir;
    FakeClock clock;
    MainQueue queue;
    TestCameraFeed* feed = nullptr;
    std::filesystem::path still = write_quadrants(dir);
    LiveTracking live{queue, clock, [this](const std::string&, std::string&) {
                          auto f = std::make_unique<TestCameraFeed>(queue, clock, still);
                          feed = f.get();
                          return std::unique_ptr<CameraFeed>(std::move(f));
                      }};
    // The 100 ms step is one period of the 10 fps file. The feed must be idle before the drain, or
    // its picture might not be queued yet.
    void frame() {
        clock.advance_usec(100'000);
        live.process(0.1);
        if (feed) feed->wait_idle();
        queue.drain();
    }
    std::uint32_t camera_px(int x, int y) const {
        const std::uint8_t* p = feed->latest()->rgba.pixel(x, y);
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    }
};

TEST_F(LiveTrackingGl, LatchesEachNewCameraFrameIntoTheArmedTexture) {
    Rig r;
    ASSERT_EQ(r.live.start("camera", "rear"), "ok");
    r.frame();
    ASSERT_TRUE(r.live.is_running());
    auto tex = Texture::solid(1280, 720, 255, 0, 255, 255);
    ASSERT_TRUE(tex);
    EXPECT_EQ(std::get<bool>(r.live.pumpPreview()), false);  // nothing armed
    EXPECT_EQ(std::get<bool>(r.live.setPreviewTexture(0, 1280, 720)), false);
    EXPECT_EQ(std::get<bool>(r.live.setPreviewTexture(tex->gl_handle(), 0, 720)), false);
    ASSERT_EQ(std::get<bool>(r.live.setPreviewTexture(tex->gl_handle(), 1280, 720)), true);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(r.live.getPreviewTransform()));  // no frame latched yet

    EXPECT_EQ(std::get<bool>(r.live.pumpPreview()), true);
    EXPECT_EQ(std::get<bool>(r.live.pumpPreview()), false);  // the same frame again
    // The frame at its own size in the top-left corner, the rest untouched.
    Image im = read_back(*tex);
    // One point in each quadrant, 10 px from the frame's outer edges and far from the seams at 320
    // and 240.
    const std::pair<int, int> corners[] = {{10, 10}, {630, 10}, {10, 470}, {630, 470}};
    for (auto [x, y] : corners)
        EXPECT_EQ(px(im, x, y), r.camera_px(x, y)) << x << "," << y;
    EXPECT_EQ(px(im, 700, 10), 0xFF00FFFFu);
    EXPECT_EQ(px(im, 10, 500), 0xFF00FFFFu);
    // The matrix is column-major: u becomes 0.5u (640 of 1280) and v becomes h - h*v, so v = 0
    // gives 0.667 and v = 1 gives 0, a vertical flip.
    const float h = 480.0f / 720.0f;
    EXPECT_EQ(std::get<std::vector<float>>(r.live.getPreviewTransform()),
              (std::vector<float>{0.5f, 0, 0, 0, 0, -h, 0, 0, 0, 0, 1, 0, 0, h, 0, 1}));
    r.frame();
    EXPECT_EQ(std::get<bool>(r.live.pumpPreview()), true);

    // A texture smaller than the frame gets it scaled down to fit, aspect kept.
    auto small = Texture::solid(400, 200, 255, 0, 255, 255);
    ASSERT_TRUE(r.live.setPreviewTexture(small->gl_handle(), 400, 200) == NativeAnswer(true));
    EXPECT_EQ(std::get<bool>(r.live.pumpPreview()), true);  // a new texture latches the current frame
    im = read_back(*small);
    // The scale is 200 / 480 = 0.4167, so (5, 5) comes from about (12, 12) and (260, 145) from
    // about (624, 348): the same quadrants as the camera points.
    EXPECT_EQ(px(im, 5, 5), r.camera_px(20, 20));
    EXPECT_EQ(px(im, 260, 145), r.camera_px(620, 460));
    EXPECT_EQ(px(im, 300, 5), 0xFF00FFFFu);  // 266 wide
    const std::vector<float> m = std::get<std::vector<float>>(r.live.getPreviewTransform());
    EXPECT_FLOAT_EQ(m[0], 266.0f / 400.0f);
    EXPECT_FLOAT_EQ(m[5], -1.0f);

    r.live.clearPreviewTexture();
    r.frame();
    EXPECT_EQ(std::get<bool>(r.live.pumpPreview()), false);
    r.live.stop();
    r.queue.drain();
}

// The deck's camera picture comes through the armed texture, not the small RGBA preview.
TEST_F(LiveTrackingGl, TheTrackingCameraSourceDrawsTheLatchedFrames) {
    Rig r;
    TrackingEngine engine(&r.live, r.clock);
    ASSERT_EQ(engine.start("rear", TRACKING_MODE_CAMERA), "");
    r.frame();
    engine.process(0.1);
    ASSERT_TRUE(engine.is_running());
    TrackCameraSource cam(*gfx, r.clock, 32, 24);
    cam.engine = &engine;
    cam.start();
    ASSERT_TRUE(cam.is_armed());
    cam.process(0.1);
    EXPECT_TRUE(cam.picture_visible());
    gfx->graph().render_frame();
    Image im = read_back(*cam.texture());
    // 32x24 is the camera picture at 1/20, so (4, 4) stands for (80, 80).
    EXPECT_EQ(px(im, 4, 4), r.camera_px(80, 80));
    EXPECT_EQ(px(im, 28, 4), r.camera_px(560, 80));
    EXPECT_EQ(px(im, 4, 20), r.camera_px(80, 400));
    EXPECT_EQ(px(im, 28, 20), r.camera_px(560, 400));
    EXPECT_TRUE(cam.is_armed());  // still on the texture path
    cam.stop();
    engine.stop();
    r.queue.drain();
}

}  // namespace
}  // namespace vxr
