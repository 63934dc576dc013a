// Lane B in the in-process app on a headless context: armed from the MODE panel it plays its own clip (the
// pool's second) in the mix, and the output picture read back follows the crossfader: 0 shows lane A's
// clip, 1 lane B's. The decoders run on their own threads, so each wait polls frames a bounded number of
// times.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/show_app.h"
#include "controller/show_controller.h"
#include "engine/clip_engine.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/read_back.h"
#include "platform/gfx/render_graph.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/button.h"
#include "tests/app/app_env.h"
#include "tests/support/clip_fixtures.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace vxr {
namespace {

class LaneBGl : public test::GlTest {};

TEST_F(LaneBGl, TheOutputFollowsTheCrossfaderFromLaneAToLaneB) {
    test::TempDir data;
    const fs::path clips = data.path() / "clips";
    ASSERT_TRUE(test::make_clip((clips / "a.mp4").string(), {.width = 64, .height = 36, .frames = 30, .clip = 1}));
    ASSERT_TRUE(test::make_clip((clips / "b.mp4").string(), {.width = 64, .height = 36, .frames = 30, .clip = 3}));
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";

    FakeClock clock;
    MainQueue queue;
    SceneTree tree;
    FrameLoop loop{clock, queue, tree};
    loop.set_render([this] { gfx->graph().render_frame(); });
    ShowAppEnv env = test::app_env(*gfx, tree, queue, loop, clock, data.path());
    std::unique_ptr<ShowApp> app = ShowApp::build(env);
    ASSERT_NE(app, nullptr);
    ShowController& show = app->controller();

    const auto run_until = [&](const std::function<bool()>& done) {
        return test::step_until(
            [&] {
                clock.advance_usec(33'333);
                loop.tick();
            },
            done);
    };
    // The clip family at the centre of the output picture.
    const auto output_clip = [&] {
        const Image picture = read_back(*app->output_world().texture());
        if (picture.empty()) return -2;
        return test::identify_frame(picture.pixel(picture.width / 2, picture.height / 2)).clip;
    };
    ClipEngine& lane_a = app->lane_a();
    ASSERT_TRUE(run_until([&] { return lane_a.player->is_open() && lane_a.player->frames_shown() > 0; }));
    EXPECT_EQ(app->lane_b(), nullptr);
    EXPECT_EQ(output_clip(), 1);

    Toggle* arm = show.lane_b().arm_toggle();
    ASSERT_NE(arm, nullptr);
    arm->set_pressed(true);
    ASSERT_TRUE(run_until([&] {
        ClipEngine* b = app->lane_b();
        return b && b->player->is_open() && b->player->frames_shown() > 0 && show.route().lane_b_live();
    }));
    ClipEngine& lane_b = *app->lane_b();
    ASSERT_EQ(lane_b.clips.size(), 2u);
    EXPECT_EQ(lane_b.current_index, 1);  // the pool's second clip
    ASSERT_NE(app->mix_world(), nullptr);
    EXPECT_EQ(app->effect_stage().input(), app->mix_world()->texture());

    for (auto [x, clip] : {std::pair{0.0, 1}, std::pair{1.0, 3}, std::pair{0.0, 1}}) {
        show.crossfader().set_manual(x);
        EXPECT_TRUE(run_until([&] { return output_clip() == clip; })) << "crossfader " << x;
    }
    // Disarmed, lane A alone again, whatever the crossfader says.
    show.crossfader().set_manual(1.0);
    arm->set_pressed(false);
    EXPECT_TRUE(run_until([&] { return output_clip() == 1; }));
    EXPECT_FALSE(lane_b.is_rendering());

    app.reset();
    while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
}

}  // namespace
}  // namespace vxr
