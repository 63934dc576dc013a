/*
 * Exercises the clip-id functions and Storage against real files in a temporary folder, with a
 * fixed clock and a queue drained by hand. A test lays out files, settings or a fake component,
 * lets make() build and start a Storage, then checks results, signals, log lines and what is left
 * on disk. Order matters: start() reads settings, installs demo clips and clears leftovers, so
 * whatever it should find must exist before make(). scan() fills the index that resolve()
 * searches, so lookups come after a scan. The later tests send the same calls through
 * FakeStorageAccess and emit its signals directly.
 */
#include "core/storage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "core/config_file.h"
#include "platform/os/log.h"
#include "tests/native/storage_access_fake.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace vxr {
namespace {

// One isolated world per test. Declare it before the Storage it makes, so that the Storage is
// destroyed first: the defer callback points back into this object.
struct Rig {
    test::TempDir tmp;
    MainQueue queue;
    // Built from tmp, so tmp has to stay declared above data and demo; members are initialised in
    // declaration order.
    std::string data = (tmp / "data").string();
    std::string demo = (tmp / "demo_clips").string();

    // Returns a Storage that has already started, so files written afterwards are not seen by the
    // start-up steps. The plugin is passed as a raw pointer and stays owned by the caller. An
    // empty version makes app_version() answer "dev".
    std::unique_ptr<Storage> make(KOLVAStorage* plugin = nullptr, std::string version = "") {
        StorageOptions o;
        o.data_dir = data;
        o.demo_dir = demo;
        o.plugin = plugin;
        // Deferred work only lands in the queue. Nothing runs until a test calls queue.drain(),
        // which lets tests check the state between a request and its answer.
        o.defer = [this](std::function<void()> fn) { queue.post(std::move(fn)); };
        // A constant time makes derived values predictable: the mask file name contains this
        // number, and the ages of leftover files are counted back from it.
        o.unix_time = [] { return std::int64_t{1700000000}; };
        o.app_version = std::move(version);
        auto s = std::make_unique<Storage>(std::move(o));
        s->start();
        return s;
    }
    std::string clips() const { return data + "/clips"; }
    // The path is relative to the temporary folder, so "data/clips/" here must match what clips()
    // returns.
    void put(const std::string& rel, const std::string& bytes = "x") const { tmp.write("data/clips/" + rel, bytes); }
};

// The expected values are 32-bit FNV-1a hashes in lowercase hex. Pinning them matters because a
// changed hash would give every existing clip name a different id.
TEST(ClipId, KnownNamesHaveKnownIds) {
    const std::vector<std::pair<std::string, std::string>> known = {
        {"", "811c9dc5"}, {"a", "e40c292c"}, {"foobar", "bf9cf968"},
    };
    for (const auto& [name, id] : known) EXPECT_EQ(clip_id(name), id) << name;
    // The folder is part of the hashed name, so two clips both called a.mp4 in x and y get
    // different ids.
    EXPECT_EQ(clip_id("x/a.mp4").size(), 8u);
    EXPECT_NE(clip_id("x/a.mp4"), clip_id("y/a.mp4"));

    // A valid id is exactly eight characters from 0-9 and a-f. The bad list breaks one rule at a
    // time: uppercase letters, seven characters, nine characters, path characters, and a final g.
    for (const char* good : {"811c9dc5", "00000000", "ffffffff"}) EXPECT_TRUE(is_clip_id(good)) << good;
    for (const char* bad : {"", "811C9DC5", "811c9dc", "811c9dc55", "../../x", "811c9dcg"})
        EXPECT_FALSE(is_clip_id(bad)) << bad;
}

TEST(Storage, ScanListsOneLevelSortedByCharacterCode) {
    Rig rig;
    auto s = rig.make();
    // Each rejected name tests one rule. notes.txt and noext lack a clip extension, z.webm.part is
    // judged by its last extension, .hidden is a hidden folder, and x/deep/d.mp4 lies two levels
    // down. CLIP.MP4 and b.MOV show that the case of the extension does not matter.
    for (const char* f : {"a.mp4", "B.mp4", "CLIP.MP4", "notes.txt", "noext", "x/a.mp4", "y/a.mp4", "y/b.MOV",
                          ".hidden/h.mp4", "x/deep/d.mp4", "empty/readme.txt", "\xc3\xa9t\xc3\xa9.mkv", "z.webm.part"})
        rig.put(f);
    const std::string d = rig.clips();
    // The order follows character codes, not a language: B (0x42) comes before a (0x61), and the
    // accented name, which starts with byte 0xc3, comes last. A signed byte comparison would put
    // it first.
    const std::vector<std::string> expect = {"B.mp4", "CLIP.MP4", "a.mp4", "x/a.mp4", "y/a.mp4", "y/b.MOV",
                                             "\xc3\xa9t\xc3\xa9.mkv"};
    std::vector<std::string> paths = s->scan(d);
    // Stops the test on a wrong count, since the loop below indexes paths by the size of expect.
    ASSERT_EQ(paths.size(), expect.size());
    for (size_t i = 0; i < expect.size(); ++i) {
        EXPECT_EQ(paths[i], d + "/" + expect[i]);
        EXPECT_EQ(s->rel(paths[i]), expect[i]);
    }
    // Folders are listed even when they hold no clip, as "empty" shows, but hidden folders and
    // second-level ones such as x/deep are left out.
    EXPECT_EQ(s->folders(), (std::vector<std::string>{"empty", "x", "y"}));

    struct RelCase {
        std::string path, rel, folder;
    };
    const std::vector<RelCase> rels = {
        {d + "/y/b.MOV", "y/b.MOV", "y"},
        {d + "/a.mp4", "a.mp4", ""},
        {"/elsewhere/k/c.mp4", "c.mp4", ""},  // outside the clips folder: the bare name
        {d + "2/a.mp4", "a.mp4", ""},         // a sibling folder sharing the prefix is outside
        {"", "", ""},
    };
    for (const auto& c : rels) {
        EXPECT_EQ(s->rel(c.path), c.rel) << c.path;
        EXPECT_EQ(s->folder_of(c.path), c.folder) << c.path;
    }
    EXPECT_TRUE(s->app_storage_has_clips());
}

TEST(Storage, ScanOfAMissingFolderWarnsAndGivesNothing) {
    Rig rig;
    auto s = rig.make();
    rig.put("a.mp4");
    // This successful scan puts a.mp4 in the index first. Without it the last check would pass
    // even if a failed scan left the old index in place.
    s->scan(rig.clips());
    LogCapture cap;
    EXPECT_TRUE(s->scan(rig.tmp.path().string() + "/nope").empty());
    EXPECT_TRUE(cap.contains("[storage] could not open " + rig.tmp.path().string() + "/nope (err "));
    EXPECT_EQ(s->resolve(rig.clips(), "a.mp4"), "");  // the index belongs to the last scan
}

TEST(Storage, ResolveFindsSavedReferences) {
    Rig rig;
    auto s = rig.make();
    for (const char* f : {"x/a.mp4", "y/a.mp4", "b.mp4"}) rig.put(f);
    const std::string d = rig.clips();
    s->scan(d);
    // An exact relative path wins. A bare name then falls back to the first clip of that name in
    // scan order, so a.mp4 gives x/a.mp4 rather than y/a.mp4. Matching is case-sensitive, and an
    // empty key finds nothing.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"b.mp4", d + "/b.mp4"},     {"x/a.mp4", d + "/x/a.mp4"}, {"a.mp4", d + "/x/a.mp4"},
        {"z/a.mp4", ""},             {"A.mp4", ""},               {"", ""},
    };
    for (const auto& [key, want] : cases) EXPECT_EQ(s->resolve(d, key), want) << key;

