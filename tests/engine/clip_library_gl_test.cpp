#include "engine/clip_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/os/log.h"
#include "tests/engine/lane_gl_fixture.h"

namespace fs = std::filesystem;

namespace vxr {
namespace {

class ClipLibraryTest : public test::LaneGlTest {
protected:
    void SetUp() override {
        LaneGlTest::SetUp();
        for (const char* f : {"b.mp4", "a.mp4", "live/x.mp4", "live/y.mp4", "zz/z.mp4", "empty/readme.txt"})
            tmp.write("data/clips/" + std::string(f), "x");
        make_storage();
        engine = std::make_unique<ClipEngine>(lane_options(16, 9));
        library = std::make_unique<ClipLibrary>(ClipLibraryOptions{storage.get(), data(), defer_fn()});
        library->library_ready.connect([this] { ++ready; });
        library->folder_updated.connect([this](const FolderId& f) { updated.push_back(f); });
    }
    void TearDown() override {
        library.reset();
        LaneGlTest::TearDown();
    }
    std::string clip(const std::string& rel) const { return data() + "/clips/" + rel; }

    std::unique_ptr<ClipLibrary> library;
    int ready = 0;
    std::vector<FolderId> updated;
};

TEST_F(ClipLibraryTest, RebuildsRecordsAndFoldersFromTheLaneInPlayOrder) {
    library->bind(*engine);
    EXPECT_FALSE(library->is_ready());
    LogCapture log;
    run_deferred();  // the lane starts: clips_ready rebuilds at once, clips_scanned once more at the end of the frame
    EXPECT_EQ(ready, 2);
    ASSERT_TRUE(library->is_ready());
    EXPECT_TRUE(log.contains("[ClipLibrary] 5 clips · all=5 live=5 parked=0")) << log.text();
    EXPECT_TRUE(fs::is_directory(data() + "/thumbs"));

    const std::vector<std::string> rels = {"a.mp4", "b.mp4", "live/x.mp4", "live/y.mp4", "zz/z.mp4"};
    std::vector<ClipId> want;
    for (const auto& r : rels) want.push_back(clip_id(r));
    EXPECT_EQ(library->get_folder("all").clip_ids, want);
    const ClipData* x = library->get_clip(clip_id("live/x.mp4"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->path, clip("live/x.mp4"));
    EXPECT_EQ(x->display_name, "x.mp4");
    EXPECT_EQ(x->folder, "live");
    EXPECT_EQ(x->source_type, SourceType::LOCAL);
    EXPECT_EQ(x->thumb_cache_path, data() + "/thumbs/" + clip_id("live/x.mp4") + ".webp");
    EXPECT_EQ(library->path_for(clip_id("zz/z.mp4")), clip("zz/z.mp4"));
    EXPECT_EQ(library->path_for("00000000"), "");
    EXPECT_EQ(library->get_clip("00000000"), nullptr);
    EXPECT_EQ(library->id_for_path(clip("not/held.mp4")), clip_id("not/held.mp4")) << "any path has an id";
    EXPECT_EQ(library->id_for_path(""), clip_id(""));

    EXPECT_EQ(library->folder_ids(), (std::vector<FolderId>{"all", "live", "parked", "dir:live", "dir:zz"}));
    const std::vector<FolderId> last_updates(updated.end() - 5, updated.end());
    EXPECT_EQ(last_updates, library->folder_ids());

    // "live" here is a sub-folder's name, which is not the LIVE tab.
    engine->set_live({clip("a.mp4"), clip("zz/z.mp4")});
    updated.clear();
    library->refresh_live();
    EXPECT_EQ(updated, (std::vector<FolderId>{"all", "live", "parked"}));
    struct Case {
        FolderId id;
        std::string name;
        std::vector<std::string> rels;
    };
    const std::vector<Case> cases = {
        {"all", "ALL", rels},
        {"live", "LIVE", {"a.mp4", "zz/z.mp4"}},
        {"parked", "PARKED", {"b.mp4", "live/x.mp4", "live/y.mp4"}},
        {"dir:live", "live", {"live/x.mp4", "live/y.mp4"}},
        {"dir:empty", "empty", {}},
        {"bogus", "ALL", rels},
    };
    for (const auto& c : cases) {
        const Folder f = library->get_folder(c.id);
        std::vector<ClipId> ids;
        for (const auto& r : c.rels) ids.push_back(clip_id(r));
        EXPECT_EQ(f.name, c.name) << c.id;
        EXPECT_EQ(f.clip_ids, ids) << c.id;
    }
}

TEST_F(ClipLibraryTest, RecordsKeepTheirIdentityAndScansCoalesceIntoOneRebuildPerFrame) {
    library->bind(*engine);
    run_deferred();
    const ClipData* a = library->get_clip(clip_id("a.mp4"));
    ASSERT_NE(a, nullptr);
    fs::remove_all(data() + "/clips/zz");
    tmp.write("data/clips/c.mp4", "x");
    ready = 0;
    engine->scan();
    engine->scan();
    engine->scan();
    EXPECT_EQ(ready, 0) << "queued for the end of the frame";
    run_deferred();
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(library->get_clip(clip_id("a.mp4")), a) << "the same record";
    EXPECT_EQ(library->get_clip(clip_id("zz/z.mp4")), nullptr);
    EXPECT_NE(library->get_clip(clip_id("c.mp4")), nullptr);
    EXPECT_EQ(library->folder_ids(), (std::vector<FolderId>{"all", "live", "parked", "dir:live"}))
        << "a sub-folder is listed only while it holds a clip";

    // Bound to a lane that already has clips: rebuilds at once.
    ClipLibrary second({storage.get(), data(), [this](std::function<void()> fn) { deferred.push_back(std::move(fn)); }});
    second.bind(*engine);
    EXPECT_TRUE(second.is_ready());
    EXPECT_EQ(second.get_folder("all").clip_ids.size(), 5u);
}

// A rescan lists the folder on a worker and the frame only applies what came back: nothing changes until
// the listing is applied, and then the lane, the storage's index and the library are what a synchronous
// scan of the same folder gives (links followed, hidden sub-folders and non-clips left out).
TEST_F(ClipLibraryTest, ARescanListsOnTheWorkerAndAppliesWhatASynchronousScanGives) {
    library->bind(*engine);
    run_deferred();
    const std::vector<std::string> before = engine->clips;
    fs::remove_all(data() + "/clips/zz");
    for (const char* f : {"c.mp4", "live/w.MOV", ".hidden/h.mp4", "notes.txt", "new/n.mp4"})
        tmp.write("data/clips/" + std::string(f), "x");
    fs::create_symlink(clip("a.mp4"), clip("linked.mp4"));
    fs::create_directory_symlink(data() + "/clips/live", data() + "/clips/via_link");
    int scanned = 0, applied = 0;
    engine->clips_scanned.connect([&](int) { ++scanned; });
    auto drain_until = [&](const std::function<bool()>& done) {
        // The worker's own pace decides; the cap is wall time and generous, so a busy machine only waits longer.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            queue.drain();
        }
        return done();
    };
    // Asked twice before the first listing is back: one listing is applied, both callers are answered.
    engine->rescan([&] { ++applied; });
    engine->rescan([&] { ++applied; });
    EXPECT_TRUE(engine->rescan_pending());
    EXPECT_EQ(engine->clips, before) << "nothing applied in the frame that asked";
    ASSERT_TRUE(drain_until([&] { return applied == 2; }));
    EXPECT_EQ(scanned, 1);
    run_deferred();
    const std::vector<std::string> async_clips = engine->clips;
    const std::vector<std::string> async_folders = storage->folders();
    const std::vector<ClipId> async_all = library->get_folder("all").clip_ids;
    const std::vector<FolderId> async_ids = library->folder_ids();

    const std::vector<std::string> listed = storage->scan(engine->clips_dir);
    EXPECT_EQ(async_clips, listed);
    EXPECT_EQ(async_folders, storage->folders());
    EXPECT_EQ(async_folders, (std::vector<std::string>{"empty", "live", "new", "via_link"}));
    EXPECT_NE(std::find(listed.begin(), listed.end(), clip("linked.mp4")), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), clip("via_link/x.mp4")), listed.end());
    EXPECT_EQ(storage->resolve(engine->clips_dir, "c.mp4"), clip("c.mp4"));
    engine->scan();
    run_deferred();
    EXPECT_EQ(library->get_folder("all").clip_ids, async_all);
    EXPECT_EQ(library->folder_ids(), async_ids);

    // A synchronous scan while a listing is out: the listing is dropped, its caller still answered.
    engine->rescan([&] { ++applied; });
    tmp.write("data/clips/d.mp4", "x");
    engine->scan();
    const int scans = scanned;
    ASSERT_TRUE(drain_until([&] { return applied == 3; }));
    EXPECT_EQ(scanned, scans);
    EXPECT_EQ(engine->clips, storage->scan(engine->clips_dir));

    // The lane moves to another folder while a listing of the old one is out: the caller is answered
    // with the new folder's list, not the old one's.
    tmp.write("other/o.mp4", "x");
    engine->rescan([&] { ++applied; });
    engine->clips_dir = tmp.path().string() + "/other";
    ASSERT_TRUE(drain_until([&] { return applied == 4; }));
    EXPECT_EQ(engine->clips, std::vector<std::string>{tmp.path().string() + "/other/o.mp4"});
}

}  // namespace
}  // namespace vxr
