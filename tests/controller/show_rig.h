#pragma once
// The rig of a whole show over fakes: the main scene's fakes and the services every show-level fixture
// stands on, made here once. A desk's fixture derives from it and adds its own fakes and settings; `context`
// gives the show's context over the rig, for the fixture to complete and make the show with.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/show_controller.h"
#include "core/storage.h"
#include "platform/scene/clock.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"
#include "tests/controller/controller_fakes.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/deck_fixture.h"

namespace vxr::test {

// The clip grid's folder tabs: one, "all".
struct OneTab : FolderSource {
    std::vector<std::string> folder_ids() const override { return {"all"}; }
    std::string folder_name(const std::string& id) const override { return id; }
};

// `Deck` stands for deck A, `Source` for the clip grid's source and `Folders` for its tabs, for a fixture
// that needs more of them than the plain fakes do.
template <class Deck = FakeDeck, class Source = FakeDeckSource, class Folders = OneTab>
struct ShowRigOver : ::testing::Test {
    TempDir dir;
    FakeClock clock;
    SceneTree tree;
    UiRoot* ui = tree.root().make_child<UiRoot>();
    RenderGraph graph;  // no backend: order and update modes only
    RenderTarget output{graph, "OutputWorld", 1920, 1080};
    FakeStage stage{graph};
    FakeWarp warp;
    Deck lane;
    FakeCamera camera;
    FakeRegions regions{graph, output};
    GlobalBus bus{nullptr};
    BeatClock beat{clock};
    std::unique_ptr<Storage> storage;
    Source views;
    Folders tabs;
    FakeHost host;
    ShowController* show = nullptr;

    ShowRigOver() {
        host.tree = &tree;
        storage = desktop_storage(dir.path(), tree, clock);
    }
    ~ShowRigOver() override { drop(); }
    // The show and the interface go: a fixture whose own fakes the show holds calls this in its destructor,
    // before its members go.
    void drop() {
        while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
    }
    ShowContext context() { return context(lane, bus); }
    // The same over a fixture's own bus (one that hears a capture).
    ShowContext context(GlobalBus& over) { return context(lane, over); }
    // The same over another deck A too (a second start over a deck of its own).
    ShowContext context(DeckEngine& deck_a, GlobalBus& over) {
        return ShowContext{{output, deck_a, camera, stage, warp, regions, *ui, *storage, over, beat, tree.timers(),
                            graph, clock, host, views, tabs, dir.path().string(), "", {}, {}}};
    }
    ShowController* make(ShowContext c, ShowLaterParts later = {}) {
        show = tree.root().make_child<ShowController>(std::move(c), later);
        show->start();
        return show;
    }
};

using ShowRig = ShowRigOver<>;

}  // namespace vxr::test
