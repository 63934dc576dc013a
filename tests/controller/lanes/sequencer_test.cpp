// The lanes and the switching modes through the spine with fakes and an injected beat clock: the
// SEQUENTIAL cut, each lane's stepping (lane B after its offset), the index kept right by reorders and
// removals, the cue target's providers, the LFO sweep and the RANDOM rate, the lane files across a
// restart and a damaged one kept aside, and lane B's strip tab without lane B's deck.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/show_controller.h"
#include "core/config_file.h"
#include "core/storage.h"
#include "engine/sequence.h"
#include "platform/scene/clock.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_root.h"
#include "tests/controller/controller_fakes.h"
#include "tests/controller/show_rig.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/deck_fixture.h"

namespace vxr {
namespace {

const ClipId A = "0000000a", B = "0000000b", C = "0000000c", D = "0000000d", E = "0000000e";

// Lane B's deck as the sequencer reads it, set by the test.
struct FakeLaneB : LaneBDeck {
    bool on = false;
    LaneBSource src = LaneBSource::CLIP;
    Optional<DeckEngine> eng;
    bool armed() const override { return on; }
    LaneBSource source() const override { return src; }
    Optional<DeckEngine> engine() const override { return eng; }
    void set_armed(bool a) override { on = a; }
};

// A deck whose cut puts the cued clip on air, as the engine does once the cue is warm.
struct CuttingDeck : test::FakeDeck {
    std::vector<int> cuts;         // the clip put on air by each cut
    std::function<int()> on_air;   // what a cut puts on air; unset: the clip cued now
    void swap() override {
        test::FakeDeck::swap();
        int next = on_air ? on_air() : cued_index();
        if (next >= 0) current = next;
        cuts.push_back(current);
    }
};

struct Lanes : test::ShowRigOver<CuttingDeck> {
    test::FakeDeckSource& src = views;
    test::FakeDialogs dialogs;
    test::FakeDeck deck_b;
    FakeLaneB lane_b;

