// The deck views over the real clip library, thumbnails and lane A's clip engine, read through the
// library's view source as the app hands it to the controller: the grid lists the library's clips under its folder
// tabs, a tap plays the clip on lane A, and saved slots keep the library's ids.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/kit/engine_adapters.h"
#include "controller/show_controller.h"
#include "engine/clip_library.h"
#include "engine/thumbnail_service.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"
#include "ui/deck_view_source.h"
#include "ui/folder_tab_bar.h"
#include "tests/controller/controller_fakes.h"
#include "tests/engine/lane_gl_fixture.h"
#include "tests/support/clip_fixtures.h"

namespace vxr {
namespace {

// Runs the real clip library, thumbnails and lane engine under a ShowController, with fakes only
// for the stage, regions, host, warp and camera. make() writes two small clips, builds the objects
// from storage up to the controller and starts the show; the test must call it first. A clip
// chosen in the grid goes through the controller to the engine, whose jump finishes over several
// step() calls. The controller works on references to the fixture's objects, so TearDown() takes
// them down in a fixed order.
class DeckViewsGl : public test::LaneGlTest {
protected:
    void TearDown() override {
        // The interface and the controller read the library: they go before it.
        if (tree) {
            // Cleared before the nodes go, so the tree can't pass input to one already removed.
            tree->set_input_handler(nullptr);
            while (tree->root().child_count() > 0) tree->root().remove_child(tree->root().child(0));
        }
        // The controller's context refers to the objects reset below, so the tree must be gone
        // before any of them.
        tree.reset();
        views.reset();
        folders.reset();
        regions.reset();
        thumbs.reset();
        library.reset();
        port.reset();
        stage.reset();
        output.reset();
        // Comes last because the library uses the base fixture's storage and the port wraps its
        // engine.
        LaneGlTest::TearDown();
    }
    void make() {
        for (const char* name : {"a.mp4", "b.mp4"}) {
            ASSERT_TRUE(test::make_clip(data() + "/clips/" + name, {.width = 32, .height = 18, .frames = 3}));
        }
        make_storage();
        engine = std::make_unique<ClipEngine>(lane_options(16, 9));
        library = std::make_unique<ClipLibrary>(ClipLibraryOptions{storage.get(), data(), defer_fn()});
        thumbs = std::make_unique<ThumbnailService>(
            ThumbnailOptions{library.get(), storage.get(), gfx.get(), &queue, &clock});
        port = std::make_unique<ClipEngineLane>(*engine);
        output = std::make_unique<RenderTarget>(gfx->graph(), "OutputWorld", 64, 36);
        stage = std::make_unique<test::FakeStage>(gfx->graph());
        tree = std::make_unique<SceneTree>();
        ui = tree->root().make_child<UiRoot>();
        views = std::make_unique<LibraryViewSource>(*library, *thumbs, *engine, *storage);
        folders = std::make_unique<LibraryFolders>(*library);
        regions = std::make_unique<test::FakeRegions>(gfx->graph(), *output);
        host.tree = tree.get();
        // The hook captures raw pointers because the fixture keeps ownership; library and engine
        // must outlive its last call.
        ClipLibrary* lib = library.get();
        ClipEngine* lane = engine.get();
        host.on_bind = [lib, lane] { lib->bind(*lane); };
        // Each pointer dereferenced here must already be set, which fixes the order of
        // construction above.
        ShowContext c{*output, *port, camera, *stage, warp, *regions, *ui, *storage, bus, beat, tree->timers(),
                      gfx->graph(), clock, host, *views, *folders, data(), "", {}, {}};
        show = tree->root().make_child<ShowController>(std::move(c));
        show->start();
        // The library puts work off through defer_fn(), so the queue is run before a test looks at
        // the result.
        run_deferred();
    }
    // One frame of the show by hand; the short sleep gives the decoder's thread time to move on
    // between frames.
    void step() {
        queue.drain();
        engine->process(0.016);
        run_deferred();
        gfx->graph().render_frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::unique_ptr<ClipLibrary> library;
    std::unique_ptr<ThumbnailService> thumbs;
    std::unique_ptr<LibraryViewSource> views;
    std::unique_ptr<LibraryFolders> folders;
    std::unique_ptr<test::FakeRegions> regions;
    test::FakeHost host;
    std::unique_ptr<ClipEngineLane> port;
    std::unique_ptr<RenderTarget> output;
    std::unique_ptr<test::FakeStage> stage;
    test::FakeWarp warp;
    test::FakeCamera camera;
    GlobalBus bus{nullptr};
    BeatClock beat{clock};
    std::unique_ptr<SceneTree> tree;
    // The tree owns these two nodes; both pointers dangle once TearDown() has emptied it.
    UiRoot* ui = nullptr;
    ShowController* show = nullptr;
};

TEST_F(DeckViewsGl, TheGridListsTheLibraryAndATapPlaysTheClipOnLaneA) {
    make();
    ASSERT_EQ(engine->clips.size(), 2u);
    DeckViews& views = show->deck_views();
    views.toggle();
    ASSERT_NE(views.grid(), nullptr);
    const ClipId a = clip_id("a.mp4"), b = clip_id("b.mp4");
    EXPECT_EQ(views.grid()->shown_ids(), std::vector<ClipId>({a, b}));
    ASSERT_NE(views.tabs(), nullptr);
    EXPECT_EQ(views.tabs()->built_ids(), library->folder_ids());

    // The lane's order isn't assumed to match the grid's: if clips[0] is b's path the target is 0,
    // otherwise 1, which is enough with exactly two clips.
    const int target = library->get_clip(b)->path == engine->clips[0] ? 0 : 1;
    views.grid()->clip_activated.emit(b);
    // The jump waits on the decoder's thread: a wall-time cap, generous for a loaded machine.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (engine->current_index != target && std::chrono::steady_clock::now() < end) step();
    EXPECT_EQ(engine->current_index, target);

    // A saved slot of library ids loads back whole.
    show->sequencer().lane(LaneIndex::A).sequence.append(b);
    // b before a is the reverse of the grid's order, so a reload that merely listed the library
    // would not match.
    show->sequencer().lane(LaneIndex::A).sequence.append(a);
    show->sequencer().on_seq_save_slot(1, "");
    // Emptied so that the entries compared below can only have come from the slot.
    show->sequencer().lane(LaneIndex::A).sequence.clear();
    show->sequencer().on_seq_load_slot(1);
    EXPECT_EQ(show->sequencer().lane(LaneIndex::A).sequence.entries(), std::vector<ClipId>({b, a}));
    // A dropped clip would add a count to this text, so the bare message shows that both ids were
    // recognised.
    EXPECT_EQ(views.strip()->flash_label()->text(), "LOADED SLOT 1");
}

}  // namespace
}  // namespace vxr
