// The in-process app on a headless context in the SEQUENTIAL mode: deck A cuts on the beat, and the
// output read back after every drawn frame shows, at each cut, the new clip's first frame, never a frame
// that is no clip's (black, half-drawn) in between. The decoders run on their own threads, so the run
// gives them real time between frames.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/show_app.h"
#include "controller/show_controller.h"
#include "engine/clip_engine.h"
#include "platform/gfx/read_back.h"
#include "platform/gfx/render_graph.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "tests/app/app_env.h"
#include "tests/support/clip_fixtures.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace vxr {
namespace {

class SequentialSwapGl : public test::GlTest {};

TEST_F(SequentialSwapGl, EveryCutShowsTheNewClipsFirstFrameWithNoGapFrame) {
    test::TempDir data;
    const fs::path clips = data.path() / "clips";
    for (int k = 1; k <= 3; ++k) {
        ASSERT_TRUE(test::make_clip((clips / ("c" + std::to_string(k) + ".mp4")).string(),
                                    {.width = 64, .height = 36, .frames = 10, .clip = k}));
    }
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n[deck]\nmode = 1\nbpm = 120.0\nquality = 2\n";

    FakeClock clock;
    MainQueue queue;
    SceneTree tree;
    FrameLoop loop{clock, queue, tree};
    loop.set_render([this] { gfx->graph().render_frame(); });
    ShowAppEnv env = test::app_env(*gfx, tree, queue, loop, clock, data.path());
    std::unique_ptr<ShowApp> app = ShowApp::build(env);
    ASSERT_NE(app, nullptr);
    ASSERT_EQ(app->controller().mode(), SwitchMode::SEQUENTIAL);
    ClipEngine& lane = app->lane_a();
    const RenderTarget& out = app->output_world();

    const auto shown = [&] {
        const Image im = read_back(out);
        return im.empty() ? test::FrameId{} : test::identify_frame(im.pixel(im.width / 2, im.height / 2));
    };
    const auto tick = [&] {
        clock.advance_usec(16'667);
        loop.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    };
    // Until the first clip is on the output.
    const bool on_air = test::step_until(
        tick, [&] { return lane.player && lane.player->frames_shown() > 0 && shown().clip > 0; },
        std::chrono::milliseconds(0));
    ASSERT_TRUE(on_air);

    int cuts = 0, gaps = 0, late_first_frames = 0;
    test::FrameId last = shown();
    for (int i = 0; i < 60 * 3; ++i) {  // six beats
        tick();
        const test::FrameId now = shown();
        if (now.clip < 0) {
            ++gaps;
            ADD_FAILURE() << "frame " << i << " shows no clip";
            continue;
        }
        if (now.clip != last.clip) {
            ++cuts;
            if (now.frame != 0) {
                ++late_first_frames;
                ADD_FAILURE() << "the cut to clip " << now.clip << " opened at its frame " << now.frame;
            }
        }
        last = now;
    }
    EXPECT_GE(cuts, 4);  // one a beat, give or take a held cut
    EXPECT_EQ(gaps, 0);
    EXPECT_EQ(late_first_frames, 0);

    app.reset();
    while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
}

}  // namespace
}  // namespace vxr