    Lanes() {
        tree.set_input_handler(ui);
        // Paths are their own ids in the fake source.
        for (const ClipId& id : {A, B, C, D, E}) {
            src.add(id, "clip " + id);
            src.clips[id].path = id;
            lane.pool.push_back(id);
            deck_b.pool.push_back(id);
        }
        src.deck = lane.pool;
        lane.current = 0;
        std::ofstream(dir.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
    }
    ~Lanes() override {
        tree.set_input_handler(nullptr);
        drop();
    }
    ShowController* make(bool with_lane_b = false) {
        if (show) tree.root().remove_child(show);
        ShowRigOver::make(context());
        // A fake in place of the show's own lane B deck, to set its state.
        if (with_lane_b) show->sequencer().set_lane_b_deck(lane_b);
        show->dialogs().attach(dialogs);
        return show;
    }
    Sequencer& seq() { return show->sequencer(); }
    SeqLane& lane_of(LaneIndex l) { return seq().lane(l); }
    void open_grid() {
        if (!show->deck_views().shown()) show->deck_views().toggle();
        ASSERT_TRUE(show->deck_views().shown());
        ui->update_layout();  // the strip's width, which the ghost playhead spans
    }
    SequenceStrip* strip() { return show->deck_views().strip(); }
    // The strip's playheads as drawn: the bar over the playing slot, and the ghost across the strip (-1 hidden).
    float playhead() { return strip()->playhead_rect().w / SequenceStrip::SLOT_W; }
    float ghost() {
        Rect2 g = strip()->ghost_rect();
        return g.w <= 0 ? -1.0f : g.w / strip()->size().x;
    }
    std::string flash() { return strip()->flash_label()->text(); }
    // n beats of the beat clock.
    void beats(int n) {
        for (int i = 0; i < n; ++i) beat.process(beat.period_sec());
    }
    long count(const test::FakeDeck& d, const std::string& call) {
        return std::count(d.calls.begin(), d.calls.end(), call);
    }
    // Lane B's deck arms and makes its engine, which takes lane B's provider through the deck's change.
    void arm_lane_b() {
        lane_b.on = true;
        lane_b.eng.fill(deck_b);
        lane_b.changed.emit();
        ASSERT_TRUE(lane_of(LaneIndex::B).engine.present());
    }
};

TEST(SnapBps, NearestOfOneTwoFourEightTiesToTheSmaller) {
    struct Case {
        int in, out;
    };
    for (Case c : {Case{-5, 1}, Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{4, 4}, Case{5, 4}, Case{6, 4},
                   Case{7, 8}, Case{8, 8}, Case{100, 8}}) {
        EXPECT_EQ(Sequencer::snap_bps(c.in), c.out) << c.in;
    }
}

// SEQUENTIAL cuts on every beat; never with the camera on the deck, with one clip, in another mode or
// while lane A's sequence drives (the lane then steps every beats-per-slot beats instead).
TEST_F(Lanes, SequentialCutsOnEveryBeatUnlessTheSequenceDrives) {
    make();
    show->set_mode(static_cast<int>(SwitchMode::SEQUENTIAL));
    beats(5);
    EXPECT_EQ(count(lane, "swap"), 5);
    EXPECT_EQ(lane.cuts, (std::vector<int>{1, 2, 3, 4, 0}));  // the next live clip, wrapping

    show->set_mode(static_cast<int>(SwitchMode::MANUAL));
    beats(2);
    EXPECT_EQ(count(lane, "swap"), 5);
    show->set_mode(static_cast<int>(SwitchMode::SEQUENTIAL));
    camera.running = true;
    show->deck_source().cycle_source();  // the camera
    ASSERT_TRUE(show->deck_source().source_is_camera());
    beats(2);
    EXPECT_EQ(count(lane, "swap"), 5);
    show->deck_source().cycle_source();
    std::vector<std::string> pool = lane.pool;
    lane.pool = {A};
    beats(2);
    EXPECT_EQ(count(lane, "swap"), 5);
    lane.pool = pool;

    // Lane A drives: no cut of the mode's own; it jumps every beats-per-slot beats.
    for (const ClipId& id : {C, A, D}) lane_of(LaneIndex::A).sequence.append(id);
    lane_of(LaneIndex::A).beats_per_slot = 2;
    lane.calls.clear();
    seq().set_lane_a_auto(true);  // no current slot: slot 0 at once
    EXPECT_EQ(lane.current, 2);
    EXPECT_EQ(lane_of(LaneIndex::A).index, 0);
    EXPECT_EQ(lane.cued_index(), 0);  // the next slot's clip (A) is cued
    beats(6);
    EXPECT_EQ(count(lane, "swap"), 0);
    EXPECT_EQ(lane.calls, (std::vector<std::string>{"play_index 2", "play_index 0", "play_index 3", "play_index 2"}));
}

// Each lane steps every beats-per-slot beats; lane B waits its bar offset after its auto goes on.
TEST_F(Lanes, EachLaneStepsEveryBeatsPerSlotAndLaneBAfterItsOffset) {
    std::ofstream(dir.path() / "settings.cfg") << "[help]\ntour_seen = true\n[seq]\nlane_a_bps = 8\nlane_b_bps = 4\n"
                                                  "lane_b_bar_offset = 2\n";
    make(true);
    arm_lane_b();
    show->set_mode(static_cast<int>(SwitchMode::SEQUENTIAL));
    for (const ClipId& id : {A, B}) lane_of(LaneIndex::A).sequence.append(id);
    seq().set_lane_a_auto(true);
    seq().set_lane_b_auto(true);  // empty: seeded with lane A's entries
    EXPECT_EQ(lane_of(LaneIndex::B).sequence.entries(), (std::vector<ClipId>{A, B}));
    EXPECT_EQ(lane_of(LaneIndex::B).beat_count, -2);
    EXPECT_EQ(lane_of(LaneIndex::B).index, 0);
    ASSERT_TRUE(seq().lane_b_drives());
    std::vector<int> a_steps, b_steps;  // beat numbers (1-based) at which each lane moved on
    int a_index = lane_of(LaneIndex::A).index, b_index = lane_of(LaneIndex::B).index;
    for (int n = 1; n <= 24; ++n) {
        beats(1);
        if (lane_of(LaneIndex::A).index != a_index) a_steps.push_back(n), a_index = lane_of(LaneIndex::A).index;
        if (lane_of(LaneIndex::B).index != b_index) b_steps.push_back(n), b_index = lane_of(LaneIndex::B).index;
    }
    EXPECT_EQ(a_steps, (std::vector<int>{8, 16, 24}));  // every second bar
    EXPECT_EQ(b_steps, (std::vector<int>{6, 10, 14, 18, 22}));
    EXPECT_EQ(deck_b.current, 1);  // lane B's engine jumped to B at the last step
    EXPECT_EQ(deck_b.cued_index(), 0);

    // Lane B showing another device's picture, or disarmed, does not drive.
    lane_b.src = LaneBSource::NET;
    EXPECT_FALSE(seq().lane_b_drives());
    lane_b.src = LaneBSource::CLIP;
    lane_b.on = false;
    EXPECT_FALSE(seq().lane_b_drives());
}

// The strip's moves and removals keep the playing entry marked (lane [a, b, c, d] playing slot 2; five
// slots playing slot 2 for the removals), on whichever lane the strip shows.
TEST_F(Lanes, ReordersAndRemovalsKeepTheCurrentSlotRight) {
    make();
    open_grid();
    struct Case {
        const char* what;
        std::vector<ClipId> start;
        ReorderKind kind;
        int from, to;
        std::vector<ClipId> order;
        int index, highlighted;
    };
    const Case cases[] = {
        {"move 0 to 2", {A, B, C, D}, ReorderKind::REORDER_MOVE, 0, 2, {B, C, A, D}, 1, 1},
        {"move the playing 2 to 0", {A, B, C, D}, ReorderKind::REORDER_MOVE, 2, 0, {C, A, B, D}, 0, 0},
        {"move 3 to 0", {A, B, C, D}, ReorderKind::REORDER_MOVE, 3, 0, {D, A, B, C}, 3, 3},
        {"remove the playing 2", {A, B, C, D, E}, ReorderKind::REORDER_REMOVE, 2, -1, {A, B, D, E}, 1, -1},
        {"remove one before it", {A, B, C, D, E}, ReorderKind::REORDER_REMOVE, 0, -1, {B, C, D, E}, 1, 1},
        {"remove one after it", {A, B, C, D, E}, ReorderKind::REORDER_REMOVE, 4, -1, {A, B, C, D}, 2, 2},
        {"remove outside", {A, B, C, D, E}, ReorderKind::REORDER_REMOVE, 7, -1, {A, B, C, D, E}, 2, 2},
        {"remove the last", {A, B, C, D, E}, ReorderKind::REORDER_REMOVE, 4, -1, {A, B, C, D}, 2, 2},
        {"remove one past the last", {A, B, C, D, E}, ReorderKind::REORDER_REMOVE, 5, -1, {A, B, C, D, E}, 2, 2},
        {"remove before the first", {A, B, C, D, E}, ReorderKind::REORDER_REMOVE, -1, -1, {A, B, C, D, E}, 2, 2},
    };
    for (int l : {0, 1}) {
        strip()->lane_button(l)->pressed.emit();
        ASSERT_EQ(seq().strip_lane(), static_cast<LaneIndex>(l));
        SeqLane& L = lane_of(static_cast<LaneIndex>(l));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (l ? " on lane B" : " on lane A"));
            L.sequence.from_array(c.start);
            L.index = 2;
            strip()->set_active(2);
            strip()->reorder_requested.emit(c.kind, c.from, c.to);
            EXPECT_EQ(L.sequence.entries(), c.order);
            EXPECT_EQ(L.index, c.index);
            EXPECT_EQ(strip()->active_index(), c.highlighted);
        }
    }
    // After removing the playing slot, the next advance plays the one that followed it.
    strip()->lane_button(0)->pressed.emit();
    show->set_mode(static_cast<int>(SwitchMode::SEQUENTIAL));
    SeqLane& L = lane_of(LaneIndex::A);
    L.sequence.from_array({A, B, C, D, E});
    L.index = 2;
    L.auto_advance = true;
    L.beats_per_slot = 1;
    strip()->reorder_requested.emit(ReorderKind::REORDER_REMOVE, 2, -1);
    beats(1);
    EXPECT_EQ(L.sequence.get_id(L.index), D);
    EXPECT_EQ(lane.current, 3);
}

// Lane A's slot follows the clip on air; an engine index outside its list (a rescan shrank it) is no clip.
TEST_F(Lanes, TheSlotFollowsTheClipOnAirAndAnIndexOutsideTheListIsNone) {
    make();
    SeqLane& L = lane_of(LaneIndex::A);
    L.sequence.from_array({E, D, C, B, A});
    for (auto [current, index] : std::vector<std::pair<int, int>>{{0, 4}, {4, 0}, {5, -1}, {-1, -1}, {99, -1}}) {
        SCOPED_TRACE(current);
        lane.current = current;
        seq().resync_seq_index_to_current();
        EXPECT_EQ(L.index, index);
    }
}

// Auto on in SEQUENTIAL with no current slot jumps to slot 0 and restarts the beat grid; in MANUAL it
// advances nothing and puts the playhead back. Changing the mode while the sequence drives hands the cue
// back to the mode's provider at once; and the strip's playheads follow the lanes' counts.
TEST_F(Lanes, AutoArmingTheCueTargetAndThePlayheads) {
    make(true);
    open_grid();
    for (const ClipId& id : {B, D}) lane_of(LaneIndex::A).sequence.append(id);
    strip()->set_playhead(0.7f);
    strip()->auto_advance_toggled.emit(true);  // MANUAL
    EXPECT_EQ(lane_of(LaneIndex::A).index, -1);
    EXPECT_FLOAT_EQ(playhead(), 0.0f);
    EXPECT_EQ(lane.cued_index(), 1);  // the next live clip
    strip()->auto_advance_toggled.emit(false);

    show->set_mode(static_cast<int>(SwitchMode::SEQUENTIAL));
    beat.process(0.3);
    ASSERT_GT(beat.phase, 0.0);
    strip()->auto_advance_toggled.emit(true);
    EXPECT_DOUBLE_EQ(beat.phase, 0.0);
    EXPECT_EQ(lane.current, 1);  // slot 0's clip, B
    EXPECT_EQ(strip()->active_index(), 0);
    EXPECT_EQ(lane.cued_index(), 3);  // slot 1's clip, D
    // Half-way through the second of four beats: the playhead stands at 1.5 / 4.
    beats(1);
    beat.process(beat.period_sec() / 2);
    show->process(1.0 / 60);
    EXPECT_NEAR(playhead(), 1.5 / 4, 1e-4);
    EXPECT_LT(ghost(), 0.0f);  // lane B does not run

    // Lane B waiting out its offset: its ghost sweeps only the first beat's share.
    arm_lane_b();
    lane_of(LaneIndex::B).bar_offset = 2;
    seq().set_lane_b_auto(true);
    ASSERT_TRUE(seq().lane_b_drives());
    show->process(1.0 / 60);
    EXPECT_NEAR(ghost(), 0.5 / 4, 1e-4);

    const long recues = count(lane, "recue");
    show->set_mode(static_cast<int>(SwitchMode::RANDOM));
    EXPECT_EQ(count(lane, "recue"), recues + 1);
    EXPECT_EQ(lane.cued_index(), lane.random_live_index());
    EXPECT_EQ(lane_of(LaneIndex::A).beat_count, 0);
    EXPECT_FLOAT_EQ(playhead(), 0.0f);
}

// LFO over five live clips at 0.5 s a clip: the checks every 0.5 s want 1, 2, 3, 4, 3, 2, 1, 0, 1.
// RANDOM at the rate 0 cuts every 0.06 s, as often as frames allow, the rest carried over.
TEST_F(Lanes, TheLfoSweepsUpAndDownAndRandomAtRateZeroCutsEvery60ms) {
    make();
    show->set_mode(static_cast<int>(SwitchMode::LFO));
    EXPECT_DOUBLE_EQ(show->switching().lfo_sweep_sec(), 4.0);
    EXPECT_EQ(lane.cued_index(), 1);  // the sweep's clip one dwell ahead
    // The engine cues 0.08 s after each cut, so the clip warm at a check is the one the check wants.
    lane.on_air = [this] { return show->switching().lfo_index(); };
    for (int i = 0; i < 9 * 16; ++i) show->process(0.5 / 16);  // a step that adds up exactly
    EXPECT_EQ(lane.cuts, (std::vector<int>{1, 2, 3, 4, 3, 2, 1, 0, 1}));

    lane.cuts.clear();
    lane.on_air = nullptr;
    show->side_panels().random_slider()->slider()->set_value(0.0);
    show->set_mode(static_cast<int>(SwitchMode::RANDOM));
    std::vector<int> frames_between;
    int last = 0;
    for (int f = 1; f <= 600; ++f) {  // 10 s at 60 frames a second
        std::size_t before = lane.cuts.size();
        show->process(1.0 / 60);
        if (lane.cuts.size() > before) frames_between.push_back(f - last), last = f;
    }
    EXPECT_NEAR(static_cast<double>(lane.cuts.size()), 10.0 / 0.06, 1.0);
    for (int gap : frames_between) EXPECT_TRUE(gap == 3 || gap == 4) << gap;
    // A stalled frame cuts once, not once a frame until it has caught up.
    lane.cuts.clear();
    show->process(2.0);
    show->process(1.0 / 60);
    show->process(1.0 / 60);
    EXPECT_EQ(lane.cuts.size(), 1u);
}

// Both lane files come back after a restart; a lane file that does not read as a sequence is kept as
// .bad and replaced only by the first change.
TEST_F(Lanes, LaneFilesSurviveARestartAndADamagedOneIsKeptAside) {
    make(true);
    for (const ClipId& id : {A, C}) lane_of(LaneIndex::A).sequence.append(id);
    seq().ensure_lane_b_model();
    for (const ClipId& id : {D, B, D}) lane_of(LaneIndex::B).sequence.append(id);
    make(true);
    EXPECT_EQ(lane_of(LaneIndex::A).sequence.entries(), (std::vector<ClipId>{A, C}));
    // Lane B is read on its first use, before anything can edit it.
    lane_of(LaneIndex::B).sequence.append(A);
    EXPECT_EQ(lane_of(LaneIndex::B).sequence.entries(), (std::vector<ClipId>{D, B, D, A}));
    make(true);
    EXPECT_EQ(lane_of(LaneIndex::B).sequence.entries(), (std::vector<ClipId>{D, B, D, A}));

    struct Case {
        const char* text;
    };
    for (Case c : {Case{"[sequence\nentries = 3\n"}, Case{"[sequence]\nlabel = \"no entries\"\n"}}) {
        SCOPED_TRACE(c.text);
        const std::string path = seq().lane_path(LaneIndex::A);
        std::filesystem::remove(config_bad_path(path));
        std::ofstream(path) << c.text;
        make(true);
        EXPECT_TRUE(lane_of(LaneIndex::A).sequence.is_empty());
        std::ifstream bad(config_bad_path(path));
        std::string kept((std::istreambuf_iterator<char>(bad)), {});
        EXPECT_EQ(kept, c.text);
        lane_of(LaneIndex::A).sequence.append(E);
        auto r = read_sequence_file(path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->entries, (std::vector<ClipId>{E}));
    }
}

// Without lane B's deck the strip's B tab still shows and edits lane B's sequence, a tap says so, and a
// slot loaded into lane A meanwhile resyncs lane A only.
TEST_F(Lanes, TheStripsBTabShowsLaneBAndATapWithoutItsDeckSaysNotArmed) {
    std::filesystem::create_directories(dir.path() / "sequences");
    ASSERT_TRUE(write_sequence_file((dir.path() / "sequence_b").string(), {C, B}, ""));
    ASSERT_TRUE(write_sequence_file((dir.path() / "sequences" / "slot_2").string(), {B, A, B}, "two"));
    make();
    open_grid();
    strip()->lane_button(1)->pressed.emit();
    EXPECT_EQ(strip()->model(), &lane_of(LaneIndex::B).sequence);
    EXPECT_EQ(strip()->shown_ids(), (std::vector<ClipId>{C, B}));
    strip()->slot_selected.emit(1);
    EXPECT_EQ(flash(), "LANE B NOT ARMED");
    EXPECT_EQ(lane_of(LaneIndex::B).index, 1);
    EXPECT_EQ(strip()->active_index(), 1);
    EXPECT_EQ(lane.current, 0);  // deck A untouched

    lane.play_index(1);  // B on deck A: held twice by slot 2, the first one becomes current
    seq().load_seq_slot_into(LaneIndex::A, 2);
    EXPECT_EQ(lane_of(LaneIndex::A).sequence.entries(), (std::vector<ClipId>{B, A, B}));
    EXPECT_EQ(lane_of(LaneIndex::A).index, 0);
    EXPECT_EQ(strip()->active_index(), 1);  // the strip still shows lane B's
    EXPECT_EQ(strip()->model(), &lane_of(LaneIndex::B).sequence);
    EXPECT_EQ(flash(), "LOADED SLOT 2");
    for (int bad : {0, 7}) {
        seq().load_seq_slot_into(LaneIndex::A, bad);
        EXPECT_EQ(flash(), "SLOT " + std::to_string(bad) + " EMPTY");
    }
    strip()->save_slot_pressed.emit(4, "  late night set  ");
    EXPECT_EQ(flash(), "SAVED SLOT 4 \u00B7 LATE NIGHT SET");
    EXPECT_EQ(read_sequence_file(seq().slot_path(4))->entries, (std::vector<ClipId>{C, B}));
    EXPECT_EQ(read_sequence_file(seq().slot_path(4))->label, "late night set");

    strip()->save_slot_pressed.emit(5, "   ");  // spaces only: no label
    EXPECT_EQ(flash(), "SAVED SLOT 5");
    EXPECT_EQ(read_sequence_file(seq().slot_path(5))->label, "");

    strip()->lane_button(0)->pressed.emit();
    EXPECT_EQ(strip()->model(), &lane_of(LaneIndex::A).sequence);
    EXPECT_EQ(strip()->active_index(), 0);
}

}  // namespace
}  // namespace vxr
