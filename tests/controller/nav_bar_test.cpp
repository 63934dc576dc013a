// The navigation bar: one side panel at a time with its cell highlighted, the help flag, the TAP pulse.
#include <gtest/gtest.h>

#include "controller/nav_bar.h"
#include "platform/scene/timers.h"

namespace vxr {

struct NavFixture : ::testing::Test {
    // Declared before nav because members are built in order and nav takes both; later changes to
    // flags and advances of timers reach it.
    Timers timers;
    TouchFlags flags;
    NavBar nav{timers, flags};
    SidePanel mode{"MODE"}, fx{"FX"}, lib{"LIB"};
    int nexts = 0;
    void SetUp() override {
        NavActions a;
        a.next_clip = [this] { ++nexts; };
        nav.build(a, "Sequential", "HUD Rings", "Video", &mode, &fx, &lib, {});
    }
    void tap(NavCellId id) { nav.press(static_cast<int>(id)); }
};

TEST_F(NavFixture, FirstValuesPassThroughTheCellRule) {
    EXPECT_EQ(nav.cell(NavCellId::MODE).value, "SEQ");
    // Nine characters in, eight shown, in capitals; MODE keeps only three of its word, so the
    // length kept differs between cells.
    EXPECT_EQ(nav.cell(NavCellId::FX).value, "HUD RING");
    EXPECT_EQ(nav.cell(NavCellId::SRC).value, "VIDEO");
    EXPECT_EQ(nav.cell(NavCellId::WRP).value, "CORNERS");
    EXPECT_EQ(nav.cell(NavCellId::REC).value, "OFF");
}

TEST_F(NavFixture, PanelCellsSwitchPanelsAndHighlightTheOpenOne) {
    tap(NavCellId::FX);
    EXPECT_TRUE(fx.visible());
    EXPECT_TRUE(nav.cell(NavCellId::FX).active);
    tap(NavCellId::LIB);
    EXPECT_FALSE(fx.visible());
    EXPECT_TRUE(lib.visible());
    EXPECT_FALSE(nav.cell(NavCellId::FX).active);
    EXPECT_TRUE(nav.cell(NavCellId::LIB).active);
    // A second tap on the open panel's own cell closes it, leaving no panel open.
    tap(NavCellId::LIB);
    EXPECT_EQ(nav.open_panel(), nullptr);
    EXPECT_FALSE(nav.cell(NavCellId::LIB).active);
}

TEST_F(NavFixture, AHelpCardSwallowsTheTapButAScrollDoesNot) {
    flags.help_swallow = true;
    tap(NavCellId::NEXT);
    // The flag still holds for a second tap: the first swallowed press does not use it up.
    tap(NavCellId::MODE);
    EXPECT_EQ(nexts, 0);
    EXPECT_FALSE(mode.visible());
    // Filled by position, so this relies on the member order of TouchFlags.
    flags = {true, false};
    tap(NavCellId::NEXT);
    EXPECT_EQ(nexts, 1);
}

TEST_F(NavFixture, RepeatedPulsesKeepTheDotGreenUntilAfterTheLast) {
    nav.pulse_tap_dot();
    timers.advance(0.05);
    nav.pulse_tap_dot();
    // At 0.10 s the second pulse, begun at 0.05, must still hold the dot green; by 0.15 it has
    // ended too.
    timers.advance(0.05);  // the first pulse's end has passed
    EXPECT_TRUE(nav.cell(NavCellId::TAP).value_green);
    timers.advance(0.05);
    EXPECT_FALSE(nav.cell(NavCellId::TAP).value_green);
}

TEST_F(NavFixture, CellsShareTheWidthLeftOfTheTempoCell) {
    Rect2 first = NavBar::cell_rect(0, 1206 + 110);
    Rect2 last = NavBar::cell_rect(10, 1206 + 110);
    Rect2 tempo = NavBar::cell_rect(11, 1206 + 110);
    // 1316 less the 150 of the tempo cell leaves 1166, shared by eleven cells: 106 each.
    EXPECT_FLOAT_EQ(first.w, 106.0f);
    EXPECT_FLOAT_EQ(last.x + last.w, tempo.x);
    EXPECT_FLOAT_EQ(tempo.w, 150.0f);
}

}  // namespace vxr
