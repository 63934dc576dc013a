// The clip pool as the controller answers the clip grid, with fakes over real clip files: a long press
// dragged into the strip queues or inserts the clip, a drop on another cell reorders deck A and writes
// "order", curate taps park and unpark and write or erase "live", a removal refuses what it must and
// otherwise deletes the file and every slot of the clip, playlist.cfg comes back on the next start and a
// damaged one is kept as .bad until the first change replaces it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/deck/clip_pool.h"
#include "controller/deck/playlist_file.h"
#include "controller/show_controller.h"
#include "core/config_file.h"
#include "core/storage.h"
#include "platform/scene/clock.h"
#include "platform/scene/scene_tree.h"
#include "platform/scene/timers.h"
#include "platform/ui/ui_root.h"
#include "ui/clip_drag_picture.h"
#include "tests/controller/controller_fakes.h"
#include "tests/controller/show_rig.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/deck_fixture.h"

namespace vxr {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

TEST(ClipPoolRules, ReorderPutsTheMovedClipJustBeforeTheTargetAndLiveTogglesKeepOneLive) {
    const Names pool = {"a", "b", "c", "d", "e"};
    struct Reorder {
        std::string moved, target;
        std::optional<Names> out;
    };
    const Reorder reorders[] = {
        {"b", "e", Names{"a", "c", "d", "b", "e"}},  // forwards: just before the target
        {"e", "b", Names{"a", "e", "b", "c", "d"}},  // backwards
        {"a", "b", Names{"a", "b", "c", "d", "e"}},  // onto its neighbour: where it was
        {"c", "c", std::nullopt},
        {"x", "c", std::nullopt},
        {"c", "x", std::nullopt},
    };
    for (const Reorder& r : reorders) EXPECT_EQ(reorder_before(pool, r.moved, r.target), r.out) << r.moved << r.target;

    struct Toggle {
        Names live;
        std::string path;
        std::optional<Names> out;  // empty: every clip live
    };
    const Toggle toggles[] = {
        {{}, "c", Names{"a", "b", "d", "e"}},          // all live, one parked: four names
        {{"a", "b", "d", "e"}, "c", Names{}},          // unparked again: everything live
        {{"c"}, "c", std::nullopt},                    // the only live clip stays live
        {{"x.mp4"}, "b", Names{"b"}},                  // a set from another folder: the first unpark
        {{"e", "a"}, "a", Names{"e"}},                 // in list order
    };
    for (const Toggle& t : toggles) EXPECT_EQ(toggle_live(pool, t.live, t.path), t.out) << t.path;
}

// Deck A over the clips folder: a scan lists the files as Storage does, keeping the clip on air.
struct DiskDeck : test::FakeDeck {
    Storage* storage = nullptr;
    void scan() override {
        calls.push_back("scan");
        std::string on_air = current >= 0 && current < (int)pool.size() ? pool[(size_t)current] : "";
        pool = storage->scan(dir);
        auto it = std::find(pool.begin(), pool.end(), on_air);
        current = it == pool.end() ? -1 : (int)(it - pool.begin());
    }
};

// The library as the grid reads it, rebuilt from deck A as the real one is.
struct PoolSource : test::FakeDeckSource {
    Storage* storage = nullptr;
    const DeckEngine* lane = nullptr;
    std::string thumbs;
    int all_thumbs = 0;
    ClipId id_for_path(const ClipPath& p) const override { return clip_id(storage->rel(p)); }
    void rebuild_library() override {
        folders.clear();
        clips.clear();
        for (const std::string& p : lane->clips()) {
            add(id_for_path(p), p.substr(p.rfind('/') + 1), lane->is_live(p));
            clips[id_for_path(p)].path = p;
            clips[id_for_path(p)].thumb_cache_path = thumbs + "/" + id_for_path(p) + ".webp";
        }
        deck = lane->clips();
        folder_updated.emit("all");
    }
    void refresh_live() override {
        for (auto& [id, d] : clips) d.is_live = lane->is_live(d.path);
    }
    void request_all_thumbnails() override { ++all_thumbs; }
};

struct Tabs : FolderSource {
    std::vector<std::string> folder_ids() const override { return {"all", "live", "parked"}; }
    std::string folder_name(const std::string& id) const override { return id; }
};

struct PoolShow : test::ShowRigOver<DiskDeck, PoolSource, Tabs> {
    PoolSource& src = views;
    test::FakeDialogs dialogs;

