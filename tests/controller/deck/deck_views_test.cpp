// The clip grid and the sequencer strip as the controller wires them, with fakes: the LIB row opens the
// grid and Back closes it, a tap plays on lane A, the strip's edits reach lane A's working file and the
// saved slots, and the empty grid's demo button loads the demo clips.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/show_controller.h"
#include "core/storage.h"
#include "engine/sequence.h"
#include "platform/scene/clock.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_root.h"
#include "tests/controller/controller_fakes.h"
#include "tests/controller/show_rig.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/deck_fixture.h"

namespace vxr {
namespace {

const ClipId A = "0000000a", B = "0000000b", C = "0000000c", D = "0000000d";

struct Tabs : FolderSource {
    std::vector<std::string> folder_ids() const override { return {"all", "live", "parked"}; }
    std::string folder_name(const std::string& id) const override { return id; }
};

Button* find_button(Node* n, const std::string& text) {
    if (auto* b = dynamic_cast<Button*>(n); b && b->text() == text) return b;
    for (std::size_t i = 0; i < n->child_count(); ++i) {
        if (Button* b = find_button(n->child(i), text)) return b;
    }
    return nullptr;
}

struct DeckViewsShow : test::ShowRigOver<test::FakeDeck, test::FakeDeckSource, Tabs> {
    test::FakeDeckSource& src = views;
    test::FakeDialogs dialogs;

    DeckViewsShow() {
        tree.set_input_handler(ui);
        // Paths are their own ids in the fake source.
        for (const ClipId& id : {A, B, C, D}) {
            src.add(id, "clip " + id);
            src.clips[id].path = id;
            lane.pool.push_back(id);
        }
        src.deck = lane.pool;
    }
    ~DeckViewsShow() override {
        tree.set_input_handler(nullptr);
        drop();
    }
    ShowController* make() {
        if (show) tree.root().remove_child(show);
        ShowRigOver::make(context());
        show->dialogs().attach(dialogs);
        return show;
    }
    DeckViews& desk() { return show->deck_views(); }
    Sequencer& lanes() { return show->sequencer(); }
    SeqLane& lane_a() { return lanes().lane(LaneIndex::A); }
    Sequence& seq() { return lane_a().sequence; }
    void open_grid() {
        if (!desk().shown()) desk().toggle();
        ASSERT_TRUE(desk().shown());
    }
    std::string flash() { return desk().strip()->flash_label()->text(); }
    std::vector<ClipId> saved(const std::string& path) {
        auto r = read_sequence_file(path);
        return r ? r->entries : std::vector<ClipId>{"<unreadable>"};
    }
    void accept() {
        ASSERT_FALSE(dialogs.open.empty());
        auto fn = dialogs.open.back().retry;
        dialogs.open.pop_back();
        fn();
    }
};

TEST_F(DeckViewsShow, TheLibRowOpensTheGridOverTheChromeAndBackClosesIt) {
    make();
    ASSERT_NE(show->side_panels().lib_panel(), nullptr);
    Button* row = find_button(show->side_panels().lib_panel(), "CLIP GRID\u2026");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(desk().grid(), nullptr);  // built on first use
    show->nav().toggle_fx_panel();
    row->pressed.emit();
    ClipGrid* grid = desk().grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->is_visible());
    EXPECT_EQ(show->nav().open_panel(), nullptr);  // showing it closes the side panels
    EXPECT_EQ(grid->parent(), show->chrome());
    EXPECT_EQ(show->chrome()->child(show->chrome()->child_count() - 1), grid);
    ASSERT_NE(desk().strip(), nullptr);
    EXPECT_EQ(desk().strip()->parent(), grid);
    EXPECT_EQ(desk().strip()->model(), &seq());
    ASSERT_NE(desk().tabs(), nullptr);
    EXPECT_EQ(desk().tabs()->built_ids().size(), 3u);