    fs::remove(d + "/x/a.mp4");
    // The file was removed behind the Storage's back, so a new scan is needed to rebuild the index
    // before resolving again.
    s->scan(d);
    EXPECT_EQ(s->resolve(d, "x/a.mp4"), "");  // a key with "/" has no fallback
    EXPECT_EQ(s->resolve(d, "a.mp4"), d + "/y/a.mp4");
}

TEST(Storage, DesktopRunsWithoutTheComponent) {
    Rig rig;
    auto s = rig.make(nullptr, "1.2.0");
    // node() gives the running instance while one exists and null once it is destroyed, as checked
    // near the end of this test.
    EXPECT_EQ(Storage::node(), s.get());
    EXPECT_FALSE(s->available());
    EXPECT_FALSE(s->has_folder());
    EXPECT_FALSE(s->needs_setup());
    EXPECT_EQ(s->folder_label(), "APP STORAGE");
    EXPECT_EQ(s->clips_dir(), rig.clips());
    EXPECT_TRUE(fs::is_directory(rig.clips()));
    EXPECT_FALSE(s->import_clips());
    EXPECT_FALSE(s->import_pack());
    EXPECT_FALSE(s->pick_image());
    // These two return nothing; the test only needs them to be harmless when there is no component
    // to forward to.
    s->pick_folder();
    s->cancel_import();
    EXPECT_EQ(s->recordings_dir("/fallback"), "/fallback");
    EXPECT_EQ(s->app_version(), "1.2.0");
    EXPECT_EQ(s->playable(rig.clips() + "/a.mp4"), rig.clips() + "/a.mp4");
    EXPECT_EQ(s->playable("saf://clips/a.mp4"), "");

    int changed = 0;
    std::string dir;
    s->folder_changed.connect([&](std::string d) { ++changed, dir = d; });
    s->use_app_storage();
    EXPECT_EQ(changed, 1);  // during the call
    EXPECT_EQ(dir, rig.clips());
    // Reads the file back from disk to show that use_app_storage() saved the choice before
    // returning, rather than only keeping it in memory.
    SectionedConfigFile cfg;
    ASSERT_TRUE(cfg.load(rig.data + "/storage.cfg").ok());
    EXPECT_TRUE(cfg.get_bool("storage", "setup_done", false));
    s.reset();
    EXPECT_EQ(Storage::node(), nullptr);
    EXPECT_EQ(rig.make()->app_version(), "dev");
}

