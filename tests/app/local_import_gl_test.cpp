// The local files screen in the whole app, in process on a headless context: a video in the user's videos
// folder, picked through LIB ▸ LOCAL FILES… into an empty clips folder, is copied whole and plays on lane A.
// The decoders run on their own threads, so the wait polls frames for a bounded number of steps.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "app/show_app.h"
#include "controller/show_controller.h"
#include "engine/clip_engine.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/render_graph.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/button.h"
#include "tests/app/app_env.h"
#include "tests/support/clip_fixtures.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_find.h"

namespace fs = std::filesystem;

namespace vxr {
namespace {

class LocalImportGl : public test::GlTest {};

using test::find_button;
using test::ScopedEnv;

TEST_F(LocalImportGl, AVideoPickedFromTheVideosFolderIntoAnEmptyPoolPlaysOnLaneA) {
    test::TempDir data;
    const fs::path home = data.path() / "home";
    ASSERT_TRUE(test::make_clip((home / "Videos" / "picked.mp4").string(),
                                {.width = 64, .height = 36, .frames = 10, .clip = 5}));
    ASSERT_TRUE(test::make_clip((home / "Videos" / "second.mp4").string(),
                                {.width = 64, .height = 36, .frames = 10, .clip = 6}));
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
    ScopedEnv h("HOME", home.c_str());
    ScopedEnv c("XDG_CONFIG_HOME", nullptr);  // no user-dirs file: ~/Videos

    FakeClock clock;
    MainQueue queue;
    SceneTree tree;
    FrameLoop loop{clock, queue, tree};
    loop.set_render([this] { gfx->graph().render_frame(); });
    ShowAppEnv env = test::app_env(*gfx, tree, queue, loop, clock, data.path());
    std::unique_ptr<ShowApp> app = ShowApp::build(env);
    ASSERT_NE(app, nullptr);
    ClipEngine& lane = app->lane_a();
    ShowController& show = app->controller();
    const auto tick = [&](int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance_usec(33'333);
            loop.tick();
        }
    };
    tick(5);
    ASSERT_TRUE(lane.clips.empty());

    Button* row = find_button(show.side_panels().lib_panel(), "LOCAL FILES\u2026");
    ASSERT_NE(row, nullptr);
    row->pressed.emit();
    LocalBrowser* screen = show.screens().local_browser();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->is_visible());
    for (const char* r : {"  [DIR]  Movies", "  [VID]  picked.mp4"}) {
        Button* b = find_button(screen, r);
        ASSERT_NE(b, nullptr) << r;
        b->pressed.emit();
        tick(1);
    }

    const bool done = test::step_until(
        [&] { tick(1); },
        [&] { return lane.current_index == 0 && lane.player->is_open() && lane.player->frames_shown() > 0; });
    ASSERT_TRUE(done) << show.status().text();
    const fs::path copied = fs::path(lane.clips_dir) / "picked.mp4";
    EXPECT_EQ(fs::file_size(copied), fs::file_size(home / "Videos" / "picked.mp4"));
    ASSERT_EQ(lane.clips.size(), 1u);
    EXPECT_EQ(screen->status_text(), "IMPORTED picked.mp4");
    EXPECT_EQ(show.status_bar().clip(), "CLIP 1/1 \u00B7 picked.mp4");

    // A second clip joins the list at once, and the deck's readout counts it while the first plays on.
    Button* second = find_button(screen, "  [VID]  second.mp4");
    ASSERT_NE(second, nullptr);
    second->pressed.emit();
    ASSERT_TRUE(test::step_until([&] { tick(1); }, [&] { return lane.clips.size() == 2u; })) << show.status().text();
    EXPECT_EQ(lane.current_index, 0);
    EXPECT_EQ(show.status_bar().clip(), "CLIP 1/2 \u00B7 picked.mp4");

    app.reset();
    while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
}

}  // namespace
}  // namespace vxr
