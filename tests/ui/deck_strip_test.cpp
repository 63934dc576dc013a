// The sequencer strip headless: geometry, taps, scrolls and reorders on frame time, the drop from the clip
// grid, and the title row's controls. The strip only reports: the sequence it shows never changes here.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/texture.h"
#include "platform/ui/text.h"
#include "tests/ui/deck_fixture.h"
#include "ui/clip_grid.h"
#include "ui/j6_look.h"
#include "ui/sequence_strip.h"

namespace vxr {
namespace {

using Lines = std::vector<std::string>;

std::vector<ClipId> ids(int n) {
    std::vector<ClipId> out;
    for (int i = 0; i < n; ++i) out.push_back("s" + std::to_string(i));
    return out;
}

std::string kind(ReorderKind k) { return k == ReorderKind::REORDER_MOVE ? "MOVE" : "REMOVE"; }

// A strip STRIP_H high along the bottom of a 1920 x 1080 window, showing n slots of lane A.
struct StripRig : test::DeckHarness {
    static constexpr float TOP = 1080 - SequenceStrip::STRIP_H;  // the strip's screen y

    explicit StripRig(int n = 5, float w = 1920) : DeckHarness(w, 1080, make_j6_theme()) {
        seq.from_array(ids(n));
        strip = ui->make<SequenceStrip>();
        strip->set_anchors(0, 1, 1, 1);
        strip->set_offsets(0, -SequenceStrip::STRIP_H, 0, 0);
        strip->setup(&seq, &src, ui->theme()->font(15, Theme::LABEL_SPACING));
        ui->update_layout();
        seq.changed.connect([this] { ++seq_changes; });
        strip->slot_selected.connect([this](int i) { add("slot " + std::to_string(i)); });
        strip->lane_selected.connect([this](int l) { add("lane " + std::to_string(l)); });
        strip->reorder_requested.connect([this](ReorderKind k, int from, int to) {
            add(kind(k) + " " + std::to_string(from) + " " + std::to_string(to));
        });
        strip->auto_advance_toggled.connect([this](bool on) { add(on ? "auto on" : "auto off"); });
        strip->shuffle_pressed.connect([this] { add("shuffle"); });
        strip->beats_per_slot_changed.connect([this](int b) { add("bps " + std::to_string(b)); });
        strip->clear_pressed.connect([this] { add("clear"); });
        strip->save_slot_pressed.connect(
            [this](int s, const std::string& label) { add("save " + std::to_string(s) + " [" + label + "]"); });
        strip->load_slot_pressed.connect([this](int s) { add("load " + std::to_string(s)); });
        strip->clear_slot_pressed.connect([this](int s) { add("del " + std::to_string(s)); });
    }
    // Screen x of a point `dx` into slot i's cell at the present scroll.
    float slot_x(int i, float dx = 66) const { return SequenceStrip::PAD + 142.0f * i + dx - strip->scroll(); }
    static float band_y() { return TOP + SequenceStrip::TITLE_H + 50; }
    void add(std::string s) { lines.push_back(std::move(s)); }
    Lines take() {
        Lines out;
        out.swap(lines);
        return out;
    }