TEST(Storage, LocalDeleteRemovesOnlyClipsInTheFolder) {
    Rig rig;
    auto s = rig.make();
    rig.put("a.mp4");
    rig.put("x/b.mp4");
    rig.put("x/deep/c.mp4");
    rig.put("notes.txt");
    rig.tmp.write("data/secret.mp4", "keep");
    const std::string d = rig.clips();
    s->scan(d);
    // Each path is refused for its own reason: it leaves the folder through "..", is not a clip,
    // lies two levels down, is outside the folder, or does not exist. d + "/x/../a.mp4" leads to a
    // real clip, yet is refused because of the ".." in it.
    const std::vector<std::string> refused = {
        d + "/../secret.mp4", d + "/notes.txt", d + "/x/deep/c.mp4", rig.data + "/secret.mp4",
        d + "/missing.mp4",   d + "/x/../a.mp4", "",
    };
    for (const auto& p : refused) EXPECT_FALSE(s->delete_clip(p)) << p;
    EXPECT_TRUE(fs::exists(rig.data + "/secret.mp4"));
    EXPECT_TRUE(fs::exists(d + "/a.mp4"));
    EXPECT_TRUE(fs::exists(d + "/x/deep/c.mp4"));
    EXPECT_TRUE(s->delete_clip(d + "/a.mp4"));
    EXPECT_TRUE(s->delete_clip(d + "/x/b.mp4"));
    EXPECT_FALSE(fs::exists(d + "/a.mp4"));
    EXPECT_FALSE(fs::exists(d + "/x/b.mp4"));
}

// ---- demo clips ----

TEST(Storage, FirstRunInstallsDemoClipsOnceAndNeverOverwrites) {
    Rig rig;
    rig.tmp.write("demo_clips/" + Storage::DEMO_CLIPS[0], "demo zero");
    rig.tmp.write("demo_clips/" + Storage::DEMO_CLIPS[1], "demo one");
    rig.tmp.write("demo_clips/" + Storage::DEMO_CLIPS[2], "");  // empty: a failed copy
    rig.tmp.write("demo_clips/" + Storage::DEMO_CLIPS[4], "ident");
    // Takes the name of demo clip 1 before the first start, so the install has to keep these
    // bytes.
    rig.put(Storage::DEMO_CLIPS[1], "the performer's own");

    LogCapture cap;
    auto s = rig.make();
    // Two copies are clips 0 and 4. Clip 1 already exists, clip 2 is empty and fails, and the
    // remaining names have no source file.
    EXPECT_TRUE(cap.contains("[storage] demo clips: 2 copied to " + rig.clips()));
    EXPECT_TRUE(cap.contains("[storage] clips = " + rig.clips() + " (no SAF plugin: desktop/editor)"));
    EXPECT_EQ(test::read_file(rig.clips() + "/" + Storage::DEMO_CLIPS[0]), "demo zero");
    EXPECT_EQ(test::read_file(rig.clips() + "/" + Storage::DEMO_CLIPS[1]), "the performer's own");
    EXPECT_FALSE(fs::exists(rig.clips() + "/" + Storage::DEMO_CLIPS[2]));
    EXPECT_TRUE(s->demo_installed());
    for (const auto& e : fs::directory_iterator(rig.clips()))  // no temporary copies left behind
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();

    // The next run installs nothing, even after the clips were deleted.
    fs::remove(rig.clips() + "/" + Storage::DEMO_CLIPS[0]);
    // Destroys the first Storage explicitly. With the assignment below alone, the second would be
    // built and started while the first was still alive.
    s.reset();
    cap.clear();
    s = rig.make();
    EXPECT_FALSE(cap.contains("demo clips:"));
    EXPECT_FALSE(fs::exists(rig.clips() + "/" + Storage::DEMO_CLIPS[0]));

    // On request: answered after the call returns, counting copies and names already there.
    int done = 0, copied = -1, skipped = -1;
    s->demo_clips_done.connect([&](int c, int k) { ++done, copied = c, skipped = k; });
    s->load_demo_clips();
    // The signal must not fire inside load_demo_clips(); the answer waits in the queue until
    // drain().
    EXPECT_EQ(done, 0);
    rig.queue.drain();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(copied, 1);   // clip 0 again
    EXPECT_EQ(skipped, 2);  // clips 1 and 4 are there; clip 2 failed and counts in neither
}

