// The clip pool in the app's own object graph on a headless GL context: the grid's reorder and curate
// gestures change lane A and the library, every clip's thumbnail is made once the library is ready, a
// confirmed removal deletes the file, playlist.cfg brings the order and the live set back on the next
// start, before the first clip plays, and every change of the clip list (the Rescan button, imports, clip
// packs, the demo clips, a new folder, a removal) lists the folder off the frame and answers once applied.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/show_app.h"
#include "controller/deck/deck_views.h"
#include "controller/kit/status_line.h"
#include "controller/show_controller.h"
#include "core/storage.h"
#include "engine/clip_engine.h"
#include "engine/clip_library.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"
#include "tests/app/app_env.h"
#include "tests/support/clip_fixtures.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/clip_grid.h"
#include "ui/j6_dialog.h"
#include "ui/sequence_strip.h"

namespace vxr {
namespace {

namespace fs = std::filesystem;

struct PoolRun {
    FakeClock clock;
    MainQueue queue;
    SceneTree tree;
    FrameLoop loop{clock, queue, tree};
    std::unique_ptr<ShowApp> app;

    PoolRun(GfxDevice& gfx, const fs::path& data) {
        loop.set_render([&gfx] { gfx.graph().render_frame(); });
        ShowAppEnv env = test::app_env(gfx, tree, queue, loop, clock, data);
        env.font_path = "";
        app = ShowApp::build(env);
    }
    ~PoolRun() {
        app.reset();
        while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
    }
    bool until(const std::function<bool()>& done) {
        return test::step_until([&] { clock.advance_usec(33'333); loop.tick(); }, done);
    }
    ClipEngine& lane() { return app->lane_a(); }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& p : lane().clips) out.push_back(fs::path(p).filename().string());
        return out;
    }
};

class ClipPoolGl : public test::GlTest {};

TEST_F(ClipPoolGl, TheGridsGesturesChangeThePoolAndThePlaylistBringsItBackOnTheNextStart) {
    test::TempDir data;
    for (const char* n : {"a.mp4", "b.mp4", "c.mp4", "d.mp4"})
        ASSERT_TRUE(test::make_clip((data.path() / "clips" / n).string(), {.width = 32, .height = 18, .frames = 3}));
    using Names = std::vector<std::string>;
    {
        PoolRun run(*gfx, data.path());
        ASSERT_TRUE(run.until([&] { return run.lane().current_index == 0; }));
        ASSERT_EQ(run.names(), Names({"a.mp4", "b.mp4", "c.mp4", "d.mp4"}));
        DeckViews& views = run.app->controller().deck_views();
        views.toggle();
        ClipGrid* grid = views.grid();
        ASSERT_NE(grid, nullptr);
        ClipLibrary& lib = run.app->library();
        auto id = [&](const char* n) { return lib.id_for_path(run.lane().clips_dir + "/" + n); };

        grid->clip_reorder_requested.emit(id("c.mp4"), id("a.mp4"));
        EXPECT_EQ(run.names(), Names({"c.mp4", "a.mp4", "b.mp4", "d.mp4"}));
        EXPECT_EQ(run.lane().current_index, 1);  // a still on air
        grid->clip_park_toggled.emit(id("b.mp4"));
        EXPECT_FALSE(lib.get_clip(id("b.mp4"))->is_live);
        EXPECT_FALSE(run.lane().is_live(run.lane().clips_dir + "/b.mp4"));

        // Every clip's thumbnail, once the library was first ready.
        EXPECT_TRUE(run.until([&] {
            for (const char* n : {"a.mp4", "b.mp4", "c.mp4", "d.mp4"})
                if (!fs::exists(lib.thumb_path(id(n)))) return false;
            return true;
        }));

        // d removed on confirmation: its file and thumbnail gone, the pool without it.
        grid->clip_remove_requested.emit(id("d.mp4"));
        J6Dialog* dialog = J6Dialog::topmost(*run.app->ui_layer());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title_label()->text(), "REMOVE CLIP");
        dialog->accept_button()->pressed.emit();
        EXPECT_FALSE(fs::exists(data.path() / "clips" / "d.mp4"));
        // The pool follows once the folder's new listing is applied, a frame or more later.
        ASSERT_TRUE(run.until([&] { return run.names() == Names({"c.mp4", "a.mp4", "b.mp4"}); }));
        EXPECT_FALSE(fs::exists(lib.thumb_path(id("d.mp4"))));
        EXPECT_EQ(grid->shown_ids().size(), 3u);
    }
    {
        PoolRun run(*gfx, data.path());
        ASSERT_TRUE(run.until([&] { return run.lane().current_index >= 0; }));
        EXPECT_EQ(run.names(), Names({"c.mp4", "a.mp4", "b.mp4"}));
        EXPECT_FALSE(run.lane().is_live(run.lane().clips_dir + "/b.mp4"));
        EXPECT_TRUE(run.lane().is_live(run.lane().clips_dir + "/c.mp4"));
        EXPECT_FALSE(run.app->library().get_clip(run.app->library().id_for_path(run.lane().clips_dir + "/b.mp4"))->is_live);
    }
}

// The Rescan button lists the folder off the frame: the frame that asks changes nothing, a later one
// applies the listing, and the status line says so only then, with the count the folder holds.
TEST_F(ClipPoolGl, ARescanIsListedOffTheFrameAndReportedOnceApplied) {
    test::TempDir data;
    for (const char* n : {"a.mp4", "b.mp4"})
        ASSERT_TRUE(test::make_clip((data.path() / "clips" / n).string(), {.width = 32, .height = 18, .frames = 3}));
    PoolRun run(*gfx, data.path());
    ASSERT_TRUE(run.until([&] { return run.lane().current_index == 0; }));
    ASSERT_TRUE(test::make_clip((data.path() / "clips" / "sub" / "c.mp4").string(), {.width = 32, .height = 18, .frames = 3}));
    StatusLine& status = run.app->controller().status();
    run.app->controller().clips_folder().rescan();
    EXPECT_EQ(run.names(), (std::vector<std::string>{"a.mp4", "b.mp4"}));
    EXPECT_NE(status.text(), "RESCANNED \u2014 3 CLIP(S)");
    ASSERT_TRUE(run.until([&] { return status.text() == "RESCANNED \u2014 3 CLIP(S)"; }));
    EXPECT_EQ(run.names(), (std::vector<std::string>{"a.mp4", "b.mp4", "c.mp4"}));
    EXPECT_NE(run.app->library().get_clip(run.app->library().id_for_path(run.lane().clips_dir + "/sub/c.mp4")), nullptr);
}

// Every other change of the clip list lists the folder off the frame as the Rescan button does: the frame
// that asks keeps the old list, and the answer (the word, the deck's readout) comes only once a later frame
// has applied the listing, which holds what the folder holds.
TEST_F(ClipPoolGl, EveryChangeOfTheClipListIsListedOffTheFrameAndAnsweredOnceApplied) {
    using Names = std::vector<std::string>;
    auto clip_at = [](const fs::path& p) { return test::make_clip(p.string(), {.width = 32, .height = 18, .frames = 3}); };
    struct Case {
        const char* what;
        std::function<bool(PoolRun&, const fs::path& data)> act;  // false: the case could not be set up
        std::string word;     // the answer, once the list is applied
        bool on_grid;         // said on the grid's flash line, not on the status line
        Names names;          // lane A's list then
        std::string readout;  // the deck's clip readout then
    };
    const std::vector<Case> cases = {
        {"an import the storage component reports",
         [&](PoolRun&, const fs::path& data) {
             if (!clip_at(data / "clips" / "d.mp4")) return false;
             Storage::node()->import_done.emit({"d.mp4"});
             return true;
         },
         "IMPORTED \u2014 d.mp4", false, {"a.mp4", "b.mp4", "c.mp4", "d.mp4"}, "CLIP 1/4 \u00B7 a.mp4"},
        {"a clip pack",
         [&](PoolRun&, const fs::path& data) {
             if (!clip_at(data / "clips" / "pack" / "d.mp4")) return false;
             Storage::node()->pack_done.emit(1, 0, "done");
             return true;
         },
         "IMPORTED 1 CLIP, SKIPPED 0", false, {"a.mp4", "b.mp4", "c.mp4", "d.mp4"}, "CLIP 1/4 \u00B7 a.mp4"},
        {"the demo clips",
         [&](PoolRun& run, const fs::path& data) {
             if (!clip_at(data / "no_demo" / "vxr_loop_03.mp4")) return false;
             run.app->controller().clips_folder().load_demo_clips();
             return true;
         },
         "DEMO CLIPS \u2014 1 ADDED TO APP STORAGE", false, {"a.mp4", "b.mp4", "c.mp4", "vxr_loop_03.mp4"},
         "CLIP 1/4 \u00B7 a.mp4"},
        {"a new clips folder",
         [&](PoolRun&, const fs::path& data) {
             if (!clip_at(data / "clips" / "d.mp4")) return false;
             Storage::node()->use_app_storage();
             return true;
         },
         "CLIPS: APP STORAGE \u2014 4 CLIP(S)", false, {"a.mp4", "b.mp4", "c.mp4", "d.mp4"}, "CLIP 1/4 \u00B7 a.mp4"},
        {"a confirmed removal",
         [&](PoolRun& run, const fs::path&) {
             DeckViews& views = run.app->controller().deck_views();
             views.toggle();
             if (!views.grid()) return false;
             views.grid()->clip_remove_requested.emit(run.app->library().id_for_path(run.lane().clips_dir + "/c.mp4"));
             J6Dialog* dialog = J6Dialog::topmost(*run.app->ui_layer());
             if (!dialog) return false;
             dialog->accept_button()->pressed.emit();
             return true;
         },
         "REMOVED \u2014 C.MP4", true, {"a.mp4", "b.mp4"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir data;
        for (const char* n : {"a.mp4", "b.mp4", "c.mp4"}) ASSERT_TRUE(clip_at(data.path() / "clips" / n));
        PoolRun run(*gfx, data.path());
        ASSERT_TRUE(run.until([&] { return run.lane().current_index == 0 && run.app->library().is_ready(); }));
        StatusLine& status = run.app->controller().status();
        auto said = [&] {
            if (!c.on_grid) return status.text();
            SequenceStrip* strip = run.app->controller().deck_views().strip();
            return strip && strip->flash_label() ? strip->flash_label()->text() : std::string();
        };
        ASSERT_TRUE(c.act(run, data.path()));
        EXPECT_EQ(run.names(), Names({"a.mp4", "b.mp4", "c.mp4"})) << "nothing applied in the frame that asked";
        EXPECT_NE(said(), c.word) << "not said before it happened";
        ASSERT_TRUE(run.until([&] { return said() == c.word; })) << said();
        EXPECT_EQ(run.names(), c.names);
        EXPECT_EQ(run.lane().clips[static_cast<std::size_t>(run.lane().current_index)], run.lane().clips_dir + "/a.mp4")
            << "the clip on air plays on";
        EXPECT_EQ(run.app->library().get_folder("all").clip_ids.size(), c.names.size());
        if (!c.readout.empty()) {
            EXPECT_EQ(run.app->controller().status_bar().clip(), c.readout);
        }
    }
}

}  // namespace
}  // namespace vxr
