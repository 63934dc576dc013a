// The packaged demo clips (scripts/make-demo-clips) play through the player: each loads with its
// figures, shows a picture that is not black, and moves.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/storage.h"
#include "platform/media/video_player.h"
#include "tests/support/clip_fixtures.h"
#include "tests/support/gl_fixture.h"

namespace fs = std::filesystem;

namespace vxr {
namespace {

class DemoClipsTest : public test::GlTest {};

TEST_F(DemoClipsTest, EveryDemoClipAndTheSplashPlay) {
    const fs::path dir = fs::path(VXR_SOURCE_DIR) / "demo_clips";
    std::vector<std::string> names = Storage::DEMO_CLIPS;
    names.push_back(Storage::SPLASH_CLIP);
    // One missing clip skips the whole test, before any player is made.
    for (const auto& n : names)
        if (!fs::exists(dir / n)) GTEST_SKIP() << "no demo clips: run scripts/make-demo-clips";

    MainQueue queue;
    FakeClock clock;
    RenderTarget target(gfx->graph(), "demo", 160, 90);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        VideoPlayerOptions options;
        options.name = "demo";
        options.decode_threads = 2;
        options.verbose = false;
        // A new player for each clip, destroyed at the end of the pass and so before the target,
        // clock and queue it was given.
        VideoPlayer player(queue, clock, options);
        player.place_in(target, gfx->canvas(), gfx->shaders());
        player.open((dir / name).string());
        // Waiting for failure as well ends the wait early on a bad clip; the next check then
        // reports it.
        ASSERT_TRUE(test::pump_until(queue, [&] { return player.is_open() || player.is_failed(); }, {&player}));
        ASSERT_TRUE(player.is_open());
        EXPECT_EQ(player.video_width(), 1280);
        EXPECT_EQ(player.video_height(), 720);
        EXPECT_NEAR(player.fps(), 30.0, 1e-6);
        EXPECT_EQ(player.frame_count(), 120);
        std::vector<Image> pictures;
        for (int i = 0; i < 20; ++i) {
            // Drawing only after the due frame is decoded makes the result depend on the fake
            // clock, not on the machine's speed.
            ASSERT_TRUE(test::pump_until(queue, [&] { return player.decoded_to_now(); }, {&player}));
            gfx->graph().render_frame();
            if (i == 0 || i == 19) pictures.push_back(read_back(target));
            // The step truncates to 33,333 us, so after 19 steps the clock is about 6 us short of
            // 19/30 s; frame 19 is still expected then.
            clock.advance_usec(1'000'000 / 30);
        }
        EXPECT_EQ(player.shown_frame(), 19);
        long lit = 0, moved = 0;
        for (std::size_t i = 0; i < pictures[1].rgba.size(); i += 4) {
            // The comparison is evaluated before +=, so each pixel adds 0 or 1.
            lit += pictures[1].rgba[i] + pictures[1].rgba[i + 1] + pictures[1].rgba[i + 2] > 60;
            // Only red is compared, and differences up to 8 do not count as movement.
            moved += std::abs(pictures[1].rgba[i] - pictures[0].rgba[i]) > 8;
        }
        EXPECT_GT(lit, 100) << "not black";
        EXPECT_GT(moved, 10) << "the picture moves";
    }
}

}  // namespace
}  // namespace vxr