    PoolShow() {
        tree.set_input_handler(ui);
        lane.storage = storage.get();
        lane.dir = storage->clips_dir();
        fs::create_directories(lane.dir);
        src.storage = storage.get();
        src.lane = &lane;
        src.thumbs = (dir / "thumbs").string();
        fs::create_directories(src.thumbs);
        for (const char* n : {"a", "b", "c", "d", "e"}) add_clip(n);
    }
    ~PoolShow() override {
        tree.set_input_handler(nullptr);
        drop();
    }
    void add_clip(const std::string& n) { std::ofstream(lane.dir + "/" + n + ".mp4") << "x"; }
    std::string path(const std::string& n) const { return lane.dir + "/" + n + ".mp4"; }
    ClipId id(const std::string& n) const { return clip_id(n + ".mp4"); }
    // A start: deck A's first scan in scan order, then its clips_ready (the saved order applies here),
    // the library after it, the first clip on air.
    void make() {
        if (show) {
            tree.root().remove_child(show);
            // The lane outlives the controller here: the old one's handlers go with it.
            lane.clips_ready.disconnect_all();
            lane.clip_changed.disconnect_all();
            lane.clip_missing.disconnect_all();
            lane.swap_held.disconnect_all();
            lane.clips_unplayable.disconnect_all();
            lane.active_texture_changed.disconnect_all();
        }
        lane.pool.clear();
        lane.live.clear();
        lane.current = -1;
        ShowRigOver::make(context());
        show->dialogs().attach(dialogs);
        lane.scan();
        lane.clips_ready.emit((int)lane.pool.size());
        src.rebuild_library();
        lane.play_index(0);
    }
    ClipPool& pool() { return show->clip_pool(); }
    ClipGrid* open_grid() {
        if (!show->deck_views().shown()) show->deck_views().toggle();
        return show->deck_views().grid();
    }
    std::string flash() { return show->deck_views().strip()->flash_label()->text(); }
    Names file_names() const {
        Names out;
        for (const std::string& p : lane.pool) out.push_back(p.substr(p.rfind('/') + 1, 1));
        return out;
    }
    std::string playlist() const { return (dir / PLAYLIST_FILE_NAME).string(); }
    std::optional<Names> key(const std::string& k) {
        SectionedConfigFile f;
        if (!f.load(playlist()).ok() || !f.has_key("playlist", k)) return std::nullopt;
        return f.get_text_array("playlist", k);
    }
    void frames(double sec) {
        for (double t = 0; t < sec; t += 0.05) {
            tree.process(0.05);
            tree.flush_deferred();
            tree.timers().advance(0.05);
            tree.flush_frees();
        }
    }
    InputStage touch(InputType type, Vec2 at) {
        InputEvent e;
        e.type = type;
        e.position = {at.x, at.y};
        return tree.dispatch_input(e);
    }
    void accept() {
        ASSERT_FALSE(dialogs.open.empty());
        auto fn = dialogs.open.back().retry;
        dialogs.open.pop_back();
        fn();
    }
};

TEST_F(PoolShow, ALongPressOnACellQueuesTheClipOnTheStripsLaneOrInsertsItWhereItIsDropped) {
    make();
    ClipGrid* grid = open_grid();
    // The start-up splash takes every touch until its first one ends it.
    touch(InputType::TOUCH_DOWN, {5, 5});
    touch(InputType::TOUCH_UP, {5, 5});
    frames(2.0);
    ui->update_layout();
    ASSERT_EQ(grid->shown_ids().size(), 5u);
    auto cell = [&](int i) {
        return grid->global_position() + Vec2{grid->left_margin() + i * (ClipGrid::CELL_W + ClipGrid::GAP) + 40,
                                              ClipGrid::HEADER_H + ClipGrid::PAD + 40};
    };
    Sequence& seq = show->sequencer().lane(LaneIndex::A).sequence;

    // Held still and released where it was: queued at the end of lane A.
    touch(InputType::TOUCH_DOWN, cell(1));
    frames(0.45);  // past the grid's long press, short of the help card's hold
    EXPECT_TRUE(grid->is_grabbing());
    touch(InputType::TOUCH_UP, cell(1));
    EXPECT_EQ(seq.entries(), std::vector<ClipId>({id("b")}));
    EXPECT_EQ(show->status().text(), "QUEUED A \u2014 B.MP4");
    EXPECT_TRUE(pool().grabbed_id().empty());

    // Dragged onto the strip: inserted at the slot under the finger, the drag picture gone after.
    seq.append(id("c"));
    SequenceStrip* strip = show->deck_views().strip();
    Vec2 front = strip->global_position() + Vec2{SequenceStrip::PAD + 2, SequenceStrip::TITLE_H + 30};
    touch(InputType::TOUCH_DOWN, cell(3));
    frames(0.45);
    touch(InputType::TOUCH_MOVE, front);
    EXPECT_GT(strip->marker_rect().w, 0);
    touch(InputType::TOUCH_UP, front);
    EXPECT_EQ(seq.entries(), std::vector<ClipId>({id("d"), id("b"), id("c")}));
    EXPECT_EQ(show->status().text(), "INSERTED A \u2014 D.MP4");
    EXPECT_EQ(strip->marker_rect().w, 0);
    ASSERT_NE(pool().drag_picture(), nullptr);
    EXPECT_FALSE(pool().drag_picture()->is_visible());

    // Released on another cell: the pool's order, not the strip.
    touch(InputType::TOUCH_DOWN, cell(0));
    frames(0.45);
    touch(InputType::TOUCH_MOVE, cell(2));
    touch(InputType::TOUCH_UP, cell(2));
    EXPECT_EQ(file_names(), Names({"b", "a", "c", "d", "e"}));
    EXPECT_EQ(flash(), "MOVED — A.MP4");
    EXPECT_EQ(seq.size(), 3);

    // The strip on lane B: lane B is not armed, so a tap refuses; a drop queues on lane B's sequence.
    strip->lane_button(1)->pressed.emit();
    grid->clip_activated.emit(id("a"));
    EXPECT_EQ(flash(), "LANE B NOT ARMED");
    grid->clip_grab_started.emit(id("e"), nullptr, cell(4));
    grid->clip_grab_ended.emit(cell(4));
    EXPECT_EQ(show->status().text(), "QUEUED B \u2014 E.MP4");
    EXPECT_EQ(show->sequencer().lane(LaneIndex::B).sequence.to_array(), std::vector<ClipId>{id("e")});
    EXPECT_EQ(seq.size(), 3);
}

TEST_F(PoolShow, ADropOnAnotherCellReordersDeckAAndWritesTheOrder) {
    make();
    ClipGrid* grid = open_grid();
    grid->clip_reorder_requested.emit(id("b"), id("e"));
    EXPECT_EQ(file_names(), Names({"a", "c", "d", "b", "e"}));
    EXPECT_EQ(lane.calls.back(), "recue");
    EXPECT_EQ(flash(), "MOVED \u2014 B.MP4");
    EXPECT_EQ(key("order"), Names({"a.mp4", "c.mp4", "d.mp4", "b.mp4", "e.mp4"}));
    EXPECT_EQ(grid->shown_ids()[3], id("b"));  // the library follows

    std::size_t calls = lane.calls.size();
    grid->clip_reorder_requested.emit(id("b"), id("b"));
    grid->clip_reorder_requested.emit(id("b"), "0000ffff");
    EXPECT_EQ(lane.calls.size(), calls);
}

TEST_F(PoolShow, CurateTapsParkAndUnparkAndWriteOrEraseTheLiveKey) {
    make();
    ClipGrid* grid = open_grid();
    lane.provider = [] { return 2; };  // c is cued
    std::size_t calls = lane.calls.size();
    grid->clip_park_toggled.emit(id("c"));
    EXPECT_EQ(lane.live, Names({path("a"), path("b"), path("d"), path("e")}));
    EXPECT_EQ(key("live"), Names({"a.mp4", "b.mp4", "d.mp4", "e.mp4"}));
    EXPECT_EQ(flash(), "PARKED \u2014 C.MP4");
    EXPECT_EQ(lane.calls.size(), calls + 1);  // the parked clip was cued: cued again
    EXPECT_FALSE(src.get_clip(id("c"))->is_live);

    grid->clip_park_toggled.emit(id("c"));
    EXPECT_TRUE(lane.live.empty());
    EXPECT_EQ(key("live"), std::nullopt);
    EXPECT_EQ(flash(), "LIVE \u2014 C.MP4");

    // Down to one live clip, which stays live.
    for (const char* n : {"a", "b", "c", "d"}) grid->clip_park_toggled.emit(id(n));
    EXPECT_EQ(key("live"), Names({"e.mp4"}));
    grid->clip_park_toggled.emit(id("e"));
    EXPECT_EQ(flash(), "AT LEAST ONE CLIP MUST STAY LIVE");
    EXPECT_EQ(lane.live, Names({path("e")}));
    EXPECT_EQ(key("live"), Names({"e.mp4"}));
}

TEST_F(PoolShow, ARemovalRefusesWhatItMustAndOtherwiseDeletesTheFileAndEverySlotOfTheClip) {
    make();
    ClipGrid* grid = open_grid();
    Sequence& seq = show->sequencer().lane(LaneIndex::A).sequence;
    for (const char* n : {"b", "c", "b", "d", "b"}) seq.append(id(n));
    show->deck_views().strip()->slot_selected.emit(3);  // d plays, from slot 3
    ASSERT_EQ(lane.current, 3);

    grid->clip_remove_requested.emit(id("d"));
    EXPECT_EQ(flash(), "CAN'T REMOVE THE PLAYING CLIP");
    // Only c live: it cannot go, though d (parked) plays.
    lane.live = {path("c")};
    grid->clip_remove_requested.emit(id("c"));
    EXPECT_EQ(flash(), "AT LEAST ONE CLIP MUST STAY LIVE");
    EXPECT_TRUE(dialogs.open.empty());

    // e the only parked clip: its removal makes everything live again.
    lane.live = {path("a"), path("b"), path("c"), path("d")};
    std::ofstream(src.thumbs + "/" + id("b") + ".webp") << "thumb";
    grid->clip_remove_requested.emit(id("e"));
    ASSERT_EQ(dialogs.open.size(), 1u);
    EXPECT_EQ(dialogs.open.back().title, "REMOVE CLIP");
    EXPECT_TRUE(dialogs.open.back().red);
    EXPECT_EQ(dialogs.open.back().body, "Delete E.MP4 from the device? The file is gone for good.");
    accept();
    EXPECT_FALSE(fs::exists(path("e")));
    EXPECT_TRUE(lane.live.empty());
    EXPECT_EQ(key("live"), std::nullopt);
    EXPECT_EQ(flash(), "REMOVED \u2014 E.MP4");

    // b sits in three slots: all go, and the playing slot still names d.
    grid->clip_remove_requested.emit(id("b"));
    accept();
    EXPECT_FALSE(fs::exists(path("b")));
    EXPECT_FALSE(fs::exists(src.thumbs + "/" + id("b") + ".webp"));
    EXPECT_EQ(seq.entries(), std::vector<ClipId>({id("c"), id("d")}));
    EXPECT_EQ(show->sequencer().lane(LaneIndex::A).index, 1);
    EXPECT_EQ(file_names(), Names({"a", "c", "d"}));
    EXPECT_EQ(lane.pool[(size_t)lane.current], path("d"));  // still on air
    EXPECT_EQ(key("order"), Names({"a.mp4", "c.mp4", "d.mp4"}));
    EXPECT_EQ(grid->shown_ids().size(), 3u);

    // Cancelled: nothing; down to the last clip: refused.
    grid->clip_remove_requested.emit(id("a"));
    dialogs.dismiss_topmost();
    EXPECT_TRUE(fs::exists(path("a")));
    grid->clip_remove_requested.emit(id("a"));
    accept();
    grid->clip_remove_requested.emit(id("c"));
    accept();
    EXPECT_EQ(file_names(), Names({"d"}));
    lane.current = -1;  // nothing on air, so only the count refuses
    grid->clip_remove_requested.emit(id("d"));
    EXPECT_EQ(flash(), "AT LEAST ONE CLIP MUST REMAIN");
    EXPECT_TRUE(dialogs.open.empty());
}

TEST_F(PoolShow, AClipThatStartedPlayingWhileTheDialogWasOpenIsNotDeleted) {
    make();
    ClipGrid* grid = open_grid();
    grid->clip_remove_requested.emit(id("c"));
    lane.play_index(2);
    accept();
    EXPECT_TRUE(fs::exists(path("c")));
    EXPECT_EQ(flash(), "CAN'T REMOVE THE PLAYING CLIP");
}

TEST_F(PoolShow, ThePlaylistComesBackOnTheNextStartAndADamagedOneIsKeptUntilTheFirstChange) {
    make();
    ClipGrid* grid = open_grid();
    grid->clip_reorder_requested.emit(id("e"), id("b"));
    grid->clip_park_toggled.emit(id("a"));
    make();  // deck A scans in name order; its clips_ready applies the file before anything plays
    EXPECT_EQ(file_names(), Names({"a", "e", "b", "c", "d"}));
    EXPECT_EQ(lane.live, Names({path("e"), path("b"), path("c"), path("d")}));

    // A new clip in a rescan: the saved order first, the newcomer after.
    add_clip("f");
    show->clips_folder().rescan();
    EXPECT_EQ(file_names(), Names({"a", "e", "b", "c", "d", "f"}));
    // A change made since is what the next rescan brings back.
    src.rebuild_library();
    open_grid()->clip_reorder_requested.emit(id("f"), id("a"));
    open_grid()->clip_park_toggled.emit(id("c"));
    show->clips_folder().rescan();
    EXPECT_EQ(file_names(), Names({"f", "a", "e", "b", "c", "d"}));
    EXPECT_EQ(lane.live, Names({path("e"), path("b"), path("d")}));
    EXPECT_EQ(key("order"), Names({"f.mp4", "a.mp4", "e.mp4", "b.mp4", "c.mp4", "d.mp4"}));

    std::ofstream(playlist()) << "[playlist\norder = texts[\"b.mp4\"\n";
    make();
    EXPECT_EQ(file_names(), Names({"a", "b", "c", "d", "e", "f"}));  // scan order: nothing read
    EXPECT_TRUE(lane.live.empty());
    ASSERT_TRUE(fs::exists(playlist() + ".bad"));
    open_grid()->clip_park_toggled.emit(id("f"));
    EXPECT_EQ(key("live"), Names({"a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4"}));
    EXPECT_EQ(test::read_file(playlist() + ".bad"), "[playlist\norder = texts[\"b.mp4\"\n");
}

TEST_F(PoolShow, TheFirstLibraryReadyAsksForEveryThumbnailOnceTwoSecondsLater) {
    make();
    src.library_ready.emit();
    src.library_ready.emit();
    EXPECT_EQ(src.all_thumbs, 0);
    frames(2.1);
    EXPECT_EQ(src.all_thumbs, 1);
    src.library_ready.emit();
    frames(2.1);
    EXPECT_EQ(src.all_thumbs, 1);
}

TEST_F(PoolShow, LiveNamesOfClipsThatAreAwayStayInTheFileAndASetNamingNoneOfTheFolderParksNothing) {
    std::ofstream(playlist()) << "[playlist]\nlive = texts[\"x.mp4\", \"y.mp4\"]\n";
    make();
    EXPECT_TRUE(lane.live.empty());  // nothing of this folder named: every clip live
    for (const std::string& c : lane.pool) EXPECT_TRUE(lane.is_live(c)) << c;

    std::ofstream(playlist()) << "[playlist]\nlive = texts[\"a.mp4\", \"b.mp4\", \"x.mp4\"]\n";
    make();
    EXPECT_TRUE(lane.is_live(path("a")));
    EXPECT_FALSE(lane.is_live(path("c")));
    open_grid()->clip_park_toggled.emit(id("c"));  // c comes live; x, away, keeps its place
    EXPECT_EQ(key("live"), Names({"a.mp4", "b.mp4", "c.mp4", "x.mp4"}));
}

}  // namespace
}  // namespace vxr