TEST(Storage, WithoutPackagedClipsDemoRequestReportsNothing) {
    Rig rig;
    auto s = rig.make();
    std::vector<std::pair<int, int>> got;
    s->demo_clips_done.connect([&](int c, int k) { got.push_back({c, k}); });
    s->load_demo_clips();
    rig.queue.drain();
    // A request with nothing to copy still gets exactly one answer, with both counts zero, so a
    // caller waiting for it is not left hanging.
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(s->idle_clip_path(), "");
    EXPECT_EQ(s->splash_clip_path(), "");

    // A reply queued for a Storage that has gone is dropped.
    s->load_demo_clips();
    s.reset();
    rig.queue.drain();
    EXPECT_EQ(got.size(), 1u);
}

TEST(Storage, IdleAndSplashClipsAreStagedAndRefreshedWhenStale) {
    Rig rig;
    rig.tmp.write("demo_clips/" + std::string(Storage::SPLASH_CLIP), "splash v2");
    rig.tmp.write("demo_clips/" + std::string(Storage::IDLE_CLIP), "ident");
    auto s = rig.make();
    // The ident clip was installed into app storage, so it is taken from there.
    EXPECT_EQ(s->idle_clip_path(), rig.clips() + "/" + Storage::IDLE_CLIP);
    rig.tmp.write("data/demo_stage/" + std::string(Storage::SPLASH_CLIP), "old");  // a stale stage
    // The staged path is the same before and after a refresh, so only the content check below can
    // tell the new copy from "old". The splash clip stays out of the clips folder, where it would
    // show up as one of the performer's clips.
    const std::string splash = s->splash_clip_path();
    EXPECT_EQ(splash, rig.data + "/demo_stage/" + Storage::SPLASH_CLIP);
    EXPECT_EQ(test::read_file(splash), "splash v2");
    EXPECT_FALSE(fs::exists(rig.clips() + "/" + Storage::SPLASH_CLIP));
}

TEST(Storage, MalformedSettingsAreKeptAndReadAsDefaults) {
    Rig rig;
    // "tru" is not a valid boolean. The unreadable file is set aside with a .bad suffix instead of
    // being lost, and setup_done falls back to false.
    rig.tmp.write("data/storage.cfg", "[storage]\nsetup_done = tru\n");
    LogCapture cap;
    auto s = rig.make();
    EXPECT_TRUE(fs::exists(rig.data + "/storage.cfg.bad"));
    EXPECT_TRUE(cap.contains("[config]"));
    EXPECT_FALSE(s->setup_done());
}

