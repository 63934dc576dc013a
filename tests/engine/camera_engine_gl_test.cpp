#include "engine/camera_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/camera/test_camera_feed.h"
#include "platform/gfx/read_back.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

using test::GlTest;

class CameraEngineGl : public GlTest {};

// A one-second clip of one flat colour, (200, 60, 30), in the pixel format given.
std::filesystem::path make_solid_clip(const test::TempDir& dir, const std::string& codec, const std::string& pix_fmt) {
    const auto path = dir / ("solid_" + pix_fmt + ".mkv");
    const std::string cmd = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i color=c=0xC83C1E:s=64x36:r=10:d=1 "
                            "-c:v " + codec + " -pix_fmt " + pix_fmt + " '" + path.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return path;
}

struct ClipCamera {
    MainQueue queue;
    FakeClock clock;
    TestCameraFeed* feed = nullptr;  // owned by the engine while it runs

    CameraFeedLister lister(const std::filesystem::path& clip) {
        return [this, clip] {
            CameraFeedEntry e;
            TestCameraFeed probe(queue, clock, clip);
            e.name = probe.name();
            e.formats = probe.formats();
            e.open = [this, clip](CameraPixels px, std::string&) -> std::unique_ptr<CameraFeed> {
                auto f = std::make_unique<TestCameraFeed>(queue, clock, clip, px);
                feed = f.get();
                return f;
            };
            return std::vector<CameraFeedEntry>{std::move(e)};
        };
    }
    // One frame of the app: the engine's step (the feed asks for its due frame), the feed's thread
    // catching up, the hand-over drained, the render.
    void frame(CameraEngine& engine, GfxDevice& gfx) {
        clock.advance_sec(0.1);
        engine.process(0.1);
        if (feed && engine.is_running()) feed->wait_idle();
        queue.drain();
        gfx.graph().render_frame();
    }
};

void expect_colour(const Image& im, int x, int y, int r, int g, int b, const char* what) {
    const std::uint8_t* p = im.pixel(x, y);
    EXPECT_NEAR(p[0], r, 6) << what << " at " << x << "," << y;
    EXPECT_NEAR(p[1], g, 6) << what;
    EXPECT_NEAR(p[2], b, 6) << what;
    EXPECT_EQ(p[3], 255) << what;
}

TEST_F(CameraEngineGl, ShowsTheClipsColourThroughBothPlaneForms) {
    test::TempDir dir;
    struct Case {
        const char* codec;
        const char* pix_fmt;
        bool yuv;  // judged from the format text
    };
    const Case cases[] = {{"ffv1", "yuv420p", true}, {"png", "rgb24", false}};
    for (const auto& c : cases) {
        ClipCamera cam;
        CameraEngine engine(*gfx, cam.lister(make_solid_clip(dir, c.codec, c.pix_fmt)));
        engine.set_size(32, 18);
        engine.start();
        ASSERT_TRUE(engine.is_running()) << c.pix_fmt;
        EXPECT_EQ(engine.fmt_is_yuv(), c.yuv) << c.pix_fmt;
        cam.frame(engine, *gfx);
        cam.frame(engine, *gfx);
        Image on_air = read_back(*engine.texture());
        ASSERT_EQ(on_air.width, 32);
        for (auto [x, y] : {std::pair{0, 0}, {16, 9}, {31, 17}}) expect_colour(on_air, x, y, 200, 60, 30, c.pix_fmt);

        // Off air: the picture is cleared away and the target stops drawing.
        engine.stop();
        int drawn = 0;
        engine.target().frame_drawn.connect([&] { ++drawn; });
        for (int i = 0; i < 3; ++i) cam.frame(engine, *gfx);
        EXPECT_EQ(drawn, 1) << c.pix_fmt;
        EXPECT_EQ(read_back(*engine.texture()).pixel(16, 9)[3], 0) << c.pix_fmt;
    }
}

}  // namespace
}  // namespace vxr
