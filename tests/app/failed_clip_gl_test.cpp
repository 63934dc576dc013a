// Broken files in the app's own clips folder, in process on a headless context: lane A passes over them
// to the good clip. The decoders run on their own threads, so the wait polls frames for a bounded number
// of steps.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/show_app.h"
#include "engine/clip_engine.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/read_back.h"
#include "platform/gfx/render_graph.h"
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

// Builds the app over a temporary clips folder holding a cut-short file, an empty one and a whole
// one, then steps frames on a fake clock until the whole clip shows. The check then covers the
// failure marks and a pixel read back from the lane's texture.
class FailedClipGl : public test::GlTest {};

TEST_F(FailedClipGl, LaneAEndsOnTheGoodClipOfAFolderWithBrokenOnes) {
    test::TempDir data;
    const fs::path clips = data.path() / "clips";
    // Made first because the truncated file is cut from its bytes. The clip number 3 is what the
    // pixel check at the end expects to read back.
    ASSERT_TRUE(test::make_clip((clips / "c_good.mp4").string(), {.width = 64, .height = 36, .frames = 10, .clip = 3}));
    {
        const std::string bytes = test::read_file(clips / "c_good.mp4");
        std::ofstream(clips / "a_truncated.mp4", std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    }
    std::ofstream(clips / "b_empty.mp4").flush();
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";

    FakeClock clock;
    MainQueue queue;
    SceneTree tree;
    FrameLoop loop{clock, queue, tree};
    loop.set_render([this] { gfx->graph().render_frame(); });
    ShowAppEnv env = test::app_env(*gfx, tree, queue, loop, clock, data.path());
    // Declared after the clock, queue, tree and loop, so an early return from a failed assertion
    // still destroys the app before them.
    std::unique_ptr<ShowApp> app = ShowApp::build(env);
    ASSERT_NE(app, nullptr);
    ClipEngine& lane = app->lane_a();

    // An index outside the list, such as -1, gives an empty name instead of a bad access.
    const auto on_air_name = [&] {
        const int i = lane.current_index;
        return i >= 0 && i < static_cast<int>(lane.clips.size()) ? fs::path(lane.clips[i]).filename().string()
                                                                 : std::string();
    };
    // The name alone is not enough: a shown frame is also required, so that the read-back below
    // has a picture.
    const bool done = test::step_until(
        [&] {
            clock.advance_usec(33'333);
            loop.tick();
        },
        [&] { return on_air_name() == "c_good.mp4" && lane.player->is_open() && lane.player->frames_shown() > 0; });
    ASSERT_TRUE(done) << on_air_name();
    // Failed clips stay in the list, so indices 0 and 1 still mean the two broken files.
    ASSERT_EQ(lane.clips.size(), 3u);
    EXPECT_TRUE(lane.has_failed(0));
    EXPECT_TRUE(lane.has_failed(1));
    const Image picture = read_back(*lane.active_texture());
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(test::identify_frame(picture.pixel(picture.width / 2, picture.height / 2)).clip, 3);

    // The app goes first, while the tree it was built on is still alive.
    app.reset();
    while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
}

}  // namespace
}  // namespace vxr