// A leftover is removed only if it is a regular file directly inside one of the app's folders, is
// more than 60 seconds old, and has a matching name: a leading dot, a target name, then .tmp.,
// .tmp- or .part- and exactly six letters or digits. Failing any one of these keeps the file.
TEST(Storage, StartRemovesOnlyOldLeftoversOfInterruptedSaves) {
    Rig rig;
    const std::int64_t now_s = 1700000000;  // the rig's clock
    struct Case {
        std::string rel;  // under the rig's folder
        std::int64_t age_s;
        bool removed;
    };
    // The age limit is strict: 61 seconds is removed, 60 is kept. "young1" and "young2" are valid
    // six-character endings, so only their age of 5 seconds protects them. Ab3dE is too short,
    // Ab3dE9x too long, Ab3-E9 contains a hyphen, and .tmp.Ab3dE9 has no target name before the
    // marker.
    const std::vector<Case> cases = {
        {"data/.settings.cfg.tmp.Ab3dE9", 61, true},
        {"data/.storage.cfg.tmp.000000", 3600, true},
        {"data/clips/." + Storage::DEMO_CLIPS[5] + ".tmp.qWeRtY", 600, true},  // a demo copy cut short
        {"data/demo_stage/.vxr-ident-720.mp4.tmp.zzzzzz", 600, true},
        {"data/.regions.cfg.tmp.Ab3dE9", 60, false},  // another instance's save may be in flight
        {"data/.settings.cfg.tmp.young1", 5, false},
        {"data/notes.txt", 3600, false},
        {"data/clips/mine.mp4", 3600, false},
        {"data/settings.cfg.tmp.Ab3dE9", 3600, false},
        {"data/.settings.cfg.tmp-Ab3dE9", 3600, true},  // the one name every writer uses now
        {"data/thumbs/.0badc0de.webp.tmp-k2Lm9Q", 600, true},
        {"data/sequences/.slot_2.tmp-k2Lm9Q", 600, true},
        {"data/clips/.big.mp4.part-k2Lm9Q", 600, true},  // a download a kill cut short
        {"data/mask_sets/.set_1.cfg.tmp-k2Lm9Q", 600, true},
        {"data/thumbs/.0badc0de.webp.tmp-young2", 5, false},
        {"data/thumbs/0badc0de.webp", 3600, false},
        {"data/.settings.cfg.tmp.Ab3dE", 3600, false},
        {"data/.settings.cfg.tmp.Ab3dE9x", 3600, false},
        {"data/.settings.cfg.tmp.Ab3-E9", 3600, false},
        {"data/.tmp.Ab3dE9", 3600, false},
        {"data/clips/show/.a.mp4.tmp.Ab3dE9", 3600, false},  // below the folders
        {".outside.cfg.tmp.Ab3dE9", 3600, false},            // not our folder
    };
    for (const auto& c : cases) {
        const fs::path p = rig.tmp.write(c.rel, "part");
        // File times use file_clock, whose epoch may differ from the system clock's, hence the
        // conversion. Ages count back from the rig's fixed time, because the real write time would
        // make each age meaningless.
        fs::last_write_time(p, std::chrono::file_clock::from_sys(
                                   std::chrono::sys_seconds(std::chrono::seconds(now_s - c.age_s))));
    }
    // A directory with a matching name, made an hour old by borrowing the time of cases[1]. It
    // must survive, since only files are removed. Reordering the table could change that age and
    // weaken the check.
    const fs::path folder = rig.tmp / "data/.folder.cfg.tmp.Ab3dE9";
    fs::create_directory(folder);
    fs::last_write_time(folder, fs::last_write_time(rig.tmp / cases[1].rel));

    LogCapture cap;
    auto s = rig.make();
    for (const auto& c : cases) EXPECT_EQ(fs::exists(rig.tmp / c.rel), !c.removed) << c.rel;
    EXPECT_TRUE(fs::is_directory(folder));
    // Nine is the number of table rows marked removed: four with .tmp. and five with .tmp- or
    // .part-. Update it together with the table.
    EXPECT_TRUE(cap.contains("[storage] removed 9 temporary files left by interrupted saves"));
}

// ---- with the storage-access component ----

struct PluginRig : Rig {
    // tmp belongs to the base class, so it exists before the fake is built on its folders. The
    // fake in turn has to outlive the Storage that holds a pointer to it.
    test::FakeStorageAccess plugin{tmp / "tree", tmp / "cache"};
    void tree(const std::string& rel, const std::string& bytes = "v") { tmp.write("tree/" + rel, bytes); }
};

TEST(StorageWithComponent, FolderStateAndSetup) {
    struct Case {
        const char* name;
        std::string grant, label;
        bool has_folder, needs_setup;
        // Empty here means the app storage folder, whose path differs for each rig and so cannot
        // be written in the table.
        std::string clips_dir, folder_label;
    };
    // The grant alone decides whether there is a folder: without one the label "Shows" is ignored.
    // With a grant but no label, the path uses "clips" as its name while folder_label() stays
    // empty.
    const std::vector<Case> cases = {
        {"no grant", "", "Shows", false, true, "", "APP STORAGE"},
        {"granted", "tree:1", "Shows", true, false, "saf://Shows", "Shows"},
        {"empty label", "tree:1", "", true, false, "saf://clips", ""},
    };
    for (const auto& c : cases) {
        PluginRig rig;
        rig.plugin.granted_uri = c.grant;
        rig.plugin.label = c.label;
        auto s = rig.make(&rig.plugin);
        EXPECT_TRUE(s->available()) << c.name;
        EXPECT_EQ(s->has_folder(), c.has_folder) << c.name;
        EXPECT_EQ(s->needs_setup(), c.needs_setup) << c.name;
        EXPECT_EQ(s->clips_dir(), c.clips_dir.empty() ? rig.clips() : c.clips_dir) << c.name;
        EXPECT_EQ(s->folder_label(), c.folder_label) << c.name;
        EXPECT_EQ(s->folder_uri(), c.grant) << c.name;
    }
}