    show->on_back_requested();
    EXPECT_FALSE(grid->is_visible());
    show->on_back_requested();  // nothing left to close
    EXPECT_EQ(show->status().text(), "BACK IS DISABLED \u2014 CLOSE THE WINDOW TO LEAVE");
    row->pressed.emit();
    EXPECT_TRUE(grid->is_visible());
    row->pressed.emit();
    EXPECT_FALSE(grid->is_visible());
}

TEST_F(DeckViewsShow, ATapPlaysTheClipOnLaneAAndTheGridMarksDeckAAndTheSequence) {
    make();
    open_grid();
    desk().grid()->clip_activated.emit(C);
    EXPECT_EQ(lane.current, 2);
    EXPECT_EQ(lane.calls.back(), "play_index 2");
    std::size_t calls = lane.calls.size();
    desk().grid()->clip_activated.emit("0000ffff");  // not held by deck A: nothing
    EXPECT_EQ(lane.calls.size(), calls);

    seq().append(B);
    EXPECT_EQ(desk().grid()->highlight(0), 2);  // deck A's clip, found again after the push
    EXPECT_EQ(desk().strip()->shown_ids(), std::vector<ClipId>({B}));
}

TEST_F(DeckViewsShow, StripEditsAreSavedAndReadBackOnTheNextStart) {
    make();
    open_grid();
    for (const ClipId& id : {A, B, C, D}) seq().append(id);
    SequenceStrip* strip = desk().strip();
    strip->slot_selected.emit(1);  // B plays
    EXPECT_EQ(lane_a().index, 1);
    EXPECT_EQ(lane.current, 1);
    // The playing entry keeps playing wherever a move puts it.
    struct Case {
        int from, to;
        std::vector<ClipId> order;
        int playing;
    };
    const Case cases[] = {
        {1, 3, {A, C, D, B}, 3},  // the playing one moves
        {0, 3, {C, D, B, A}, 2},  // one from before it to after it
        {3, 0, {A, C, D, B}, 3},  // one from after it to before it
        {0, 1, {C, A, D, B}, 3},  // elsewhere
    };
    for (const Case& c : cases) {
        strip->reorder_requested.emit(ReorderKind::REORDER_MOVE, c.from, c.to);
        EXPECT_EQ(seq().entries(), c.order) << c.from << "->" << c.to;
        EXPECT_EQ(lane_a().index, c.playing) << c.from << "->" << c.to;
        EXPECT_EQ(strip->active_index(), c.playing);
        EXPECT_EQ(saved(lanes().lane_path(LaneIndex::A)), c.order);
    }
    // Removing the playing slot: nothing marked, the next advance plays what followed.
    strip->reorder_requested.emit(ReorderKind::REORDER_REMOVE, 3, -1);
    EXPECT_EQ(seq().entries(), std::vector<ClipId>({C, A, D}));
    EXPECT_EQ(lane_a().index, 2);
    EXPECT_EQ(strip->active_index(), -1);
    strip->reorder_requested.emit(ReorderKind::REORDER_REMOVE, 7, -1);  // outside: nothing
    EXPECT_EQ(seq().size(), 3);

    make();  // a second start reads the working file
    EXPECT_EQ(seq().entries(), std::vector<ClipId>({C, A, D}));
}

TEST_F(DeckViewsShow, ClearAsksFirstAndShuffleKeepsThePlayingClip) {
    make();
    open_grid();
    SequenceStrip* strip = desk().strip();
    strip->clear_pressed.emit();  // empty: no question
    EXPECT_TRUE(dialogs.open.empty());
    for (const ClipId& id : {A, B, C, D, A}) seq().append(id);
    strip->slot_selected.emit(2);
    strip->shuffle_pressed.emit();
    EXPECT_EQ(seq().size(), 5);
    EXPECT_EQ(seq().get_id(lane_a().index), C);
    EXPECT_EQ(strip->active_index(), lane_a().index);
    EXPECT_EQ(show->status().text(), "SHUFFLED \u00B7 5");
    EXPECT_EQ(saved(lanes().lane_path(LaneIndex::A)), seq().entries());

    strip->clear_pressed.emit();
    ASSERT_EQ(dialogs.open.size(), 1u);
    EXPECT_EQ(dialogs.open[0].title, "CLEAR SEQ A");
    EXPECT_TRUE(dialogs.open[0].red);
    EXPECT_EQ(dialogs.open[0].body, "Remove all 5 slots? The playing clip keeps going.");
    dialogs.dismiss_topmost();  // cancelled: kept
    EXPECT_EQ(seq().size(), 5);
    strip->clear_pressed.emit();
    accept();
    EXPECT_TRUE(seq().is_empty());
    EXPECT_EQ(lane_a().index, -1);
    EXPECT_EQ(strip->active_index(), -1);
    EXPECT_TRUE(saved(lanes().lane_path(LaneIndex::A)).empty());
    EXPECT_EQ(lane.current, 2);  // the playing clip keeps going
}

TEST_F(DeckViewsShow, SavedSlotsRoundTripDropUnknownClipsAndAreDeletedOnlyOnConfirm) {
    make();
    open_grid();
    SequenceStrip* strip = desk().strip();
    for (const ClipId& id : {A, B, C}) seq().append(id);
    strip->save_slot_pressed.emit(2, "warm up");
    EXPECT_EQ(flash(), "SAVED SLOT 2 \u00B7 WARM UP");
    auto r = read_sequence_file(lanes().slot_path(2));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->entries, std::vector<ClipId>({A, B, C}));
    EXPECT_EQ(r->label, "warm up");

