// The presentation display of the in-process app on a machine with a second monitor (a display list the
// test gives): texture output starts with the app, the surface's 2560x1080 report fits the output basis
// to 1920x810 (output world, warp, regions and image mask), the window shows the output picture after
// every frame, the Display row's cycle plays the clip on the display and then hands it to the system.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/show_app.h"
#include "controller/show_controller.h"
#include "engine/clip_engine.h"
#include "engine/mask_overlay.h"
#include "engine/quad_warp.h"
#include "engine/region_compositor.h"
#include "platform/gfx/display_window.h"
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

namespace vxr {
namespace {

struct Projector {
    bool shown = false;
    std::vector<std::pair<unsigned, std::string>> presents;  // texture name, size
};

struct ProjectorWindow : PresentWindow {
    Projector& p;
    explicit ProjectorWindow(Projector& pr) : p(pr) {}
    void show() override { p.shown = true; }
    void hide() override { p.shown = false; }
    bool shown() const override { return p.shown; }
    void drawable_size(int* w, int* h) const override {
        *w = p.shown ? 2560 : 0;
        *h = p.shown ? 1080 : 0;
    }
    bool lost() const override { return false; }
    void present(unsigned tex, int w, int h) override {
        p.presents.emplace_back(tex, std::to_string(w) + "x" + std::to_string(h));
    }
};

struct TwoDisplays : DisplayList {
    Projector& p;
    explicit TwoDisplays(Projector& pr) : p(pr) {}
    int count() const override { return 2; }
    DisplayInfo info(int i) const override { return {i ? "projector" : "desk", 0, 0, 2560, 1080, 60}; }
    std::unique_ptr<PresentWindow> open_window(int) override { return std::make_unique<ProjectorWindow>(p); }
    void set_clipboard(const std::string&) override {}
};

class DisplayGl : public test::GlTest {
protected:
    test::TempDir data;
    FakeClock clock;
    MainQueue queue;
    SceneTree tree;
    std::unique_ptr<FrameLoop> loop;
    std::unique_ptr<ShowApp> app;
    Projector projector;

    void TearDown() override {
        app.reset();
        while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
        GlTest::TearDown();
    }
    void tick() {
        clock.advance_usec(16'667);
        loop->tick();
    }
};

TEST_F(DisplayGl, TheSecondDisplayGetsTheOutputAtItsAspectAndTheCycleHandsItOn) {
    ASSERT_TRUE(test::make_block_clip((data.path() / "clips" / "blocks.mp4").string(),
                                      {.width = 64, .height = 36, .frames = 30}));
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
    loop = std::make_unique<FrameLoop>(clock, queue, tree);
    loop->set_render([this] { gfx->graph().render_frame(); });
    ShowAppEnv env = test::app_env(*gfx, tree, queue, *loop, clock, data.path());
    env.displays = [this] { return std::make_unique<TwoDisplays>(projector); };
    app = ShowApp::build(env);
    ShowController& show = app->controller();
    std::vector<std::string> flashes;
    show.status().changed.connect([&] { flashes.push_back(show.status().text()); });
    ASSERT_TRUE(show.display().texture_output_active());
    EXPECT_TRUE(projector.shown);

    // The surface's report comes with the next frames: the basis is fitted and the performer told.
    ASSERT_TRUE(test::step_until([&] { tick(); }, [&] { return app->output_world().height() == 810; }));
    EXPECT_EQ(app->output_world().width(), 1920);
    EXPECT_EQ(show.output_size().y, 810.0f);
    EXPECT_NE(std::find(flashes.begin(), flashes.end(), "OUTPUT 1920x810 \u2014 RE-SAVE WARP/MASK SLOTS"),
              flashes.end());
    EXPECT_EQ(app->output_warp().corners()[2].y, 810.0f);
    ASSERT_NE(app->region_compositor(), nullptr);
    EXPECT_EQ(app->region_compositor()->output_size().y, 810.0f);
    EXPECT_EQ(app->mask_overlay()->size().y, 810.0f);
    // The output picture, handed over once drawn, is what the window shows.
    ASSERT_TRUE(test::step_until([&] { tick(); }, [&] {
        return !projector.presents.empty() && projector.presents.back().first != 0 &&
               projector.presents.back().first == app->output_world().texture()->gl_handle();
    }));
    EXPECT_EQ(projector.presents.back().second, "1920x810");

    // Player mode: the display plays the clip on air itself; mirror: the window goes.
    ASSERT_TRUE(test::step_until([&] { tick(); }, [&] { return app->lane_a().current_index >= 0; }));
    show.display().display_button()->pressed.emit();
    EXPECT_EQ(show.status().text(), "DISPLAY: DUAL\u00B7PLAYER");
    EXPECT_FALSE(show.display().texture_output_active());
    EXPECT_TRUE(projector.shown);
    ASSERT_TRUE(test::step_until([&] { tick(); }, [&] {
        return !projector.presents.empty() && projector.presents.back().first != 0 &&
               projector.presents.back().first != app->output_world().texture()->gl_handle();
    }));
    show.display().display_button()->pressed.emit();
    EXPECT_EQ(show.status().text(), "MIRROR \u2014 RECONNECT THE DISPLAY OR RESTART APP TO MIRROR");
    EXPECT_FALSE(projector.shown);
}

}  // namespace
}  // namespace vxr