TEST(StorageWithComponent, ScanOfThePickedFolderPrefetchesAndStamps) {
    PluginRig rig;
    rig.plugin.granted_uri = "tree:1";
    for (const char* f : {"b.mp4", "A.MOV", "sub/c.mkv", "sub/readme.txt", "top.txt"}) rig.tree(f);
    auto s = rig.make(&rig.plugin);
    auto paths = s->scan(s->clips_dir());
    EXPECT_EQ(paths, (std::vector<std::string>{"saf://Shows/A.MOV", "saf://Shows/b.mp4", "saf://Shows/sub/c.mkv"}));
    EXPECT_EQ(s->folders(), (std::vector<std::string>{"sub"}));
    EXPECT_EQ(s->rel(paths[2]), "sub/c.mkv");
    EXPECT_EQ(s->document_uri(paths[2]), "doc:sub/c.mkv");
    EXPECT_TRUE(s->exists(paths[0]));
    EXPECT_FALSE(s->exists("saf://Shows/gone.mp4"));
    // The prefetch receives the document URIs of the clips in scan order; the two text files are
    // left out.
    EXPECT_EQ(rig.plugin.last_prefetch, R"(["doc:A.MOV","doc:b.mp4","doc:sub/c.mkv"])");
    EXPECT_EQ(rig.plugin.calls.back(), "prefetch 2048");

    // The same relative name keeps its id in either folder.
    EXPECT_EQ(clip_id(s->rel("saf://Shows/sub/c.mkv")), clip_id("sub/c.mkv"));

    // scan() remembers the component's stamp, and a later, different stamp means the folder
    // changed. An empty stamp counts as unchanged.
    EXPECT_FALSE(s->folder_changed_since_scan());
    rig.plugin.stamp = "";
    EXPECT_FALSE(s->folder_changed_since_scan());  // cannot tell
    rig.plugin.stamp = "stamp-2";
    EXPECT_TRUE(s->folder_changed_since_scan());
}

TEST(StorageWithComponent, ListingsThatAreNotCleanArraysReadSafely) {
    PluginRig rig;
    rig.plugin.granted_uri = "tree:1";
    auto s = rig.make(&rig.plugin);
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"{}", {}},
        {"not json", {}},
        {R"([1, "x", null])", {}},
        {R"([{"name": 5}, {"name": "", "document_uri": "d"}, {"folder": "f"}])", {}},
        {R"([{"name": "../up.mp4", "document_uri": "d1"}, {"name": "a/b.mp4", "document_uri": "d2"},
             {"name": "ok.mp4", "folder": "..", "document_uri": "d3"},
             {"name": "ok.mp4", "folder": "a/b", "document_uri": "d4"},
             {"name": "fine.mp4", "folder": "f", "document_uri": "d5"},
             {"name": "fine.mp4", "folder": 7, "document_uri": "d6"}])",
         {"saf://Shows/f/fine.mp4", "saf://Shows/fine.mp4"}},
    };
    for (const auto& [answer, want] : cases) {
        rig.plugin.listing_override = answer;
        EXPECT_EQ(s->scan(s->clips_dir()), want) << answer;
    }
    // An empty URI lists nothing, even though the override still holds two usable entries at this
    // point.
    EXPECT_TRUE(s->list_media("").empty());
}

TEST(StorageWithComponent, PlayableUsesCacheThenDirectPathThenCopies) {
    PluginRig rig;
    rig.plugin.granted_uri = "tree:1";
    // Each file contains its own name, so a copy can later be recognised by its content.
    for (const char* f : {"a.mp4", "b.mp4", "c.mp4"}) rig.tree(f, f);
    rig.tmp.write("cache/a.mp4", "cached a");
    auto s = rig.make(&rig.plugin);
    s->scan(s->clips_dir());

    // A cached copy is used first, and the zero count shows that no direct path was even
    // requested.
    EXPECT_EQ(s->playable("saf://Shows/a.mp4"), (rig.tmp / "cache/a.mp4").string());
    EXPECT_EQ(rig.plugin.playable_path_calls, 0);
    EXPECT_EQ(s->playable("saf://Shows/b.mp4"), (rig.tmp / "tree/b.mp4").string());
    EXPECT_EQ(rig.plugin.playable_path_calls, 1);

    rig.plugin.refuse_direct = true;
    rig.tmp.write("cache/other", "");
    LogCapture cap;
    const std::string c = s->playable("saf://Shows/c.mp4");
    EXPECT_EQ(test::read_file(c), "c.mp4");
    EXPECT_TRUE(cap.contains("[storage] c.mp4: fd refused, cached copy in "));
    // After one refusal, uncached clips are copied without asking for a direct path again.
    fs::remove(rig.tmp / "cache/c.mp4");
    EXPECT_FALSE(s->playable("saf://Shows/c.mp4").empty());
    // The two direct-path requests are b.mp4 and the first try at c.mp4. The second c.mp4 went
    // straight to copying, which is why copies also stand at two.
    EXPECT_EQ(rig.plugin.playable_path_calls, 2);
    EXPECT_EQ(rig.plugin.copy_to_cache_calls, 2);

    cap.clear();
    EXPECT_EQ(s->playable("saf://Shows/gone.mp4"), "");
    EXPECT_TRUE(cap.contains("[storage] gone.mp4 is not in the folder any more"));
}

