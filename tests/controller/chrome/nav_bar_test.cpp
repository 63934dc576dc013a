// The navigation bar and the status bar: first values through the cell rule, one side panel at a time
// with its cell highlighted, the help flag, the TAP pulse, the cells' share of the width.
#include <gtest/gtest.h>

#include "controller/chrome/deck_readouts.h"
#include "controller/chrome/nav_bar.h"
#include "controller/chrome/status_bar.h"
#include "controller/kit/vocab.h"
#include "tests/platform/ui/ui_events.h"
#include "ui/j6_look.h"
#include "ui/j6_meter.h"

namespace vxr {

struct NavFixture : ::testing::Test {
    test::UiHarness ui{1316, 720, make_j6_theme()};
    TouchFlags flags;
    PanelKit kit{flags, {}};
    NavBar nav{ui.tree.timers(), flags};
    StatusBar bar{ui.tree.timers()};
    SidePanel *mode = nullptr, *fx = nullptr, *lib = nullptr;
    int nexts = 0;
    void SetUp() override {
        kit.set_theme(make_j6_theme());
        NavActions a;
        auto none = [] {};
        a.prev_clip = a.cycle_source = a.tap_tempo = a.enter_warp = a.enter_masks = a.enter_perf = a.toggle_rec =
            a.prompt_bpm = none;
        a.next_clip = [this] { ++nexts; };
        nav.build(ui.ui, kit, a, "Sequential", "HUD Rings", "Video");
        bar.build(ui.ui, kit);
        mode = kit.make_panel(ui.ui, "MODE");
        fx = kit.make_panel(ui.ui, "FX");
        lib = kit.make_panel(ui.ui, "LIB");
        nav.set_panels(mode, fx, lib);
        ui.ui->update_layout();
    }
    void tap(NavCellId id) { nav.press(id); }
};

TEST_F(NavFixture, FirstValuesPassThroughTheCellRule) {
    EXPECT_EQ(nav.value(NavCellId::MODE), "SEQ");
    EXPECT_EQ(nav.value(NavCellId::FX), "HUD RING");
    EXPECT_EQ(nav.value(NavCellId::SRC), "VIDEO");
    EXPECT_EQ(nav.value(NavCellId::WRP), "CORNERS");
    EXPECT_EQ(nav.value(NavCellId::REC), "OFF");
    EXPECT_EQ(nav.cell(NavCellId::PERF).caption->text(), "PERF");
    EXPECT_EQ(bar.clip(), "CLIP 0/0");
    EXPECT_EQ(bar.fps(), "FPS --");
}

TEST_F(NavFixture, PanelCellsSwitchPanelsAndHighlightTheOpenOne) {
    tap(NavCellId::FX);
    EXPECT_TRUE(fx->is_visible());
    EXPECT_TRUE(nav.active(NavCellId::FX));
    tap(NavCellId::LIB);
    EXPECT_FALSE(fx->is_visible());
    EXPECT_TRUE(lib->is_visible());
    EXPECT_FALSE(nav.active(NavCellId::FX));
    EXPECT_TRUE(nav.active(NavCellId::LIB));
    tap(NavCellId::LIB);
    EXPECT_EQ(nav.open_panel(), nullptr);
    EXPECT_FALSE(nav.active(NavCellId::LIB));
}

TEST_F(NavFixture, AHelpCardSwallowsTheTapButAScrollDoesNot) {
    flags.help_swallow = true;
    tap(NavCellId::NEXT);
    tap(NavCellId::MODE);
    EXPECT_EQ(nexts, 0);
    EXPECT_FALSE(mode->is_visible());
    flags = {true, false};
    tap(NavCellId::NEXT);
    EXPECT_EQ(nexts, 1);
}

TEST_F(NavFixture, RepeatedPulsesKeepTheDotGreenUntilAfterTheLast) {
    nav.pulse_tap_dot();
    ui.tree.timers().advance(0.05);
    nav.pulse_tap_dot();
    ui.tree.timers().advance(0.05);  // the first pulse's end has passed
    EXPECT_TRUE(nav.tap_dot_green());
    ui.tree.timers().advance(0.05);
    EXPECT_FALSE(nav.tap_dot_green());
}

// Eleven cells share the width left of the 150 px tempo cell; a finger's tap lands on the cell under it.
TEST_F(NavFixture, CellsShareTheWidthLeftOfTheTempoCell) {
    Rect2 first = nav.cell(NavCellId::PREV).button->global_rect();
    Rect2 last = nav.cell(NavCellId::REC).button->global_rect();
    Rect2 tempo = nav.tempo_cell()->global_rect();
    EXPECT_FLOAT_EQ(first.w, (1316.0f - 150.0f) / 11.0f);
    EXPECT_FLOAT_EQ(last.x + last.w, tempo.x);
    EXPECT_FLOAT_EQ(tempo.w, 150.0f);
    EXPECT_FLOAT_EQ(tempo.h, NAVBAR_H);
    ui.tap(first.w * 1.5f, 50);
    EXPECT_EQ(nexts, 1);
}

// The fader takes the intensity by hand only while it is dragged, and stands where it was left; it and
// the meter fill the height between the bars (never below 120 px).
TEST_F(NavFixture, TheIntensityFaderOverridesOnlyWhileDragged) {
    ManualIntensity manual;
    DeckReadouts readouts(manual, bar);
    readouts.build_intensity_fader(ui.ui);
    readouts.build_meter(ui.ui, nullptr);
    readouts.position({1316, 900});
    ui.ui->update_layout();
    Rect2 r = readouts.fader()->global_rect();
    EXPECT_FLOAT_EQ(r.h, 900.0f - 52.0f - 34.0f - 110.0f);
    EXPECT_FLOAT_EQ(readouts.meter()->global_rect().x + J6Meter::BAR_W, 1316.0f - 18.0f);
    readouts.position({1316, 720});  // the harness's window
    ui.ui->update_layout();
    r = readouts.fader()->global_rect();
    float x = r.x + r.w / 2, top = r.y + 2, at = r.y + r.h * (1.0f - 2.5f / 3.0f);
    ui.touch_down(0, x, r.y + r.h - 2);
    ui.touch_move(0, x, top + 30);
    ui.touch_move(0, x, at);
    EXPECT_TRUE(manual.override);
    EXPECT_NEAR(manual.value, 2.5, 0.02);
    ui.touch_up(0, x, at);
    EXPECT_FALSE(manual.override);
    EXPECT_NEAR(manual.value, 2.5, 0.02);  // kept for the next drag
    readouts.position({1316, 200});
    ui.ui->update_layout();
    EXPECT_FLOAT_EQ(readouts.fader()->global_rect().h, 120.0f);
}

// A cell left without its action stops the start-up with a message naming what is missing, rather than
// drawing a cell that does nothing.
TEST(NavBarDeathTest, ACellWithoutItsActionStopsTheStartUp) {
    test::UiHarness ui{1280, 720, make_j6_theme()};
    Timers timers;
    TouchFlags flags;
    PanelKit kit{flags, {}};
    NavBar nav{timers, flags};
    NavActions a;
    a.prev_clip = a.next_clip = a.cycle_source = a.tap_tempo = a.enter_warp = a.enter_masks = a.enter_perf =
        a.toggle_rec = [] {};  // no tempo entry
    EXPECT_DEATH(nav.build(ui.ui, kit, a, "Manual", "Off", "Video"),
                 "start-up stopped: the navigation bar's actions not connected");
}

}  // namespace vxr
