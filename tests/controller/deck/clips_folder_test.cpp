// The controller's answers to the clips folder: the first-run prompt and its cancel, a new folder, the
// demo clips, clip packs, imports and rescans, each with its status line.
#include <gtest/gtest.h>

#include "controller/deck/clips_folder.h"
#include "controller/kit/status_line.h"
#include "core/storage.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/timers.h"
#include "tests/controller/controller_fakes.h"
#include "tests/native/storage_access_fake.h"
#include "tests/support/temp_dir.h"

namespace vxr {
// Unnamed: the fixture's name is also the clip library's folder record, linked into the same test binary.
namespace {

// Wires a real Storage, ClipsFolder and StatusLine to a fake deck and fake dialogs, so a test can
// raise a storage signal and read the answer as status text, deck state or an open dialog. Work
// that Storage defers goes to queue and runs only when the queue is drained. Call make() first in
// a test, since storage and folder are null until then. Members are destroyed in reverse order, so
// folder goes before the storage it was built on, and both go before the queue, lane and status
// line.
struct Folder : ::testing::Test {
    test::TempDir tmp;
    MainQueue queue;
    Timers timers;
    StatusLine status{timers};
    test::FakeDeck lane;
    test::FakeDialogs dialogs;
    std::vector<std::string> no_clips;
    std::unique_ptr<test::FakeStorageAccess> plugin;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<ClipsFolder> folder;

    // Without the component, plugin stays null and Storage is built with a null pointer, the
    // desktop case.
    void make(bool with_component) {
        if (with_component) plugin = std::make_unique<test::FakeStorageAccess>(tmp / "tree", tmp / "cache");
        StorageOptions o;
        o.data_dir = (tmp / "data").string();
        o.demo_dir = (tmp / "demo").string();
        o.plugin = plugin.get();
        o.defer = [this](std::function<void()> fn) { queue.post(std::move(fn)); };
        storage = std::make_unique<Storage>(std::move(o));
        folder = std::make_unique<ClipsFolder>(*storage, lane, status, dialogs);
        // Both connections are made before start(), so signals raised by start() or by the drain
        // already have their listeners.
        folder->no_clips.connect([this](const std::string& dir) { no_clips.push_back(dir); });
        folder->connect_storage();
        storage->start();
        queue.drain();
    }
};

TEST_F(Folder, CancellingTheFirstRunPromptKeepsAppStorageAndReloadsTheDeck) {
    make(true);
    ASSERT_TRUE(storage->needs_setup());
    folder->prompt_clips_folder();
    ASSERT_EQ(dialogs.open.size(), 1u);
    EXPECT_EQ(dialogs.open[0].title, "CHOOSE YOUR CLIPS FOLDER");  // no demo clips were installed
    // Drops the calls recorded during setup, so that front() below can only be a call caused by
    // the dismissal.
    lane.calls.clear();
    dialogs.dismiss_topmost();  // CANCEL, a tap beside it or Back
    queue.drain();
    EXPECT_FALSE(storage->needs_setup());
    EXPECT_EQ(lane.calls.front(), "scan");
    EXPECT_EQ(no_clips.size(), 1u);  // an empty pool shows the no-clips message
    EXPECT_EQ(status.text(), "CLIPS: APP STORAGE \u2014 0 CLIP(S)");
    lane.pool = {"/c/a.mp4", "/c/b.mp4"};
    // Emitted by hand with a made-up path: the deck takes over the folder, while the status still
    // names the place as APP STORAGE and takes its count from the pool.
    storage->folder_changed.emit("/c");
    EXPECT_EQ(lane.dir, "/c");
    EXPECT_EQ(lane.current, 0);  // nothing was current: the first clip plays
    EXPECT_EQ(status.text(), "CLIPS: APP STORAGE \u2014 2 CLIP(S)");
}

TEST_F(Folder, DemoClipsPacksAndImportsAnswerOnTheStatusLine) {
    make(false);
    // Nothing is copied in the first two cases, so the skipped count picks the message: 0 and 0
    // means there are no demo clips, 0 and 8 means all eight were there already.
    struct Demo {
        int copied, skipped;
        const char* want;
    } demos[] = {{0, 0, "NO DEMO CLIPS IN THIS BUILD"},
                 {0, 8, "DEMO CLIPS ALREADY IN APP STORAGE (8)"},
                 {3, 0, "DEMO CLIPS \u2014 3 ADDED TO APP STORAGE"}};
    for (const Demo& d : demos) {
        storage->demo_clips_done.emit(d.copied, d.skipped);
        EXPECT_EQ(status.text(), d.want);
    }
    // The status text picks the wording. For an error, the "error: " prefix is dropped and the
    // reason is put in capitals, so "error: zip is damaged" with 2 imported ends in "ZIP IS
    // DAMAGED (2 IMPORTED)".
    struct Pack {
        int imported, skipped;
        const char* status_text;
        const char* want;
    } packs[] = {{1, 0, "cancelled", "IMPORT CANCELLED \u2014 1 CLIP KEPT"},
                 {2, 0, "error: zip is damaged", "IMPORT FAILED \u2014 ZIP IS DAMAGED (2 IMPORTED)"},
                 {3, 1, "done", "IMPORTED 3 CLIPS, SKIPPED 1"}};
    for (const Pack& p : packs) {
        storage->pack_done.emit(p.imported, p.skipped, p.status_text);
        EXPECT_EQ(status.text(), p.want);
    }
    storage->import_done.emit({});
    EXPECT_EQ(status.text(), "NOTHING IMPORTED");
    lane.pool = {"/c/a.mp4"};
    // A single imported name is shown in its own case, unlike the failure reason and the progress
    // name below, which are put in capitals.
    storage->import_done.emit({"a.mp4"});
    EXPECT_EQ(status.text(), "IMPORTED \u2014 a.mp4");
    EXPECT_EQ(lane.current, 0);
    storage->import_failed.emit("no space");
    EXPECT_EQ(status.text(), "IMPORT FAILED \u2014 NO SPACE");
    storage->pack_progress.emit("x.mp4", 2, 0);
    EXPECT_EQ(status.text(), "FILE 2 \u2014 X.MP4");
    folder->import_pack();  // no storage component on the desktop
    EXPECT_EQ(status.text(), "IMPORT PACK NEEDS THE ANDROID BUILD");
}

TEST_F(Folder, RescanPlaysTheFirstClipOnlyWhenNothingIsCurrent) {
    make(false);
    folder->rescan();
    EXPECT_EQ(status.text(), "RESCANNED \u2014 0 CLIP(S)");
    lane.pool = {"/c/a.mp4", "/c/b.mp4", "/c/c.mp4"};
    folder->rescan();
    EXPECT_EQ(lane.current, 0);
    // Moves off the first clip, so a rescan that wrongly restarted the list would show as index 0
    // instead of 2.
    lane.play_index(2);
    lane.calls.clear();
    folder->rescan();
    EXPECT_EQ(lane.current, 2);
    // The whole list is compared, not just its front: with a clip current, the scan is the only
    // deck call the rescan may record.
    EXPECT_EQ(lane.calls, (std::vector<std::string>{"scan"}));
    EXPECT_EQ(status.text(), "RESCANNED \u2014 3 CLIP(S)");
}

}  // namespace
}  // namespace vxr