TEST(StorageWithComponent, DeleteGoesThroughTheComponentAndLeavesTheIndex) {
    PluginRig rig;
    rig.plugin.granted_uri = "tree:1";
    rig.tree("x/a.mp4");
    rig.tree("y/a.mp4");
    auto s = rig.make(&rig.plugin);
    const std::string d = s->clips_dir();
    s->scan(d);
    EXPECT_TRUE(s->delete_clip("saf://Shows/x/a.mp4"));
    EXPECT_FALSE(fs::exists(rig.tmp / "tree/x/a.mp4"));
    EXPECT_FALSE(s->exists("saf://Shows/x/a.mp4"));
    // No rescan happens in between: the delete itself took x/a.mp4 out of the index, so the bare
    // name now falls through to the copy in y. Deleting the same path again fails for the same
    // reason.
    EXPECT_EQ(s->resolve(d, "a.mp4"), d + "/y/a.mp4");
    EXPECT_FALSE(s->delete_clip("saf://Shows/x/a.mp4"));
    EXPECT_FALSE(s->delete_clip("saf://Shows/never.mp4"));
}

TEST(StorageWithComponent, FolderPickReplacesTheFolderAndResolvesAgainstIt) {
    PluginRig rig;
    rig.put("x/a.mp4");
    rig.tree("x/a.mp4");
    auto s = rig.make(&rig.plugin);
    EXPECT_TRUE(s->needs_setup());
    // Indexes app storage first, so the same saved key "x/a.mp4" can be shown to resolve to a
    // different file after the pick.
    s->scan(s->clips_dir());
    EXPECT_EQ(s->resolve(s->clips_dir(), "x/a.mp4"), rig.clips() + "/x/a.mp4");

    std::vector<std::string> changes;
    s->folder_changed.connect([&](std::string d) { changes.push_back(d); });
    LogCapture cap;
    // The handlers run during emit(), so the new folder, the signal, the log line and the saved
    // settings can be checked without draining the queue.
    rig.plugin.folder_picked.emit("tree:9", "Gig");
    EXPECT_EQ(changes, (std::vector<std::string>{"saf://Gig"}));
    EXPECT_TRUE(cap.contains("[storage] folder picked: Gig (tree:9)"));
    EXPECT_FALSE(s->needs_setup());
    EXPECT_EQ(s->rel(rig.clips() + "/x/a.mp4"), "a.mp4");  // the old folder is outside now

    const std::string d = s->clips_dir();
    s->scan(d);
    EXPECT_EQ(s->resolve(d, "x/a.mp4"), "saf://Gig/x/a.mp4");
    // scan() makes two more component calls after the listing, which puts listMedia third from the
    // end. Adding a component call to the scan shifts this index.
    EXPECT_EQ(rig.plugin.calls[rig.plugin.calls.size() - 3], "listMedia tree:9");

    SectionedConfigFile cfg;
    ASSERT_TRUE(cfg.load(rig.data + "/storage.cfg").ok());
    EXPECT_TRUE(cfg.get_bool("storage", "setup_done", false));
    EXPECT_EQ(cfg.get_text("storage", "folder_uri", ""), "tree:9");
    EXPECT_EQ(cfg.get_text("storage", "folder_label", ""), "Gig");
}

