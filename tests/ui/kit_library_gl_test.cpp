// The folder tabs over the real clip library: a lane on a temporary data folder, the library bound to it,
// and the bar reading the library through LibraryFolders as the show wires it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/clip_library.h"
#include "tests/engine/lane_gl_fixture.h"
#include "tests/platform/ui/ui_events.h"
#include "ui/folder_tab_bar.h"
#include "ui/j6_look.h"

namespace vxr {
namespace {

class FolderTabsOverLibrary : public test::LaneGlTest {};

TEST_F(FolderTabsOverLibrary, ShowsTheLibrarysFoldersOnceItIsReady) {
    for (const char* f : {"top.mp4", "Zebra Crossings/z.mp4", "Ambient/a.mp4", "Ambient/b.mp4"})
        tmp.write("data/clips/" + std::string(f), "x");
    make_storage();
    engine = std::make_unique<ClipEngine>(lane_options(16, 9));
    // The library and its adapter outlive the interface tree that holds the bar.
    ClipLibrary library({storage.get(), data(), defer_fn()});
    LibraryFolders folders(library);
    test::UiHarness h(1920, 1080, make_j6_theme());
    auto* bar = h.ui->make<FolderTabBar>(&folders);
    library.library_ready.connect([bar] { bar->refresh(); });
    bar->setup(h.ui->theme()->font(16, Theme::LABEL_SPACING));
    // Before the lane has listed anything: the three fixed tabs.
    EXPECT_EQ(bar->built_ids(), (std::vector<std::string>{"all", "live", "parked"}));

    library.bind(*engine);
    run_deferred();
    ASSERT_TRUE(library.is_ready());
    h.frame();
    EXPECT_EQ(bar->built_ids(),
              (std::vector<std::string>{"all", "live", "parked", "dir:Ambient", "dir:Zebra Crossings"}));
    std::vector<std::string> texts;
    for (Button* b : bar->buttons()) texts.push_back(b->text());
    EXPECT_EQ(texts, (std::vector<std::string>{"ALL", "LIVE", "PARKED", "Ambient", "Zebra Cross…"}));
    EXPECT_TRUE(bar->is_marked("all"));
    EXPECT_EQ(bar->child_count(), 5u);  // the first three buttons were replaced, not kept beside
}

}  // namespace
}  // namespace vxr