    SequenceStrip* strip;
    int seq_changes = 0;
    Lines lines;
};

TEST(SequenceStripTest, GeometryScrollAndInsertionIndex) {
    StripRig r(20);
    EXPECT_FLOAT_EQ(r.strip->max_scroll(), 948);
    EXPECT_EQ(r.strip->title_label()->text(), "SEQ A · 20");
    // Slots 0..13 and one spare: (1920 - 14) / 142 = 13.4.
    EXPECT_EQ(r.strip->realised().begin()->first, 0);
    EXPECT_EQ(r.strip->realised().rbegin()->first, 14);
    struct Case {
        float x;
        int index;
    };
    // Index k covers content x 142k - 71 .. 142k + 71: the turn lies 5 px right of slot k's middle.
    for (Case c : {Case{0, 0}, Case{14 + 70.9f, 0}, Case{14 + 71, 1}, Case{14 + 142 + 70, 1}, Case{14 + 142 + 71, 2},
                   Case{5000, 20}, Case{-500, 0}})
        EXPECT_EQ(r.strip->insertion_index(c.x), c.index) << c.x;
    // Hit test: the title row, a gap, a slot, past the last.
    EXPECT_EQ(r.strip->index_at({80, 51}), -1);
    EXPECT_EQ(r.strip->index_at({80, 52}), 0);
    EXPECT_EQ(r.strip->index_at({80, 171}), 0);
    EXPECT_EQ(r.strip->index_at({14 + 132 + 5, 100}), -1);
    EXPECT_EQ(r.strip->index_at({13, 100}), -1);
    // A horizontal drag scrolls by the finger, clamped; nothing is selected; vertical motion does not scroll.
    r.drag(1500, StripRig::band_y(), 1000, StripRig::band_y());
    EXPECT_FLOAT_EQ(r.strip->scroll(), 500);
    EXPECT_EQ(r.strip->realised().begin()->first, 2);  // floor((500 - 14) / 142) - 1
    EXPECT_EQ(r.strip->index_at({14 + 10, 100}), 3);   // content x 510: slot 3
    EXPECT_EQ(r.strip->insertion_index(14), 4);        // content x 500: index 4 covers 497 .. 639
    r.drag(1000, StripRig::band_y(), 1000, StripRig::band_y() - 300);
    EXPECT_FLOAT_EQ(r.strip->scroll(), 500);
    r.drag(100, StripRig::band_y(), 1900, StripRig::band_y(), 4);
    EXPECT_FLOAT_EQ(r.strip->scroll(), 0);
    EXPECT_TRUE(r.take().empty());
    std::size_t made = r.strip->cells_made();
    r.drag(1900, StripRig::band_y(), 100, StripRig::band_y(), 30);
    r.drag(100, StripRig::band_y(), 1900, StripRig::band_y(), 30);
    EXPECT_LE(r.strip->cells_made(), made + 2);  // recycled, one spare each side
    EXPECT_EQ(r.seq_changes, 0);
}

TEST(SequenceStripTest, TapsReportThePressedSlot) {
    StripRig r(5);
    float y = StripRig::band_y();
    r.tap(r.slot_x(2), y);
    EXPECT_EQ(r.take(), (Lines{"slot 2"}));
    // Released up to 16 px away, in the gap or on the next slot: still the slot under the press.
    r.touch_down(0, r.slot_x(1, 125), y);
    r.touch_up(0, r.slot_x(1, 141), y);
    r.touch_down(0, r.slot_x(1, 128), y);
    r.touch_up(0, r.slot_x(2, 2), y);
    EXPECT_EQ(r.take(), (Lines{"slot 1", "slot 1"}));
    // 17 px of wandering is a drag: no tap, and no long press after it.
    r.touch_down(0, r.slot_x(3), y);
    r.touch_move(0, r.slot_x(3) + 9, y);
    r.touch_move(0, r.slot_x(3) + 1, y);
    r.hold(0.6);
    r.touch_up(0, r.slot_x(3), y);
    EXPECT_FALSE(r.strip->is_reordering());
    // A press on a gap or right of the last slot taps nothing and starts no clock.
    r.tap(r.slot_x(0, 137), y);
    r.touch_down(0, r.slot_x(7), y);
    r.hold(1.0);
    EXPECT_FALSE(r.strip->is_reordering());
    r.touch_up(0, r.slot_x(7), y);
    // The title row's free parts are no slot.
    r.tap(1300, StripRig::TOP + 5);
    EXPECT_TRUE(r.take().empty());
}

TEST(SequenceStripTest, ATapOnASlotThatWentAwayUnderThePressIsNotReported) {
    // Five slots; the sequence changes to `left` entries between the press on slot `pressed` and its release.
    struct Case {
        int pressed;
        int left;
        Lines want;
    };
    const std::vector<Case> cases = {
        {3, 2, {}},           // shrank past the slot
        {4, 4, {}},           // the last slot went
        {0, 0, {}},           // emptied
        {1, 2, {"slot 1"}},   // shrank, the slot still there
        {4, 8, {"slot 4"}},   // grew
    };
    for (const Case& c : cases) {
        StripRig r(5);
        float x = r.slot_x(c.pressed), y = StripRig::band_y();
        r.touch_down(0, x, y);
        r.seq.from_array(ids(c.left));
        r.touch_up(0, x, y);
        EXPECT_EQ(r.take(), c.want) << "slot " << c.pressed << ", " << c.left << " left";
    }
}

TEST(SequenceStripTest, ReorderTargetsAreCorrectedForTheRemovedSource) {
    // Five slots, a reorder from slot 2, released at each insertion index.
    const std::pair<int, Lines> cases[] = {{0, {"MOVE 2 0"}}, {1, {"MOVE 2 1"}}, {2, {}},
                                           {3, {}},           {4, {"MOVE 2 3"}}, {5, {"MOVE 2 4"}}};
    for (const auto& [ins, want] : cases) {
        StripRig r(5);
        float y = StripRig::band_y();
        r.touch_down(0, r.slot_x(2), y);
        r.hold(0.35);
        EXPECT_FALSE(r.strip->is_reordering());
        r.hold(0.05);
        ASSERT_TRUE(r.strip->is_reordering());
        // Armed: the source is dimmed and the marker sits in the gap before it.
        EXPECT_FLOAT_EQ(r.strip->realised().at(2)->opacity(), 0.3f);
        EXPECT_FLOAT_EQ(r.strip->marker_rect().x + 1.5f, 14 + 2 * 142 - 5);
        float x = SequenceStrip::PAD + 142.0f * static_cast<float>(ins);  // inside insertion index ins
        r.touch_move(0, x, y);
        EXPECT_FLOAT_EQ(r.strip->scroll(), 0);  // no scrolling while reordering
        EXPECT_FLOAT_EQ(r.strip->proxy_rect().x, x - 66);
        EXPECT_FLOAT_EQ(r.strip->marker_rect().x + 1.5f, 14 + 142.0f * static_cast<float>(ins) - 5);
        r.touch_up(0, x, y);
        EXPECT_EQ(r.take(), want) << "insertion " << ins;
        EXPECT_FALSE(r.strip->is_reordering());
        EXPECT_EQ(r.strip->marker_rect().w, 0);
        EXPECT_EQ(r.strip->proxy_rect().w, 0);
        EXPECT_FLOAT_EQ(r.strip->realised().at(2)->opacity(), 1.0f);
        EXPECT_EQ(r.seq_changes, 0);
    }
    // Released where it began: nothing.
    StripRig r(5);
    r.touch_down(0, r.slot_x(2, 100), StripRig::band_y());
    r.hold(0.4);
    r.touch_up(0, r.slot_x(2, 100), StripRig::band_y());
    EXPECT_TRUE(r.take().empty());
}

TEST(SequenceStripTest, DraggedAboveTheStripRemovesAndTheLastMoveDecides) {
    auto tex = std::make_shared<Texture>();
    struct Case {
        std::vector<float> moves;  // local y of each move
        float release_y;
        Lines want;
    };
    const Case cases[] = {
        {{-45}, -45, {"REMOVE 1 -1"}},
        {{-44}, -44, {}},                 // not more than 44 above: back into the same gap
        {{-45}, 100, {"REMOVE 1 -1"}},    // released back on the band without a move: still removed
        {{-45, 20}, 20, {}},              // moved back: no longer removed
        {{-300, -45, -10}, -10, {}},
    };
    for (const Case& c : cases) {
        StripRig r(5);
        r.src.thumbnail_ready.emit("s1", tex);
        float x = r.slot_x(1);
        r.touch_down(0, x, StripRig::band_y());
        r.hold(0.4);
        ASSERT_TRUE(r.strip->is_reordering());
        for (float y : c.moves) {
            r.touch_move(0, x, StripRig::TOP + y);
            bool off = y < -SequenceStrip::REMOVE_MARGIN;
            EXPECT_EQ(r.strip->remove_pending(), off);
            EXPECT_EQ(r.strip->remove_hint_shown(), off);
            EXPECT_EQ(r.strip->marker_rect().w > 0, !off);
            EXPECT_EQ(r.strip->proxy_tint(), off ? (Color{1, 0.4f, 0.3f, 0.9f}) : (Color{1, 1, 1, 0.85f}));
            // The proxy slides along the cell band whatever the finger's height.
            EXPECT_FLOAT_EQ(r.strip->proxy_rect().y, SequenceStrip::TITLE_H);
        }
        r.touch_up(0, x, StripRig::TOP + c.release_y);
        EXPECT_EQ(r.take(), c.want) << c.moves.back();
        EXPECT_FALSE(r.strip->remove_hint_shown());
        EXPECT_EQ(r.seq_changes, 0);
    }
}

TEST(SequenceStripTest, LongPressGateAndListChanges) {
    StripRig r(5);
    bool gate = true;
    r.strip->press_gate = [&] { return gate; };
    float y = StripRig::band_y();
    r.tap(r.slot_x(1), y);
    r.touch_down(0, r.slot_x(1), y);
    r.hold(0.5);
    EXPECT_FALSE(r.strip->is_reordering());
    r.touch_up(0, r.slot_x(1), y);
    EXPECT_TRUE(r.take().empty());
    // An armed reorder ends without asking the gate.
    gate = false;
    r.touch_down(0, r.slot_x(1), y);
    r.hold(0.4);
    gate = true;
    r.touch_move(0, r.slot_x(4), y);
    r.touch_up(0, r.slot_x(4), y);
    EXPECT_EQ(r.take(), (Lines{"MOVE 1 3"}));
    gate = false;
    // The pressed slot gone when the long press fires: no reorder.
    r.touch_down(0, r.slot_x(4), y);
    r.seq.from_array(ids(3));
    r.hold(0.5);
    EXPECT_FALSE(r.strip->is_reordering());
    r.touch_up(0, r.slot_x(4), y);
    EXPECT_TRUE(r.take().empty());
    // The sequence shrinking under an armed reorder: the stale source asks for nothing.
    r.touch_down(0, r.slot_x(2), y);
    r.hold(0.4);
    ASSERT_TRUE(r.strip->is_reordering());
    r.seq.from_array(ids(2));
    r.touch_move(0, r.slot_x(0), y - 200);
    r.touch_up(0, r.slot_x(0), y - 200);
    EXPECT_TRUE(r.take().empty());
}

TEST(SequenceStripTest, FollowsItsSequenceAndTheOwnersSetters) {
    Sequence other;  // a second model, shown later; ahead of the rig, which the strip outlives
    StripRig r(3);
    r.strip->set_active(1);
    ASSERT_EQ(r.strip->active_index(), 1);
    EXPECT_EQ(r.strip->realised().at(1)->panel.border_width.left, 2);
    EXPECT_EQ(r.strip->realised().at(1)->caption_color, J6Palette::GREEN);
    EXPECT_EQ(r.strip->realised().at(0)->caption_color, J6Palette::TEXT);
    // The playhead runs along the active slot's bottom edge; 1.3 is clamped to a full bar.
    r.strip->set_playhead(0.5f);
    EXPECT_EQ(r.strip->playhead_rect(), (Rect2{14 + 142, 52 + 100 - 4, 66, 4}));
    r.strip->set_playhead(1.3f);
    EXPECT_FLOAT_EQ(r.strip->playhead_rect().w, SequenceStrip::SLOT_W);
    // The ghost bar: hidden below 0, full width above 1.
    r.strip->set_ghost_playhead(-1);
    EXPECT_EQ(r.strip->ghost_rect().w, 0);
    r.strip->set_ghost_playhead(1.5f);
    EXPECT_EQ(r.strip->ghost_rect(), (Rect2{0, 50, 1920, 2}));
    r.strip->set_ghost_playhead(0.25f);
    EXPECT_FLOAT_EQ(r.strip->ghost_rect().w, 480);
    // The sequence's changes rebuild the strip; the active index is clamped to the new length.
    r.seq.append("s9");
    EXPECT_EQ(r.strip->title_label()->text(), "SEQ A · 4");
    EXPECT_EQ(r.strip->shown_ids().back(), "s9");
    r.seq.from_array({"s0"});
    EXPECT_EQ(r.strip->active_index(), 0);
    r.seq.clear();
    EXPECT_EQ(r.strip->active_index(), -1);
    EXPECT_TRUE(r.strip->empty_hint()->is_visible());
    EXPECT_EQ(r.strip->playhead_rect().w, 0);
    // set_model with the same sequence changes nothing; with another, no slot is active until set_active.
    r.seq.from_array(ids(4));
    r.strip->set_active(2);
    r.strip->set_model(&r.seq);
    EXPECT_EQ(r.strip->active_index(), 2);
    other.from_array(ids(30));
    r.strip->set_model(&other);
    EXPECT_EQ(r.strip->active_index(), -1);
    EXPECT_EQ(r.strip->title_label()->text(), "SEQ A · 30");
    r.seq.append("x");  // the old model is no longer followed
    EXPECT_EQ(r.strip->shown_ids().size(), 30u);
    // An active slot out of view is scrolled into view.
    r.strip->set_active(25);
    float x = 14 + 25 * 142 - r.strip->scroll();
    EXPECT_LE(x + SequenceStrip::SLOT_W, 1920 - SequenceStrip::PAD + 0.01f);
    EXPECT_TRUE(r.strip->realised().count(25));
    r.strip->set_active(0);
    EXPECT_FLOAT_EQ(r.strip->scroll(), 0);
    EXPECT_EQ(r.seq.entries(), (std::vector<ClipId>{"s0", "s1", "s2", "s3", "x"}));  // the test's own changes
}

TEST(SequenceStripTest, ActivatingASlotPartlyUnderTheLeftPaddingScrollsItFullyIntoView) {
    struct Case {
        const char* what;
        float scroll;  // dragged to before the slot is made active
        int slot;
        float want;    // scroll after: slot 3's left edge at PAD is 426
    } cases[] = {
        {"left edge 4 px under the padding", 430, 3, 426},
        {"left edge off the strip", 500, 3, 426},
        {"left edge on the padding's edge", 426, 3, 426},
        {"fully in view", 500, 4, 500},
    };
    for (const Case& c : cases) {
        StripRig r(20);
        r.drag(1500, StripRig::band_y(), 1500 - c.scroll, StripRig::band_y());
        ASSERT_FLOAT_EQ(r.strip->scroll(), c.scroll) << c.what;
        r.strip->set_active(c.slot);
        EXPECT_FLOAT_EQ(r.strip->scroll(), c.want) << c.what;
        EXPECT_GE(r.slot_x(c.slot, 0), SequenceStrip::PAD) << c.what;
        ASSERT_TRUE(r.strip->realised().count(c.slot)) << c.what;
        EXPECT_FLOAT_EQ(r.strip->realised().at(c.slot)->rect().x, r.slot_x(c.slot, 0)) << c.what;
    }
}

TEST(SequenceStripTest, ThumbnailsReachEverySlotOfTheirClip) {
    StripRig r(0);
    r.src.add("aa", "Ambient Wash");
    r.seq.from_array({"aa", "bb", "aa"});
    auto tex = std::make_shared<Texture>();
    r.src.thumbnail_ready.emit("aa", tex);
    EXPECT_EQ(r.strip->realised().at(0)->picture, tex);
    EXPECT_EQ(r.strip->realised().at(2)->picture, tex);
    EXPECT_EQ(r.strip->realised().at(1)->picture, nullptr);
    EXPECT_EQ(r.strip->realised().at(0)->caption, "AMBIENT WASH");
    EXPECT_EQ(r.strip->realised().at(1)->caption, "BB");  // not held: its id
    EXPECT_EQ(r.strip->realised().at(2)->number, "3");
}

TEST(SequenceStripTest, ExternalDropPreviewCommitAndCancel) {
    StripRig r(5);
    const float top = StripRig::TOP;
    EXPECT_EQ(r.strip->external_drop_preview({500, top - 1}), -1);
    EXPECT_EQ(r.strip->marker_rect().w, 0);
    EXPECT_EQ(r.strip->external_drop_preview({1500, top + 100}), 5);  // right of the last slot
    EXPECT_GT(r.strip->marker_rect().w, 0);
    EXPECT_EQ(r.strip->external_drop_preview({14 + 142 + 80, top + 10}), 2);  // over the title row
    EXPECT_EQ(r.strip->external_drop_preview({0, top}), 0);                   // edges count
    EXPECT_EQ(r.strip->external_drop_preview({1920, 1080}), 5);
    EXPECT_EQ(r.strip->external_drop_preview({1921, 1000}), -1);
    EXPECT_EQ(r.strip->marker_rect().w, 0);
    r.strip->external_drop_preview({300, top + 100});
    EXPECT_EQ(r.strip->external_drop_commit({300, top + 100}), 2);
    EXPECT_EQ(r.strip->marker_rect().w, 0);
    EXPECT_EQ(r.strip->external_drop_commit({300, top - 20}), -1);
    r.strip->external_drop_preview({300, top + 100});
    r.strip->external_drop_cancel();
    EXPECT_EQ(r.strip->marker_rect().w, 0);
    EXPECT_EQ(r.seq_changes, 0);
}

TEST(SequenceStripTest, TitleRowButtons) {
    StripRig r(5);
    SequenceStrip* s = r.strip;
    // Beats per slot from the default 4: 8, 1, 2, 4.
    EXPECT_EQ(s->bps_button()->text(), "1 BAR/SLOT");
    const std::pair<const char*, int> bps[] = {{"2 BAR/SLOT", 8}, {"1 BEAT/SLOT", 1}, {"2 BEAT/SLOT", 2},
                                               {"1 BAR/SLOT", 4}};
    for (const auto& [text, beats] : bps) {
        r.press(s->bps_button());
        EXPECT_EQ(s->bps_button()->text(), text);
        EXPECT_EQ(s->beats_per_slot(), beats);
        EXPECT_EQ(r.take(), (Lines{"bps " + std::to_string(beats)}));
    }
    s->set_beats_per_slot(3);  // not an option: kept
    EXPECT_EQ(s->beats_per_slot(), 4);
    s->set_beats_per_slot(2);
    EXPECT_EQ(s->bps_button()->text(), "2 BEAT/SLOT");
    // AUTO flips, then reports the new state; set_auto does not report.
    r.press(s->auto_button());
    EXPECT_EQ(s->auto_button()->text(), "AUTO ■");
    EXPECT_TRUE(s->auto_enabled());
    s->set_auto(false);
    EXPECT_EQ(s->auto_button()->text(), "AUTO ▶");
    r.press(s->clear_button());
    r.press(s->shuffle_button());
    EXPECT_EQ(r.take(), (Lines{"auto on", "clear", "shuffle"}));
    // SLOT cycles through the six saved arrangements; LOAD and DEL name the slot selected.
    for (int i = 2; i <= 6; ++i) r.press(s->slot_button());
    EXPECT_EQ(s->current_slot(), 6);
    EXPECT_EQ(s->slot_button()->text(), "SLOT 6");
    r.press(s->load_button());
    r.press(s->del_button());
    r.press(s->slot_button());
    EXPECT_EQ(s->current_slot(), 1);
    r.press(s->load_button());
    EXPECT_EQ(r.take(), (Lines{"load 6", "del 6", "load 1"}));
    // Lanes: the lane shown does nothing; the other restyles at once and reports.
    r.press(s->lane_button(0));
    EXPECT_TRUE(r.take().empty());
    r.press(s->lane_button(1));
    EXPECT_EQ(r.take(), (Lines{"lane 1"}));
    EXPECT_EQ(s->current_lane(), 1);
    EXPECT_EQ(s->accent(), J6Palette::AMBER);
    EXPECT_EQ(s->title_label()->color(), J6Palette::AMBER);
    EXPECT_EQ(s->realised().at(0)->number_color, J6Palette::AMBER);
    EXPECT_EQ(s->title_label()->text(), "SEQ A · 5");  // until the owner swaps the model
    s->rebuild();
    EXPECT_EQ(s->title_label()->text(), "SEQ B · 5");
    s->set_lane_b_badge("NET");
    EXPECT_EQ(s->lane_button(1)->text(), "B·NET");
    s->set_lane_b_badge("");
    EXPECT_EQ(s->lane_button(1)->text(), "B");
    // help_buttons: the ten buttons in order.
    Lines names;
    for (const auto& [b, name] : s->help_buttons()) {
        ASSERT_NE(b, nullptr);
        names.push_back(name);
    }
    EXPECT_EQ(names, (Lines{"LANE A", "LANE B", "SLOT", "SAVE", "LOAD", "DEL", "CLEAR", "BARS PER SLOT", "SHUFFLE",
                            "AUTO"}));
    EXPECT_EQ(r.seq_changes, 0);
}

TEST(SequenceStripTest, HeldButtonsAreSwallowedByTheGate) {
    StripRig r(5);
    bool gate = true;
    r.strip->press_gate = [&] { return gate; };
    for (const auto& [b, name] : r.strip->help_buttons()) r.press(b);
    EXPECT_TRUE(r.take().empty());
    EXPECT_EQ(r.strip->current_lane(), 0);
    EXPECT_EQ(r.strip->current_slot(), 1);
    EXPECT_EQ(r.strip->beats_per_slot(), 4);
    EXPECT_FALSE(r.strip->auto_enabled());
    gate = false;
    r.press(r.strip->save_button());
    EXPECT_EQ(r.take(), (Lines{"save 1 []"}));
}

TEST(SequenceStripTest, LabelFieldTrimsCountsCodePointsAndFollowsTheSlot) {
    StripRig r(5);
    SequenceStrip* s = r.strip;
    TextField* f = s->label_field();
    EXPECT_EQ(f->placeholder(), "LABEL");
    EXPECT_EQ(f->rect().w, 230);
    // Extra labels are ignored; fewer than six change only the first ones.
    s->set_slot_labels({"one", "two", "three", "four", "five", "six", "seven"});
    EXPECT_EQ(f->text(), "one");
    s->set_slot_labels({"uno"});
    EXPECT_EQ(f->text(), "uno");
    r.press(s->slot_button());
    EXPECT_EQ(f->text(), "two");
    for (int i = 0; i < 4; ++i) r.press(s->slot_button());
    EXPECT_EQ(f->text(), "six");
    r.press(s->slot_button());
    EXPECT_EQ(f->text(), "uno");
    // Typing: focus by a press on the field; 30 two-byte characters stop at 24 code points.
    Rect2 g = f->global_rect();
    r.tap(g.x + 20, g.y + g.h / 2);
    ASSERT_TRUE(f->has_focus());
    EXPECT_EQ(f->text(), "uno");
    for (int i = 0; i < 30; ++i) r.text("é");
    EXPECT_EQ(utf8_length(f->text()), 24u);
    EXPECT_EQ(f->text().size(), 3 + 21 * 2u);
    // While the field has focus, a new label set does not overwrite what is typed.
    s->set_slot_labels({"x"});
    EXPECT_EQ(utf8_length(f->text()), 24u);
    f->set_text("  late night  ");
    r.press(s->save_button());  // the press takes the focus away; the text stays
    EXPECT_EQ(r.take(), (Lines{"save 1 [late night]"}));
    EXPECT_FALSE(f->has_focus());
    // The buttons never take focus.
    for (const auto& [b, name] : s->help_buttons()) EXPECT_EQ(b->focus_mode(), FocusMode::NONE) << name;
}

TEST(SequenceStripTest, FlashShowsUpperCaseForItsOwnFullTime) {
    StripRig r(5);
    r.strip->flash("Inserted a — clip");
    EXPECT_EQ(r.strip->flash_label()->text(), "INSERTED A — CLIP");
    r.hold(1.0);
    r.strip->flash("queued");
    r.hold(1.75);  // 2.75 s after the first, 1.75 s after the second
    EXPECT_EQ(r.strip->flash_label()->text(), "QUEUED");
    r.hold(0.05);
    EXPECT_EQ(r.strip->flash_label()->text(), "");
}

TEST(SequenceStripTest, MouseCountsUntilTheFirstTouch) {
    StripRig r(5);
    float y = StripRig::band_y();
    r.mouse_button(true, r.slot_x(3), y);
    r.mouse_button(false, r.slot_x(3), y);
    r.mouse_button(true, r.slot_x(1), y, MouseButton::RIGHT);
    r.mouse_button(false, r.slot_x(1), y, MouseButton::RIGHT);
    r.tap(r.slot_x(4), y, 2);
    r.mouse_button(true, r.slot_x(0), y);
    r.mouse_button(false, r.slot_x(0), y);
    EXPECT_EQ(r.take(), (Lines{"slot 3", "slot 4"}));
}

// The grid and the strip mounted as the controller mounts them, wired as it wires the grab signals:
// a clip long-pressed in the grid is dragged over the strip and dropped between two slots.
TEST(SequenceStripTest, ClipDraggedFromTheGridDropsIntoTheStrip) {
    test::FakeDeckSource src;  // ahead of the harness: the views disconnect from it as they go
    for (int i = 0; i < 20; ++i) src.add("c" + std::to_string(i), "clip " + std::to_string(i));
    Sequence seq;
    test::UiHarness h(1920, 1080, make_j6_theme());
    seq.from_array({"c0", "c1", "c2", "c3"});
    auto font = h.ui->theme()->font(15, Theme::LABEL_SPACING);
    auto* grid = h.ui->make<ClipGrid>();
    grid->set_anchors_preset(Control::Preset::FULL_RECT);
    grid->setup(&src, font);
    auto* strip = grid->make<SequenceStrip>();
    strip->set_anchors(0, 1, 1, 1);
    strip->set_offsets(0, -SequenceStrip::STRIP_H, 0, 0);
    strip->setup(&seq, &src, font);
    grid->set_bottom_inset(SequenceStrip::STRIP_H);
    grid->on_shown();
    h.ui->update_layout();

    Lines log;
    ClipId dragged;
    grid->clip_grab_started.connect([&](const ClipId& id, const std::shared_ptr<Texture>&, Vec2 p) {
        dragged = id;
        log.push_back("preview " + std::to_string(strip->external_drop_preview(p)));
    });
    grid->clip_grab_moved.connect(
        [&](Vec2 p) { log.push_back("preview " + std::to_string(strip->external_drop_preview(p))); });
    grid->clip_grab_ended.connect([&](Vec2 p) {
        log.push_back("drop " + dragged + " at " + std::to_string(strip->external_drop_commit(p)));
    });
    grid->clip_reorder_requested.connect([&](const ClipId& a, const ClipId& b) {
        strip->external_drop_cancel();
        log.push_back("reorder " + a + " " + b);
    });
    strip->slot_selected.connect([&](int i) { log.push_back("slot " + std::to_string(i)); });
    int changes = 0;
    seq.changed.connect([&] { ++changes; });

    // Cell 6 of the grid (row 0), held, dragged down over the strip to between slots 1 and 2.
    float cx = grid->left_margin() + 6 * 165 + 75, cy = 72 + 16 + 57;
    h.touch_down(0, cx, cy);
    for (int i = 0; i < 8; ++i) h.frame(0.05);
    float sx = 14 + 2 * 142 - 20, sy = 1080 - 172 + 80;  // just left of slot 2: insertion index 2
    for (int i = 1; i <= 10; ++i) h.touch_move(0, cx + (sx - cx) * i / 10, cy + (sy - cy) * i / 10);
    EXPECT_GT(strip->marker_rect().w, 0);
    EXPECT_FLOAT_EQ(strip->marker_rect().x + 1.5f, 14 + 2 * 142 - 5);
    h.touch_up(0, sx, sy);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "preview -1");  // grabbed over the grid: not over the strip
    EXPECT_EQ(log[log.size() - 2], "preview 2");
    EXPECT_EQ(log.back(), "drop c6 at 2");
    EXPECT_EQ(strip->marker_rect().w, 0);
    // The strip saw none of the grid's touch, and nothing was changed by either view.
    EXPECT_EQ(std::count(log.begin(), log.end(), "slot 2"), 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(seq.entries(), (std::vector<ClipId>{"c0", "c1", "c2", "c3"}));
    // Released back on another cell instead: a reorder of the pool, and the marker goes.
    log.clear();
    h.touch_down(0, cx, cy);
    for (int i = 0; i < 8; ++i) h.frame(0.05);
    h.touch_move(0, cx, sy);
    float ox = grid->left_margin() + 2 * 165 + 75;
    h.touch_move(0, ox, cy);
    h.touch_up(0, ox, cy);
    EXPECT_EQ(log.back(), "reorder c6 c2");
    EXPECT_EQ(strip->marker_rect().w, 0);
    // A tap on a slot goes to the strip, not to the grid beneath.
    h.tap(14 + 66, 1080 - 172 + 100);
    EXPECT_EQ(log.back(), "slot 0");
}

}  // namespace
}  // namespace vxr