TEST(StorageWithComponent, ComponentAnswersBecomeStorageSignals) {
    PluginRig rig;
    rig.plugin.granted_uri = "tree:1";
    rig.plugin.version = "7.1";
    rig.plugin.recordings = "/shared/rec";
    auto s = rig.make(&rig.plugin);
    // All signals write into one list, so the comparison checks their order and catches extra or
    // missing ones as well as their values.
    std::vector<std::string> got;
    s->folder_pick_cancelled.connect([&] { got.push_back("cancelled"); });
    s->import_progress.connect([&](std::string n, int i, int k) { got.push_back("progress " + n + " " + std::to_string(i) + "/" + std::to_string(k)); });
    s->import_done.connect([&](std::vector<std::string> names) {
        std::string t = "done";
        for (auto& n : names) t += " " + n;
        got.push_back(t);
    });
    s->import_failed.connect([&](std::string r) { got.push_back("failed " + r); });
    s->image_picked.connect([&](std::string p) { got.push_back("image " + p); });
    s->demo_clips_done.connect([&](int c, int k) { got.push_back("demo " + std::to_string(c) + " " + std::to_string(k)); });
    s->pack_progress.connect([&](std::string n, int i, int k) { got.push_back("pack " + n + " " + std::to_string(i) + "/" + std::to_string(k)); });
    s->pack_done.connect([&](int i, int k, std::string st) { got.push_back("packed " + std::to_string(i) + " " + std::to_string(k) + " " + st); });

    rig.plugin.folder_pick_cancelled.emit();
    rig.plugin.import_progress.emit("a.mp4", 1, 2);
    // The 3 is not text and is skipped, leaving two names. Unreadable JSON still produces
    // import_done, with an empty list, so the import is seen to end.
    rig.plugin.import_done.emit(R"(["a.mp4", 3, "b.mp4"])");
    rig.plugin.import_done.emit("{oops");
    rig.plugin.import_failed.emit("no space");
    rig.plugin.image_picked.emit("");
    rig.plugin.files_copied.emit(3, 5);
    // A total of 0 is passed on unchanged, so a listener must not divide by it.
    rig.plugin.pack_progress.emit("z.mp4", 2, 0);
    rig.plugin.pack_done.emit(4, 1, "cancelled");
    EXPECT_EQ(got, (std::vector<std::string>{"cancelled", "progress a.mp4 1/2", "done a.mp4 b.mp4", "done",
                                             "failed no space", "image ", "demo 3 5", "pack z.mp4 2/0",
                                             "packed 4 1 cancelled"}));
    LogCapture cap;
    // Prefetch results are only logged, and the wording changes between one copy and several.
    rig.plugin.prefetch_done.emit(1, 10);
    rig.plugin.prefetch_done.emit(2, 20);
    EXPECT_TRUE(cap.contains("[storage] prefetch: 1 new copy, 10 MB cached"));
    EXPECT_TRUE(cap.contains("[storage] prefetch: 2 new copies, 20 MB cached"));

    EXPECT_TRUE(s->import_clips());
    EXPECT_EQ(rig.plugin.last_import_destination, "tree:1");
    EXPECT_TRUE(s->import_pack());
    EXPECT_EQ(rig.plugin.calls.back(), "importPack tree:1");
    s->cancel_import();
    EXPECT_EQ(rig.plugin.calls.back(), "cancelImport");
    s->pick_folder();
    EXPECT_EQ(rig.plugin.calls.back(), "pickFolder");
    EXPECT_TRUE(s->pick_image());
    // The name comes from the rig's clock in seconds, and the component is given a full local path
    // to write to.
    EXPECT_EQ(rig.plugin.last_image_destination, rig.data + "/masks/mask_1700000000.png");
    EXPECT_TRUE(fs::is_directory(rig.data + "/masks"));
    EXPECT_EQ(s->app_version(), "7.1");
    EXPECT_EQ(s->recordings_dir("/fallback"), "/shared/rec");

    // A Storage that has gone hears nothing more from the component.
    s.reset();
    rig.plugin.import_failed.emit("late");
    EXPECT_EQ(got.back(), "packed 4 1 cancelled");
}

TEST(StorageWithComponent, DemoClipsGoIntoThePickedFolderAsStagedFiles) {
    PluginRig rig;
    rig.plugin.granted_uri = "tree:1";
    rig.tmp.write("demo_clips/" + Storage::DEMO_CLIPS[3], "t3");
    rig.tmp.write("demo_clips/" + Storage::DEMO_CLIPS[5], "l3");
    auto s = rig.make(&rig.plugin);
    // start() had installed both clips into app storage. Deleting clip 5 leaves clip 3 to be taken
    // from there, while clip 5 has to be copied to the staging folder before its path can be
    // handed over.
    fs::remove(rig.clips() + "/" + Storage::DEMO_CLIPS[5]);  // not in app storage: staged instead
    s->load_demo_clips();
    EXPECT_EQ(rig.plugin.calls.back(), "copyFilesIntoTree tree:1");
    EXPECT_EQ(rig.plugin.last_copy_into_tree, "[\"" + rig.clips() + "/" + Storage::DEMO_CLIPS[3] + "\",\"" +
                                                  rig.data + "/demo_stage/" + Storage::DEMO_CLIPS[5] + "\"]");

    // Without any packaged clip the component gets an empty array.
    PluginRig bare;
    bare.plugin.granted_uri = "tree:1";
    auto t = bare.make(&bare.plugin);
    t->load_demo_clips();
    // The component is still called when there is nothing to copy, since its files_copied signal
    // is what becomes demo_clips_done.
    EXPECT_EQ(bare.plugin.last_copy_into_tree, "[]");
    EXPECT_TRUE(bare.queue.empty());  // the answer comes from the component's files_copied
}

TEST(StorageWithComponent, ImportWithoutAFolderGoesToAppStorage) {
    PluginRig rig;
    auto s = rig.make(&rig.plugin);
    EXPECT_TRUE(s->import_clips());
    // With no picked folder the destination is a plain local path instead of a tree URI. A clip
    // import accepts either, but a pack import is refused.
    EXPECT_EQ(rig.plugin.last_import_destination, rig.clips());
    EXPECT_FALSE(s->import_pack());  // needs a picked folder
}

}  // namespace
}  // namespace vxr
