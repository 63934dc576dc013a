// The deck views drawn on llvmpipe against reference pictures, one per view family.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/platform/ui/golden.h"
#include "tests/support/clip_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/deck_fixture.h"
#include "ui/clip_grid.h"
#include "ui/folder_tab_bar.h"
#include "ui/j6_look.h"
#include "ui/perf_strip.h"
#include "ui/sequence_strip.h"

namespace vxr {
namespace {

struct Tabs : FolderSource {
    std::vector<std::string> folder_ids() const override { return {"all", "live", "parked", "dir:Loops"}; }
    std::string folder_name(const std::string& id) const override {
        return id == "all" ? "ALL" : id == "live" ? "LIVE" : id == "parked" ? "PARKED" : "Loops";
    }
};

// Distinct flat thumbnails, one colour per clip.
std::shared_ptr<Texture> thumb(int i) {
    // The three remainders repeat together only after 60 clips, so the 26 used here all differ,
    // and no channel leaves 0 to 255. Clip 7 gives 140, 150, 170.
    auto c = [](int v) { return static_cast<std::uint8_t>(v); };
    return Texture::solid(16, 9, c(40 + 50 * (i % 5)), c(30 + 40 * (i % 4)), c(200 - 30 * (i % 6)), 255);
}

class DeckGl : public test::GlTest {};

TEST_F(DeckGl, ClipGridWithTabsAndStrip) {
    // ahead of the harness: the views disconnect from these as they go
    test::FakeDeckSource src;
    Tabs lib;
    Sequence seq;
    test::UiHarness h(960, 540, make_j6_theme());
    // Layout runs in 1920 x 1080 units on a window of half that size, so touch points worked out
    // in layout units are halved below.
    h.ui->fit_design_size(1920, 1080);
    const char* names[] = {"Ambient Wash", "Beat Cut", "Crowd Lights", "Drift", "Echo Chamber",
                           "Überlänge café ñandú — sehr lang", "Glow", "Horizon"};
    // c5 and c13 are parked. Both carry the long accented name (13 % 8 is 5), which c21 shows on a
    // live clip.
    for (int i = 0; i < 26; ++i) src.add("c" + std::to_string(i), names[i % 8], i != 5 && i != 13);
    src.deck = {"c0", "c1", "c2"};
    src.current = 1;
    auto font = h.ui->theme()->font(15, Theme::LABEL_SPACING);
    auto* grid = h.ui->make<ClipGrid>();
    grid->set_anchors_preset(Control::Preset::FULL_RECT);
    grid->setup(&src, font);
    auto* tabs = h.ui->make<FolderTabBar>(&lib);
    tabs->setup(h.ui->theme()->font(FolderTabBar::FONT_SIZE, Theme::LABEL_SPACING));
    grid->mount_header_center(tabs);
    seq.from_array({"c1", "c3", "c8", "c5", "c20"});
    auto* strip = grid->make<SequenceStrip>();
    strip->set_anchors(0, 1, 1, 1);
    strip->set_offsets(0, -SequenceStrip::STRIP_H, 0, 0);
    strip->setup(&seq, &src, font);
    // Takes the strip's height off the grid's view, so a touch over the strip hits no cell behind
    // it.
    grid->set_bottom_inset(SequenceStrip::STRIP_H);
    // c3 is on both lanes, c4 on lane B alone and c1 on lane A alone, so all three kinds of badge
    // are in the picture.
    grid->set_membership(seq.entries(), {"c3", "c4"});
    grid->on_shown();
    grid->set_deck_active(1, "c4");
    h.ui->update_layout();
    // A thumbnail reaches only a cell that shows its id at that moment, so these are sent after
    // the layout has made the cells.
    for (int i = 0; i < 26; ++i) src.thumbnail_ready.emit("c" + std::to_string(i), thumb(i));
    strip->set_active(0);
    strip->set_playhead(0.6f);
    strip->set_ghost_playhead(0.4f);
    strip->flash("inserted A — drift");
    // A grab held over another cell shows that cell's drop style.
    Vec2 c = {grid->left_margin() + 2 * 165 + 75, 72 + 16 + 129 + 57};
    // The point is the middle of column 2 in row 1, which is index 13 with eleven columns. At a
    // left margin of 59.5 it is (464.5, 274) in layout units, touched at (232.25, 137).
    h.touch_down(0, c.x / 2, c.y / 2);
    // Eight frames of 50 ms make the 0.4 s of frame time that turns a press into a grab. The move
    // must come after them, or it would count as a drag.
    for (int i = 0; i < 8; ++i) h.frame(0.05);
    // 330 is two columns of 165, so the finger ends over index 15 in the same row.
    h.touch_move(0, (c.x + 330) / 2, c.y / 2);
    ASSERT_GE(grid->drop_target(), 0);
    test::expect_matches_golden(test::draw_ui(*gfx, h), "deck_clip_grid");
}

TEST_F(DeckGl, SequenceStripRemovingOnLaneB) {
    // ahead of the harness: the strip disconnects from these as it goes
    test::FakeDeckSource src;
    Sequence seq;
    test::UiHarness h(1920, 300, make_j6_theme());
    for (int i = 0; i < 10; ++i) src.add("s" + std::to_string(i), "Slot clip " + std::to_string(i));
    for (int i = 0; i < 10; ++i) seq.append("s" + std::to_string(i));
    auto* strip = h.ui->make<SequenceStrip>();
    strip->set_anchors(0, 1, 1, 1);
    strip->set_offsets(0, -SequenceStrip::STRIP_H, 0, 0);
    strip->setup(&seq, &src, h.ui->theme()->font(15, Theme::LABEL_SPACING));
    h.ui->update_layout();
    // Lane B is chosen first, so that the rebuild and the badge after it are drawn with that lane
    // selected.
    strip->lane_button(1)->activate();
    strip->rebuild();  // as the owner's set_model of lane B's sequence would
    strip->set_lane_b_badge("NET");
    strip->set_auto(true);
    strip->set_active(1);
    strip->set_playhead(1.0f);
    for (int i = 0; i < 10; ++i) src.thumbnail_ready.emit("s" + std::to_string(i), thumb(i));
    h.ui->update_layout();
    // Slot 3 long-pressed and dragged up out of the strip: tinted proxy and the remove hint.
    float top = 300 - SequenceStrip::STRIP_H;
    // Slots are 142 apart from x = 14, and 66 more reaches into the middle of slot 3: 14 + 426 +
    // 66 = 506. No design size is set here, so the point is not scaled.
    float x = 14 + 3 * 142 + 66, y = top + 100;
    h.touch_down(0, x, y);
    for (int i = 0; i < 8; ++i) h.frame(0.05);
    h.touch_move(0, x + 40, top - 60);
    // Stops before the comparison when the drag did not arm the removal, so a failed gesture is
    // not reported as a wrong picture.
    ASSERT_TRUE(strip->remove_pending());
    test::expect_matches_golden(test::draw_ui(*gfx, h), "deck_sequence_strip");
}

TEST_F(DeckGl, PerformanceStrip) {
    test::UiHarness h(1600, 170, make_j6_theme());
    FakeClock clock(0);  // the pulse at its middle, 0.55
    auto* perf = h.ui->make<PerfStrip>(&clock);
    perf->set_anchors(0, 1, 1, 1);
    perf->set_offsets(0, -PerfStrip::STRIP_H, 0, 0);
    perf->setup(h.ui->theme()->font(15, Theme::LABEL_SPACING));
    // Names and flags go in pairs: the two slots without a name are the two marked false.
    perf->set_slots({"intro", "drop", "", "Überlänge", "", "outro"}, {true, true, false, true, false, true});
    perf->set_active_slot(0, 2);
    perf->set_pending_slot(0, 4);
    perf->set_active_slot(1, 1);
    perf->set_lane_b(false, "TD");
    perf->set_xfade(0.3f);
    perf->set_levels("studio", 0.7f, "", 0.0f);
    perf->flash("Lane A: slot 4 at the next bar");
    h.frame(0.1);
    test::expect_matches_golden(test::draw_ui(*gfx, h), "deck_perf_strip");
}

TEST_F(DeckGl, EmptyStatePlaysTheIdleClipDimmedBehindItsButtons) {
    test::TempDir tmp;
    test::FakeDeckSource src;
    src.idle = (tmp / "idle.mp4").string();
    ASSERT_TRUE(test::make_clip(src.idle, {.frames = 10, .fps = 30, .clip = 2}));
    MainQueue queue;
    FakeClock clock;
    // Declared ahead of the harness because the grid in its tree is given a pointer to this
    // player. The queue and the clock come earlier still, as the player is built on them.
    VideoIdleClip idle(queue, clock, gfx->shaders());
    test::UiHarness h(480, 270, make_j6_theme());
    auto* grid = h.ui->make<ClipGrid>();
    grid->set_anchors_preset(Control::Preset::FULL_RECT);
    // The player is set before the grid is shown, so the empty state has one to open the clip
    // with.
    grid->set_idle_player(&idle);
    grid->setup(&src, h.ui->theme()->font(15, Theme::LABEL_SPACING));
    grid->on_shown();
    h.ui->update_layout();
    ASSERT_TRUE(grid->empty_state_shown());
    // Opening and decoding finish while the queue is pumped. Waiting for both in turn ensures that
    // a frame is there to draw when the pixel is read.
    ASSERT_TRUE(test::pump_until(queue, [&] { return idle.player().is_open(); }, {&idle.player()}));
    ASSERT_TRUE(test::pump_until(queue, [&] { return idle.player().decoded_to_now(); }, {&idle.player()}));
    EXPECT_TRUE(idle.player().is_playing());
    EXPECT_TRUE(idle.player().loop());
    // Frame 0 of clip family 2 is (20, 130, 128); at 28 % over black.
    Image im = test::draw_ui(*gfx, h);
    const std::uint8_t* p = im.pixel(20, 250);
    // The expected values are 5.6, 36.4 and 35.8. With 4 either way, a black background fails on
    // every channel, and so does the clip drawn at full strength.
    EXPECT_NEAR(p[0], 20 * 0.28, 4);
    EXPECT_NEAR(p[1], 130 * 0.28, 4);
    EXPECT_NEAR(p[2], 128 * 0.28, 4);
    // Clips arrive: the empty state goes and the clip pauses.
    src.add("c0", "first");
    // Adding to the fake source tells nobody; the grid reads the folder again only on this signal,
    // and only for the folder it shows.
    src.folder_updated.emit("all");
    EXPECT_FALSE(grid->empty_state_shown());
    EXPECT_FALSE(idle.player().is_playing());
}

}  // namespace
}  // namespace vxr
