// The interface fits its window: in the app's own object graph, at three window sizes, every side panel
// (each section open in turn), the clip grid with its strip on either lane, curate mode and the
// performance strip lay out without texts or controls over each other, texts wider than their boxes, or
// anything cut off by a parent that clips it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/show_app.h"
#include "controller/show_controller.h"
#include "engine/clip_engine.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"
#include "tests/app/app_env.h"
#include "tests/app/layout_check.h"
#include "tests/support/clip_fixtures.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

namespace fs = std::filesystem;

struct FitRun {
    FakeClock clock;
    MainQueue queue;
    SceneTree tree;
    FrameLoop loop{clock, queue, tree};
    Vec2 window{1920, 1080};
    std::unique_ptr<ShowApp> app;

    FitRun(GfxDevice& gfx, const fs::path& data) {
        loop.set_render([&gfx] { gfx.graph().render_frame(); });
        ShowAppEnv env = test::app_env(gfx, tree, queue, loop, clock, data);
        env.screen_size = [this] { return window; };
        app = ShowApp::build(env);
    }
    ~FitRun() {
        app.reset();
        while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance_usec(33'333);
            loop.tick();
        }
    }
    bool until(const std::function<bool()>& done) {
        return test::step_until([&] { frames(1); }, done);
    }
    ShowController& show() { return app->controller(); }
};

class LayoutGl : public test::GlTest {};

TEST_F(LayoutGl, EveryPanelOverlayAndStripFitsAt1024x600And1280x720And1920x1080) {
    test::TempDir data;
    for (const char* n : {"first_clip_of_the_set.mp4", "b.mp4", "c.mp4"})
        ASSERT_TRUE(test::make_clip((data.path() / "clips" / n).string(), {.width = 32, .height = 18, .frames = 3}));
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
    FitRun run(*gfx, data.path());
    ASSERT_NE(run.app, nullptr);
    ShowController& show = run.show();
    UiRoot& ui = *run.app->ui_layer();
    ASSERT_TRUE(run.until([&] { return show.splash() == nullptr; }));
    ASSERT_TRUE(run.until([&] { return run.app->lane_a().current_index >= 0; }));
    test::LayoutCheck check(ui);
    std::vector<std::string> faults;
    auto look = [&](const std::string& where) {
        run.frames(2);
        for (const std::string& f : check.faults(where)) faults.push_back(f);
    };

    for (Vec2 size : {Vec2{1024, 600}, Vec2{1280, 720}, Vec2{1920, 1080}}) {
        run.window = size;
        run.frames(2);
        const std::string at = std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y));
        EXPECT_FLOAT_EQ(ui.window_size().x, size.x);
        look(at + " deck");
        // Each side panel, each of its sections open in turn.
        for (NavCellId cell : {NavCellId::MODE, NavCellId::FX, NavCellId::LIB}) {
            show.nav().press(cell);
            SidePanel* panel = show.nav().open_panel();
            ASSERT_NE(panel, nullptr);
            for (std::size_t i = 0; i < panel->sections().size(); ++i) {
                if (panel->open_section() != static_cast<int>(i)) panel->press_header(static_cast<int>(i));
                look(at + " " + panel->panel_name() + "/" + panel->sections()[i].title);
            }
            show.nav().close_panels();
        }
        // The clip grid with its strip on lane A, then lane B, then curate mode.
        show.deck_views().toggle();
        ASSERT_TRUE(show.deck_views().shown());
        look(at + " grid A");
        SequenceStrip* strip = show.deck_views().strip();
        ASSERT_NE(strip, nullptr);
        strip->lane_button(1)->activate();
        // The widest texts the title row takes: a badged B, "1 BEAT/SLOT", a message on the flash line.
        strip->set_lane_b_badge("PEER");
        while (strip->bps_button()->text() != "1 BEAT/SLOT") strip->bps_button()->activate();
        strip->flash("LANE B: NOT ARMED");
        look(at + " grid B");
        strip->lane_button(0)->activate();
        show.deck_views().grid()->curate_button()->activate();
        ASSERT_TRUE(show.deck_views().grid()->curate_mode());
        look(at + " curate");
        show.deck_views().toggle();
        // The dialogs over the chrome: the tour's longest card, a help card in its help-mode form.
        show.tour().show(2);
        look(at + " tour card");
        show.chrome()->dismiss_topmost();
        show.help().show("MOD MATRIX/RECIPES", true);
        look(at + " help card");
        show.chrome()->dismiss_topmost();
        run.frames(20);
        // The performance strip.
        show.perf().enter();
        look(at + " perf");
        show.perf().exit();
        run.frames(2);
    }
    EXPECT_TRUE(faults.empty()) << [&] {
        std::string all;
        for (const std::string& f : faults) all += f + "\n";
        return all;
    }();
}

}  // namespace
}  // namespace vxr