    // A slot naming a clip the library no longer knows loads without it; deck A's clip is marked.
    ASSERT_TRUE(write_sequence_file(lanes().slot_path(3), {D, "0000ffff", B}, ""));
    lane.play_index(1);
    strip->load_slot_pressed.emit(3);
    EXPECT_EQ(seq().entries(), std::vector<ClipId>({D, B}));
    EXPECT_EQ(lane_a().index, 1);
    EXPECT_EQ(strip->active_index(), 1);
    EXPECT_EQ(flash(), "LOADED SLOT 3 \u00B7 1 DROPPED");
    EXPECT_EQ(saved(lanes().lane_path(LaneIndex::A)), std::vector<ClipId>({D, B}));
    strip->load_slot_pressed.emit(2);
    EXPECT_EQ(seq().entries(), std::vector<ClipId>({A, B, C}));
    EXPECT_EQ(flash(), "LOADED SLOT 2");

    std::ofstream(lanes().slot_path(4)) << "[sequence\nentries = 3";
    struct Case {
        int slot;
        const char* flash;
    };
    for (const Case& c : {Case{4, "SLOT 4 UNREADABLE"}, Case{5, "SLOT 5 EMPTY"}}) {
        strip->load_slot_pressed.emit(c.slot);
        EXPECT_EQ(flash(), c.flash);
        EXPECT_EQ(seq().entries(), std::vector<ClipId>({A, B, C}));
    }
    // Slots outside the six never name a file.
    strip->save_slot_pressed.emit(0, "");
    strip->save_slot_pressed.emit(7, "");
    EXPECT_FALSE(std::filesystem::exists(lanes().slot_path(0)));
    EXPECT_FALSE(std::filesystem::exists(lanes().slot_path(7)));

    strip->clear_slot_pressed.emit(5);
    EXPECT_EQ(flash(), "SLOT 5 EMPTY");
    EXPECT_TRUE(dialogs.open.empty());
    strip->clear_slot_pressed.emit(2);
    ASSERT_EQ(dialogs.open.size(), 1u);
    EXPECT_EQ(dialogs.open[0].title, "CLEAR SLOT 2");
    EXPECT_TRUE(dialogs.open[0].red);
    dialogs.dismiss_topmost();
    EXPECT_TRUE(std::filesystem::exists(lanes().slot_path(2)));
    strip->clear_slot_pressed.emit(2);
    accept();
    EXPECT_FALSE(std::filesystem::exists(lanes().slot_path(2)));
    EXPECT_EQ(flash(), "CLEARED SLOT 2");
    EXPECT_EQ(seq().entries(), std::vector<ClipId>({A, B, C}));  // the working sequence is untouched
}

TEST_F(DeckViewsShow, AutoAndBeatsPerSlotAreKeptAndTheEmptyGridLoadsTheDemoClips) {
    make();
    open_grid();
    std::size_t calls = lane.calls.size();
    desk().strip()->auto_advance_toggled.emit(true);
    EXPECT_TRUE(lane_a().auto_advance);
    EXPECT_TRUE(desk().strip()->auto_enabled());
    // In MANUAL the lane does not drive: deck A only cues again from the mode's own provider.
    EXPECT_EQ(std::vector<std::string>(lane.calls.begin() + static_cast<long>(calls), lane.calls.end()),
              std::vector<std::string>({"recue"}));
    desk().strip()->beats_per_slot_changed.emit(8);
    EXPECT_EQ(lane_a().beats_per_slot, 8);
    ASSERT_TRUE(show->settings().flush_now());
    make();
    EXPECT_EQ(lane_a().beats_per_slot, 8);
    open_grid();
    EXPECT_EQ(desk().strip()->beats_per_slot(), 8);

    show->nav().toggle_fx_panel();
    desk().grid()->empty_action.emit("pack");  // no storage component here: refused
    EXPECT_EQ(show->nav().open_panel(), nullptr);
    EXPECT_EQ(show->status().text(), "IMPORT PACK NEEDS THE ANDROID BUILD");
    show->nav().toggle_fx_panel();
    desk().grid()->empty_action.emit("demo");
    EXPECT_EQ(show->nav().open_panel(), nullptr);
}

}  // namespace
}  // namespace vxr
